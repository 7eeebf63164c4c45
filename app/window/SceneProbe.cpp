#include "app/window/SceneProbe.h"

#include "app/StartScene.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarLook.h"
#include "game/components/PillarsContainer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace App {

namespace {

enum class Face { Top, BelowTopEdge, Middle };

// A point the camera sees on a mesh: the middle of its top, its front face just below the top edge
// (pillars reach into the ground and the button stands before their feet), or the front face's
// middle (a slab).
Engine::Vector3 FacePoint(const Engine::MeshRenderer& renderer, Face face) {
    const Engine::Transform& t = renderer.GetTransform();
    const float half = renderer.Kind() == Engine::MeshKind::Cylinder ? 1.0f : 0.5f;
    const float front = renderer.Kind() == Engine::MeshKind::Cylinder ? -0.48f : -0.5f;
    if (face == Face::Top) return t.TransformPoint({0, half, 0});
    if (face == Face::Middle) return t.TransformPoint({0, 0, front});
    return t.TransformPoint({0, half, front}) - Engine::Vector3{0, 0.35f, 0};
}

// Keeps clear of the edges, where half the probe's neighbourhood would be off the picture.
bool OnScreen(Engine::Vector3 screen) {
    const int w = Engine::Application::ScreenWidth(), h = Engine::Application::ScreenHeight();
    return screen.z > 0 && screen.x >= 4 && screen.y >= 4 && screen.x <= w - 5 && screen.y <= h - 5;
}

// What the interface puts in front of a screen point: nothing (true), or an image whose colour then
// shows instead (true, the sample changed), or something that hides the point (false).
bool SeenThroughInterface(Engine::Vector3 screen, SceneProbe::Sample& sample) {
    std::vector<Engine::UiRaycastResult> hits;
    Engine::EventSystem::RaycastAll({screen.x, screen.y}, hits);
    if (hits.empty()) return true;
    if (dynamic_cast<const Engine::TextLabel*>(hits.front().graphic)) return false;
    auto* image = dynamic_cast<const Engine::Image*>(hits.front().graphic);
    if (image && image->GetColor().a >= 0.9f) {
        if (image->Wipe()) return false; // a wipe covers only part of its rectangle
        sample.name += "@" + hits.front().gameObject->GetName();
        sample.color = image->GetColor();
    }
    return true;
}

// A pillar's place label hides the face behind it: the point moves below the label, or above it.
Engine::Vector3 ClearOfLabel(Engine::Vector3 point, const Engine::TextMesh* label, float top) {
    if (!label || !label->GetGameObject().ActiveInHierarchy() || label->Text().empty()) return point;
    const float y = label->GetTransform().Position().y, half = label->FontSize() * 0.75f;
    if (point.y < y - half || point.y > y + half) return point;
    point.y = y - half > 0.2f ? y - half - 0.05f : std::min(top - 0.1f, y + half + 0.05f);
    return point;
}

std::optional<SceneProbe::Sample> Project(const Engine::Camera& camera, const std::string& name,
                                          const Engine::MeshRenderer& renderer, int material, Face face,
                                          const Engine::TextMesh* label = nullptr) {
    Engine::Vector3 world = FacePoint(renderer, face);
    world = ClearOfLabel(world, label, renderer.GetTransform().TransformPoint({0, 0.5f, 0}).y);
    Engine::Vector3 screen = camera.WorldToScreenPoint(world);
    if (!OnScreen(screen)) return std::nullopt;
    const int h = Engine::Application::ScreenHeight();
    SceneProbe::Sample sample{name, static_cast<int>(screen.x), h - 1 - static_cast<int>(screen.y),
                              renderer.EffectiveColor(material, "_BaseColor")};
    // An opaque interface image in front shows instead; a translucent one only dims; text is skipped.
    if (!SeenThroughInterface(screen, sample)) return std::nullopt;
    return sample;
}

// Two points of the sky at the right edge, over the lowest pillar: just above the horizon, and a
// little over half way up, below the top bar; each in the colour the gradient gives its row.
void SkySamples(const Engine::Camera& camera, std::vector<SceneProbe::Sample>& samples) {
    const auto* atmosphere = camera.GetGameObject().GetComponent<Engine::Atmosphere>();
    if (!atmosphere) return;
    const Engine::Transform& t = camera.GetTransform();
    Engine::Vector3 forward = t.Rotation() * Engine::Vector3::Forward();
    forward.y = 0;
    if (forward.Magnitude() < 1e-4f) return;
    const Engine::Vector3 horizon = camera.WorldToScreenPoint(t.Position() + forward.Normalized() * 1e5f);
    const int w = Engine::Application::ScreenWidth(), h = Engine::Application::ScreenHeight();
    if (horizon.y >= static_cast<float>(h) - 5) return;
    const float x = static_cast<float>(w) * 0.96f - 5;
    for (const auto& [name, share] : {std::pair{"skyHorizon", 0.03f}, std::pair{"skyHigh", 0.55f}}) {
        const float y = std::max(horizon.y, 0.0f) + (static_cast<float>(h) - std::max(horizon.y, 0.0f)) * share;
        // The gradient runs from the horizon's row to the top of the view.
        const float along = (y - horizon.y) / (static_cast<float>(h) - horizon.y);
        SceneProbe::Sample sample{name,
                                  static_cast<int>(x),
                                  h - 1 - static_cast<int>(y),
                                  Engine::Color::Lerp(atmosphere->horizonColor, atmosphere->zenithColor, along),
                                  3,
                                  0.06f};
        std::vector<Engine::UiRaycastResult> hits;
        Engine::EventSystem::RaycastAll({x, y}, hits);
        if (OnScreen({x, y, 1}) && hits.empty()) samples.push_back(sample);
    }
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
            std::string name = "pillar" + std::to_string(index++);
            if (!pillar->GetGameObject().ActiveInHierarchy()) continue;
            const auto* look = pillar->GetGameObject().GetComponent<Assets::Scripts::Components::PillarLook>();
            if (look && look->ShowsPlaceColor()) name += "-place" + std::to_string(pillar->Rank());
            if (look && look->CarriesPlayer()) name += "-player";
            if (auto* body = pillar->GetGameObject().GetComponentInChildren<Engine::MeshRenderer>())
                if (auto s = Project(*camera, name, *body, 0, Face::BelowTopEdge, pillar->rankingText))
                    samples.push_back(*s);
            // The player's pillar wears a cap of its own colour.
            if (look && look->cap && look->CarriesPlayer())
                if (auto s = Project(*camera, "playerCap", *look->cap, 0, Face::Middle)) samples.push_back(*s);
        }
    }
    const int h = Engine::Application::ScreenHeight();
    // A point of an image at a share of its width and height, where it shows whole.
    auto imagePoint = [&](const std::string& name, const Engine::GameObject* o, float across, float up) {
        auto* image = o ? o->GetComponent<Engine::Image>() : nullptr;
        if (!image || !o->ActiveInHierarchy() || Engine::CanvasGroup::AlphaAt(*o) < 0.99f) return;
        auto c = o->GetComponent<Engine::RectTransform>()->WorldCorners();
        const float x = c[0].x + (c[2].x - c[0].x) * across, y = c[0].y + (c[2].y - c[0].y) * up;
        if (OnScreen({x, y, 1}))
            samples.push_back({name, static_cast<int>(x), h - 1 - static_cast<int>(y), image->GetColor()});
    };
    // The gear, where the interface puts it once open: a corner of its face, clear of the glyph and
    // of whatever draws over the bottom of the screen.
    imagePoint("gear", runtime.ActiveScene().Find(StartSceneNames::OptionsButton), 0.12f, 0.12f);
    const Engine::GameObject* modals = runtime.ActiveScene().Find(StartSceneNames::Modals);
    Engine::GameObject* window = nullptr;
    if (modals)
        for (auto& child : modals->Children())
            if (child->ActiveInHierarchy()) window = child.get();
    // The window in front: its panel beside the content; the shade dims what lies behind it.
    if (window) imagePoint("windowPanel", window->FindInChildren("Panel"), 0.05f, 0.5f);
    else imagePoint("topPlate", runtime.ActiveScene().Find("TopPlate"), 0.04f, 0.5f);
    // The caption's outline: somewhere around its letters, over whatever the scene shows there; while
    // the caption waits for the button (faded out), nowhere there.
    if (auto* caption = runtime.ActiveScene().Find("WatchCaption"); caption && !window && caption->ActiveInHierarchy())
        if (auto* label = caption->GetComponent<Engine::TextLabel>(); label && label->Effects().HasOutline()) {
            auto c = caption->GetComponent<Engine::RectTransform>()->WorldCorners();
            const float x = (c[0].x + c[2].x) / 2, y = (c[0].y + c[2].y) / 2;
            const float alpha = Engine::CanvasGroup::AlphaAt(*caption);
            if (alpha >= 0.99f || alpha <= 0.0f)
                samples.push_back({alpha > 0 ? "outline" : "outline-not-yet", static_cast<int>(x),
                                   h - 1 - static_cast<int>(y), label->Effects().outlineColor,
                                   static_cast<int>((c[2].y - c[0].y) / 2), 0, alpha <= 0});
        }
    if (auto* button = runtime.ActiveScene().Find(StartSceneNames::WatchButton))
        if (button->ActiveInHierarchy())
            if (auto* body = button->GetComponent<Engine::MeshRenderer>()) {
                int face = body->SharedMaterials().size() > 1 ? 1 : 0;
                if (auto s = Project(*camera, "watchButton", *body, face, Face::Top)) samples.push_back(*s);
            }
    SkySamples(*camera, samples);
    return samples;
}

void SceneProbe::Write(Engine::Runtime& runtime, const std::filesystem::path& file, bool sceneHidden) {
    std::ofstream out(file, std::ios::trunc);
    std::vector<Sample> samples;
    if (!sceneHidden) samples = Take(runtime);
    for (const Sample& s : samples) {
        nlohmann::json line{
            {"name", s.name}, {"x", s.x}, {"y", s.y}, {"rgb", {s.color.r, s.color.g, s.color.b}}, {"reach", s.reach}};
        if (s.within > 0) line["within"] = s.within;
        if (s.absent) line["absent"] = true;
        out << line.dump() << '\n';
    }
    if (!out) throw std::runtime_error("Cannot write the probe file " + file.string());
}

} // namespace App
