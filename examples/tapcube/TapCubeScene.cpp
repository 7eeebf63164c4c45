/*
 * Builds the whole scene in code: a host object, a camera, a spinning cube and a canvas with one
 * button. The button object carries the image, the touch handling and the counter, while its child
 * carries the caption. The counter ties them together, taking taps from the button component
 * beside it and writing to the caption through a plain pointer.
 */
#include "TapCubeScene.h"

#include "Spinner.h"
#include "TapCounter.h"

#include "common/core/CoreStartupManager.h"
#include "common/input/SimpleButton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

#include <memory>
#include <vector>

namespace TapCube {

namespace {

// The button's sizes and offsets below are in units of this portrait layout, not in screen pixels.
constexpr float CanvasWidth = 1080;
constexpr float CanvasHeight = 1920;
const Engine::Color CubeColor{0.95f, 0.55f, 0.2f, 1};
const Engine::Color ButtonColor{0.2f, 0.45f, 0.9f, 1};
const Engine::Color CaptionColor{1, 1, 1, 1};

} // namespace

void BuildScene(Engine::Scene& scene) {
    scene.CreateObject("Host").AddComponent<Assets::Common::Scripts::Components::CoreStartupManager>();

    Engine::GameObject& cameraObject = scene.CreateObject("Main Camera");
    // Six units back from the origin, looking along positive z at the cube.
    cameraObject.GetTransform().SetLocalPosition({0, 0, -6});
    cameraObject.AddComponent<Engine::Camera>().fieldOfView = 50;

    Engine::GameObject& cube = scene.CreateObject(CubeName);
    cube.GetTransform().SetLocalPosition({0, 0.8f, 0});
    auto material = std::make_shared<Engine::Material>("Cube");
    material->SetColor("_BaseColor", CubeColor);
    cube.AddComponent<Engine::MeshRenderer>(Engine::MeshKind::RoundedBox,
                                            std::vector<std::shared_ptr<Engine::Material>>{material});
    cube.AddComponent<Spinner>();

    Engine::GameObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<Engine::RectTransform>();
    canvasObject.AddComponent<Engine::Canvas>().SetReferenceResolution({CanvasWidth, CanvasHeight});

    // The button's label takes no touches, so a tap anywhere on the button reaches the button.
    Engine::GameObject& button = canvasObject.CreateChild(ButtonName);
    button.AddComponent<Engine::RectTransform>().sizeDelta = {640, 200};
    // Measured from the canvas centre to the button's own centre, its default pivot. At a height
    // of 200 the button spans y from -700 to -500, which leaves 260 units above the bottom edge at
    // -960.
    button.GetTransform().SetLocalPosition({0, -600, 0});
    button.AddComponent<Engine::Image>().SetColor(ButtonColor);
    button.AddComponent<Assets::Common::Scripts::Components::SimpleButton>();
    Engine::GameObject& caption = button.CreateChild("Caption");
    // 40 units less than the button in each direction, so a centred caption has a margin of 20 on
    // every side.
    caption.AddComponent<Engine::RectTransform>().sizeDelta = {600, 160};
    auto& label = caption.AddComponent<Engine::TextLabel>();
    label.SetFontSize(80);
    label.SetColor(CaptionColor);
    label.SetRaycastTarget(false);
    // The counter's OnCreate throws unless a SimpleButton is on the same object, so the two belong
    // together. It does not own the label, which must outlive its use by the counter.
    button.AddComponent<TapCounter>().label = &label;
}

} // namespace TapCube
