#include "app/window/SceneProbe.h"

#include "app/StartScene.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarsContainer.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <stdexcept>

namespace App {

namespace {

// A point the camera sees on a mesh: the middle of its top, or its front face just below the top
// edge (pillars reach into the ground and the button stands before their feet).
Engine::Vector3 FacePoint(const Engine::MeshRenderer& renderer, bool top) {
    const Engine::Transform& t = renderer.GetTransform();
    const float half = renderer.Kind() == Engine::MeshKind::Cylinder ? 1.0f : 0.5f;
    if (top) return t.TransformPoint({0, half, 0});
    Engine::Vector3 edge = t.TransformPoint({0, half, renderer.Kind() == Engine::MeshKind::Cylinder ? -0.48f : -0.5f});
    return edge - Engine::Vector3{0, 0.35f, 0};
}

std::optional<SceneProbe::Sample> Project(const Engine::Camera& camera, const std::string& name,
                                          const Engine::MeshRenderer& renderer, int material, bool top) {
    Engine::Vector3 world = FacePoint(renderer, top);
    Engine::Vector3 screen = camera.WorldToScreenPoint(world);
    const int w = Engine::Application::ScreenWidth(), h = Engine::Application::ScreenHeight();
    // Keep clear of the edges, where half the probe's neighbourhood would be off the picture.
    if (screen.z <= 0 || screen.x < 4 || screen.y < 4 || screen.x > w - 5 || screen.y > h - 5) return std::nullopt;
    SceneProbe::Sample sample{name, static_cast<int>(screen.x), h - 1 - static_cast<int>(screen.y),
                              renderer.EffectiveColor(material, "_BaseColor")};
    // An opaque interface image in front shows instead; a translucent one only dims; text is skipped.
    std::vector<Engine::UiRaycastResult> hits;
    Engine::EventSystem::RaycastAll({screen.x, screen.y}, hits);
    if (!hits.empty()) {
        if (dynamic_cast<const Engine::TextLabel*>(hits.front().graphic)) return std::nullopt;
        auto* image = dynamic_cast<const Engine::Image*>(hits.front().graphic);
        if (image && image->GetColor().a >= 0.9f) {
            if (image->Wipe()) return std::nullopt; // a wipe covers only part of its rectangle
            sample.name += "@" + hits.front().gameObject->GetName();
            sample.color = image->GetColor();
        }
    }
    return sample;
}

} // namespace

std::vector<SceneProbe::Sample> SceneProbe::Take(Engine::Runtime& runtime) {
    std::vector<Sample> samples;
    const Engine::Camera* camera = Engine::Camera::Main();
    if (!camera) return samples;
    auto containers = runtime.ActiveScene().FindComponents<Assets::Scripts::Components::PillarsContainer>();
    if (!containers.empty()) {
        int index = 0;
        for (auto* pillar : containers.front()->pillars) {
            const std::string name = "pillar" + std::to_string(index++);
            if (!pillar->GetGameObject().ActiveInHierarchy()) continue;
            if (auto* body = pillar->GetGameObject().GetComponentInChildren<Engine::MeshRenderer>())
                if (auto s = Project(*camera, name, *body, 0, false)) samples.push_back(*s);
        }
    }
    // The gear, where the interface puts it once open: a corner of its face, clear of the glyph and
    // of whatever draws over the bottom of the screen.
    if (auto* gear = runtime.ActiveScene().Find(StartSceneNames::OptionsButton))
        if (auto* image = gear->GetComponent<Engine::Image>();
            image && gear->ActiveInHierarchy() && Engine::CanvasGroup::AlphaAt(*gear) >= 0.99f) {
            auto c = gear->GetComponent<Engine::RectTransform>()->WorldCorners();
            const float x = c[0].x + (c[2].x - c[0].x) * 0.12f, y = c[0].y + (c[2].y - c[0].y) * 0.12f;
            const int w = Engine::Application::ScreenWidth(), h = Engine::Application::ScreenHeight();
            if (x >= 4 && y >= 4 && x <= w - 5 && y <= h - 5)
                samples.push_back({"gear", static_cast<int>(x), h - 1 - static_cast<int>(y), image->GetColor()});
        }
    if (auto* button = runtime.ActiveScene().Find(StartSceneNames::WatchButton))
        if (button->ActiveInHierarchy())
            if (auto* body = button->GetComponent<Engine::MeshRenderer>()) {
                int face = body->SharedMaterials().size() > 1 ? 1 : 0;
                if (auto s = Project(*camera, "watchButton", *body, face, true)) samples.push_back(*s);
            }
    return samples;
}

void SceneProbe::Write(Engine::Runtime& runtime, const std::filesystem::path& file, bool sceneHidden) {
    std::ofstream out(file, std::ios::trunc);
    std::vector<Sample> samples;
    if (!sceneHidden) samples = Take(runtime);
    for (const Sample& s : samples)
        out << nlohmann::json{{"name", s.name}, {"x", s.x}, {"y", s.y}, {"rgb", {s.color.r, s.color.g, s.color.b}}}
                   .dump()
            << '\n';
    if (!out) throw std::runtime_error("Cannot write the probe file " + file.string());
}

} // namespace App
