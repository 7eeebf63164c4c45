#include "app/StartScene.h"

#include "app/AvatarFigure.h"
#include "common/core/LoadingManager.h"
#include "common/core/SplashScreenComponent.h"
#include "common/input/BlockingInputComponent.h"
#include "common/input/PressButton.h"
#include "common/input/SimpleButton.h"
#include "common/localization/CommonLocalizationKeys.h"
#include "common/localization/LocalizationManager.h"
#include "common/localization/TextMeshProLocalized.h"
#include "common/services/IronSourceManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/Animator.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PosedModel.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/OrientationLayout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RollingNumber.h"
#include "engine/ui/ScreenWipe.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/SpriteLook.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/WorldAnchor.h"
#include "game/components/AdsCounterComponent.h"
#include "game/components/AudioToggleButton.h"
#include "game/components/BottomButtons.h"
#include "game/components/LanguageButton.h"
#include "game/components/LoadingComponent.h"
#include "game/components/OpensWithInterface.h"
#include "game/components/OptionsButton.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarLook.h"
#include "game/components/PillarsContainer.h"
#include "game/components/PlaneEntity.h"
#include "game/components/PlayerEntity.h"
#include "game/components/RewardBurst.h"
#include "game/components/SettingsManagerComponent.h"
#include "game/components/StartupManagerComponent.h"
#include "game/components/TopMenu.h"
#include "game/components/TransitionScreenComponent.h"
#include "game/components/WatchButton.h"
#include "game/components/modals/AuthorizationRequiredModal.h"
#include "game/components/modals/SettingsModal.h"
#include "game/components/modals/TextModal.h"
#include "game/constants/LocalizationKeys.h"
#include "game/contexts/ResourceContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace App {

namespace {

using namespace Assets::Scripts;
using Assets::Common::Scripts::Components::BlockingInputComponent;
using Assets::Common::Scripts::Components::PressButton;
using Assets::Common::Scripts::Components::SimpleButton;
using Assets::Common::Scripts::Components::SplashScreenComponent;
using Assets::Common::Scripts::Components::TextMeshProLocalized;
using Assets::Common::Scripts::Constants::CommonLocalizationKeys;
using Assets::Common::Scripts::Models::FontSizes;
using Assets::Common::Scripts::Models::SupportedLanguages;
using Constants::LocalizationKeys;
using Engine::Color;
using Engine::GameObject;
using Engine::Vector2;
using Engine::Vector3;
namespace IronSources = Tolvenark::Integration::IronSources;

// The interface is laid out on a 1080 × 1920 portrait canvas, scaled to fit the screen.
constexpr float CanvasWidth = 1080;
constexpr float CanvasHeight = 1920;
constexpr int PillarCount = 7;
constexpr float PillarSpacing = 1.45f;
constexpr float PillarTopStart = 6.0f;         // the first pillar's height: the staircase's top step
constexpr float PillarDepth = 30.0f;           // pillars reach this far below their top, under the ground
constexpr float RankLabelSize = 0.5f;          // a place label's line height in world units
constexpr float RankLabelBelowTop = -0.63f;    // its centre under its pillar's top (the cap is 0.4 deep)
constexpr int LoadingScreenSortingOrder = 100; // in front of the game's canvas (0)
constexpr Vector3 WatchButtonScale{3.2f, 0.8f, 3.2f};
constexpr float TopBarHeight = 220;
// The smallest side of anything a finger taps: 48 points on the narrowest phone (360 points across
// the canvas's 1080 units), with a little to spare.
constexpr float TouchTarget = 150;
constexpr float BottomBarHeight = 190;
constexpr float GearSize = TouchTarget;
constexpr float Margin = 24; // between the screen's edge and a bar's plate, and inside plates
// On a screen wider than tall the canvas is laid out on the reference turned (1920 units high):
// the scene keeps the middle, and the bars' plates make a column along the right edge beside it.
constexpr float LandscapeColumnWidth = 800;
constexpr Vector3 CameraPosition{0, 5.0f, -22.0f};
constexpr float CameraPitch = 8; // degrees, looking down
constexpr float CameraFieldOfView = 50;
constexpr Vector3 WatchButtonPosition{0, 0.6f, -9.0f};

// The palette: bars, buttons and windows draw from these alone. Text on a plate or button keeps
// at least 4.5:1 contrast to it; text over the scene has an outline.
const Color SkyInk{0.10f, 0.12f, 0.22f, 1};
const Color PanelColor{0.14f, 0.17f, 0.36f, 1}; // windows and bars
const Color BarColor{PanelColor.r, PanelColor.g, PanelColor.b, 0.92f};
const Color ChoiceColor{0.22f, 0.26f, 0.48f, 1}; // a choice not taken
const Color ShadeColor{0.02f, 0.03f, 0.08f, 0.6f};
const Color AccentColor{1.0f, 0.78f, 0.22f, 1};  // gold: the count, the main buttons
const Color ButtonColor{0.16f, 0.42f, 0.90f, 1}; // blue: buttons, the choice taken
const Color TextColor{0.97f, 0.97f, 1.0f, 1};
const Color MutedTextColor{0.74f, 0.78f, 0.92f, 1}; // captions, a choice not taken
const Color DarkTextColor{0.12f, 0.11f, 0.24f, 1};  // on gold
const Color OutlineColor{0.06f, 0.07f, 0.16f, 1};   // around text over the scene
const Color DropShadowColor{0.02f, 0.03f, 0.10f, 0.45f};
constexpr const char* BoldFont = "Bold";
const Color GroundColor{0.26f, 0.54f, 0.32f, 1};
const Color WatchEnabled{0.20f, 0.85f, 0.35f, 1};
const Color WatchDisabled{0.45f, 0.47f, 0.52f, 1};

// The scene's own colours.
const Color ZenithColor{0.25f, 0.47f, 0.93f, 1};
const Color HorizonColor{0.80f, 0.89f, 1.0f, 1};
const Color ShadowColor{0.03f, 0.06f, 0.12f, 0.5f};
const Color PillarColor{0.55f, 0.60f, 0.85f, 1};
// Gold, silver and bronze for the places 1, 2 and 3.
const std::vector<Color> PlaceColors{{1.0f, 0.76f, 0.16f, 1}, {0.80f, 0.84f, 0.90f, 1}, {0.80f, 0.48f, 0.26f, 1}};
const Color PlayerCapColor{0.40f, 1.0f, 0.80f, 1};
const std::vector<Color> TeleportSparks{PlayerCapColor, {1.0f, 0.85f, 0.35f, 1}, {1, 1, 1, 1}};
constexpr float PlayerGlow = 0.3f;
// The avatar's materials in AvatarFigure's order.
const std::pair<const char*, Color> AvatarLooks[] = {
    {"AvatarShirt", {1.0f, 0.34f, 0.30f, 1}},  {"AvatarSkin", {1.0f, 0.82f, 0.68f, 1}},
    {"AvatarEyes", {0.07f, 0.07f, 0.12f, 1}},  {"AvatarShine", {1, 1, 1, 1}},
    {"AvatarCheeks", {1.0f, 0.55f, 0.58f, 1}}, {"AvatarMouth", {0.55f, 0.12f, 0.16f, 1}},
    {"AvatarHair", {0.36f, 0.20f, 0.12f, 1}},  {"AvatarTrousers", {0.20f, 0.26f, 0.55f, 1}},
    {"AvatarShoes", {0.96f, 0.96f, 0.98f, 1}}};
static_assert(std::size(AvatarLooks) == AvatarFigure::MaterialCount);
constexpr float FogStart = 28;
constexpr float FogEnd = 150;

// The counter's icon, drawn inline before the count.
constexpr const char* AdIconSprite = "AdIcon";
// The panel shapes: sprites whose looks the canvas's look table gives.
constexpr const char* PanelSprite = "Panel";
constexpr const char* BarSprite = "Bar";
constexpr const char* ButtonSprite = "Button";
constexpr const char* RoundSprite = "Round";

// Text over the scene, whatever lies behind it: a dark outline and a soft drop.
Engine::TextEffects SceneTextEffects() {
    Engine::TextEffects effects;
    effects.outlineColor = OutlineColor;
    effects.outlineWidth = 0.09f;
    effects.shadowColor = DropShadowColor;
    effects.shadowOffset = {0.02f, -0.07f};
    return effects;
}

// Text on a panel or a button: only a slight drop, for depth.
Engine::TextEffects PanelTextEffects() {
    Engine::TextEffects effects;
    effects.shadowColor = DropShadowColor.WithAlpha(0.35f);
    effects.shadowOffset = {0, -0.05f};
    return effects;
}

void AddPanelLooks(Engine::SpriteLookTable& looks) {
    const Color shadow{0.01f, 0.02f, 0.08f, 0.5f};
    looks.Set(PanelSprite, Engine::SpriteLook::Rounded(0.07f).WithShadow(shadow, {0, -14}, 48));
    looks.Set(BarSprite, Engine::SpriteLook::Rounded(0.22f).WithShadow(shadow.WithAlpha(0.35f), {0, -8}, 28));
    looks.Set(ButtonSprite, Engine::SpriteLook::Rounded(0.3f, 0.12f).WithShadow(shadow, {0, -8}, 14));
    looks.Set(RoundSprite, Engine::SpriteLook::Rounded(0.5f, 0.12f).WithShadow(shadow, {0, -6}, 12));
}

std::shared_ptr<const Engine::Sprite> Shape(const char* name) {
    return std::make_shared<const Engine::Sprite>(Engine::Sprite{name, {}});
}

std::shared_ptr<Engine::Material> MakeMaterial(const std::string& name, Color color) {
    auto m = std::make_shared<Engine::Material>(name);
    m->SetColor("_BaseColor", color);
    return m;
}

// A blob shadow: a soft dark disc lying on whatever is under it, `size` across.
GameObject& Shadow(GameObject& parent, const std::string& name, Vector3 at, Vector2 size) {
    GameObject& o = parent.CreateChild(name);
    o.GetTransform().SetLocalPosition(at);
    o.GetTransform().SetLocalScale({size.x, 1, size.y});
    o.AddComponent<Engine::MeshRenderer>(
        Engine::MeshKind::SoftDisc, std::vector<std::shared_ptr<Engine::Material>>{MakeMaterial(name, ShadowColor)});
    return o;
}

std::shared_ptr<const Engine::AnimatorController> Controller(std::vector<Engine::AnimatorState> states,
                                                             std::vector<Engine::AnimatorTransition> transitions) {
    auto c = std::make_shared<Engine::AnimatorController>();
    c->states = std::move(states);
    c->transitions = std::move(transitions);
    return c;
}

// One property of an opening: its value while hidden and once shown. With an overshoot the value
// runs past the shown one by that share of the way, then settles.
struct OpeningTrack {
    std::string_view property;
    float hidden = 0;
    float shown = 1;
    float overshoot = 0;
};

constexpr float OpeningSeconds = 0.4f;

// Hidden until "Opened", then moves from the hidden values to the shown ones and stays.
std::shared_ptr<const Engine::AnimatorController> OpeningController(const std::string& shownState,
                                                                    const std::vector<OpeningTrack>& tracks) {
    using Engine::AnimationCurve;
    Engine::AnimatorState hidden{"Hidden", 1, true, ""};
    Engine::AnimatorState opening{"Opening", OpeningSeconds, false, shownState};
    Engine::AnimatorState shown{shownState, 1, true, ""};
    for (const OpeningTrack& t : tracks) {
        hidden.motion.Curve(t.property, AnimationCurve::Constant(t.hidden));
        shown.motion.Curve(t.property, AnimationCurve::Constant(t.shown));
        if (t.overshoot == 0) {
            opening.motion.Curve(t.property, AnimationCurve::EaseInOut(0, t.hidden, OpeningSeconds, t.shown));
            continue;
        }
        const float peak = t.shown + (t.shown - t.hidden) * t.overshoot;
        opening.motion.Curve(t.property, AnimationCurve({{0, t.hidden, 0, 0},
                                                         {OpeningSeconds * 0.7f, peak, 0, 0},
                                                         {OpeningSeconds, t.shown, 0, 0}}));
    }
    return Controller({std::move(hidden), std::move(opening), std::move(shown)}, {{"Hidden", "Opened", "Opening"}});
}

// The point at the watch button's depth that the camera shows at `canvasPoint` (canvas units from
// the centre) on the screen the interface is laid out for: a label of the button pinned there
// (WorldAnchor) shows where it is laid out upright and stays on the button at any other shape.
Vector3 AtTheButton(Vector2 canvasPoint) {
    const float half = std::tan(CameraFieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    const Vector3 view{canvasPoint.x / (CanvasWidth / 2) * half * (CanvasWidth / CanvasHeight),
                       canvasPoint.y / (CanvasHeight / 2) * half, 1};
    const Vector3 direction = Engine::Quaternion::Euler(CameraPitch, 0, 0) * view;
    const float along = (WatchButtonPosition.z - CameraPosition.z) / direction.z;
    return CameraPosition + direction * along;
}

void PinToTheButton(GameObject& label) {
    auto& anchor = label.AddComponent<Engine::WorldAnchor>();
    const Vector3 at = label.GetTransform().LocalPosition();
    anchor.worldPoint = AtTheButton({at.x, at.y});
}

// Lays an element out again on a screen wider than tall: `landscape` changes its placement there.
// Called once the element's children are placed (they are placed from its centre as laid out
// upright); it takes the placement of the current screen at once.
void TurnsWith(GameObject& o, const std::function<void(Engine::OrientationLayout::Placement&)>& landscape) {
    auto& layout = o.AddComponent<Engine::OrientationLayout>();
    layout.portrait = layout.landscape = Engine::OrientationLayout::Current(o);
    landscape(layout.landscape);
    layout.FitToCurrentScreen();
}

// A bar's content on a wide screen: the right-hand column.
void TurnsIntoTheColumn(GameObject& content) {
    TurnsWith(content, [](Engine::OrientationLayout::Placement& p) {
        p.anchorMin = p.anchorMax = {1, 0.5f};
        p.pivot = {1, 0.5f};
        p.sizeDelta.x = LandscapeColumnWidth;
        p.anchoredPosition = {0, 0};
    });
}

// Builds interface elements on a canvas, in canvas units from the parent's centre.
class Ui {
public:
    explicit Ui(std::shared_ptr<const Engine::SpriteAsset> icons) : icons(std::move(icons)) {}

    GameObject& Rect(GameObject& parent, const std::string& name, Vector2 at, Vector2 size) {
        GameObject& o = parent.CreateChild(name);
        auto& rect = o.AddComponent<Engine::RectTransform>();
        rect.sizeDelta = size;
        o.GetTransform().SetLocalPosition({at.x, at.y, 0});
        return o;
    }
    // Stretches an element over its parent's whole rectangle, whatever the screen's shape: what
    // covers the screen (a window's shade, the splash, the wipe) covers a tall or wide one too.
    static GameObject& Fill(GameObject& o) {
        auto* rect = o.GetComponent<Engine::RectTransform>();
        rect->anchorMin = {0, 0};
        rect->anchorMax = {1, 1};
        rect->sizeDelta = {0, 0};
        rect->SetAnchoredPosition({0, 0});
        return o;
    }
    // Pins an element to a point of its parent's rectangle ({0.5, 0}: the middle of the bottom edge),
    // `offset` away from it, so it follows that point when the screen changes.
    static void Anchor(GameObject& o, Vector2 anchor, Vector2 offset) {
        auto* rect = o.GetComponent<Engine::RectTransform>();
        rect->anchorMin = rect->anchorMax = anchor;
        rect->SetAnchoredPosition(offset);
    }
    GameObject& Panel(GameObject& parent, const std::string& name, Vector2 at, Vector2 size, Color color,
                      bool raycastTarget = true, const char* shape = nullptr) {
        GameObject& o = Rect(parent, name, at, size);
        auto& image = o.AddComponent<Engine::Image>();
        image.SetColor(color);
        image.SetRaycastTarget(raycastTarget);
        if (shape) image.SetSprite(Shape(shape));
        return o;
    }
    Engine::TextLabel& Text(GameObject& parent, const std::string& name, Vector2 at, Vector2 size, float fontSize,
                            const std::string& text = {}) {
        GameObject& o = Rect(parent, name, at, size);
        auto& label = o.AddComponent<Engine::TextLabel>();
        label.SetFontSize(fontSize);
        label.SetColor(TextColor);
        label.SetRaycastTarget(false);
        label.SetSpriteAsset(icons);
        label.SetText(text);
        return label;
    }
    // A text that follows the language; Russian words run longer, so its size shrinks a little.
    TextMeshProLocalized& Localized(GameObject& parent, const std::string& name, Vector2 at, Vector2 size,
                                    float fontSize, std::string_view key) {
        Engine::TextLabel& label = Text(parent, name, at, size, fontSize);
        return label.GetGameObject().AddComponent<TextMeshProLocalized>(
            std::string(key), std::vector<FontSizes>{{SupportedLanguages::English, fontSize},
                                                     {SupportedLanguages::Russian, fontSize * 0.85f}});
    }
    // A button: a shaded rounded plate with a bold label, dark on gold and light on anything else.
    template <class TButton>
    TButton& Button(GameObject& parent, const std::string& name, Vector2 at, Vector2 size, Color color,
                    std::string_view key, float fontSize = 48, const char* shape = ButtonSprite) {
        GameObject& o = Panel(parent, name, at, size, color, true, shape);
        auto& button = o.AddComponent<TButton>();
        if (!key.empty()) {
            auto& label = Localized(o, name + "Label", {0, 0}, size, fontSize, key).GetGameObject();
            Style(*label.GetComponent<Engine::TextLabel>(), color == AccentColor ? DarkTextColor : TextColor,
                  PanelTextEffects());
        }
        return button;
    }
    static Engine::TextLabel& Style(Engine::TextLabel& label, Color color, const Engine::TextEffects& effects,
                                    const char* font = BoldFont) {
        label.SetColor(color);
        label.SetFont(font);
        label.SetEffects(effects);
        return label;
    }

private:
    std::shared_ptr<const Engine::SpriteAsset> icons;
};

GameObject& WindowRoot(std::unique_ptr<GameObject>& root, const std::string& name) {
    root = GameObject::CreateTemplate(name);
    root->AddComponent<Engine::RectTransform>().sizeDelta = {CanvasWidth, CanvasHeight};
    return Ui::Fill(*root);
}

// A window template: a full-screen shade that swallows touches, and a content panel that pops in,
// with a close button (×) in its corner when the window may be closed.
template <class TModal>
TModal& Window(Ui& ui, Contexts::ResourceContext& context, const std::string& name, Constants::ModalTypes type,
               std::string_view titleKey, Vector2 panelSize, bool closeable, GameObject*& panelOut) {
    std::unique_ptr<GameObject> owned;
    GameObject& root = WindowRoot(owned, name);
    auto& modal = root.AddComponent<TModal>();
    modal.ModalType = type;
    modal.IsPrefab = true;
    modal.IsCloseable = closeable;
    GameObject& shade = Ui::Fill(ui.Panel(root, "Shade", {0, 0}, {CanvasWidth, CanvasHeight}, ShadeColor));
    modal.background = &shade.AddComponent<SimpleButton>();
    GameObject& content = ui.Rect(root, "Content", {0, 0}, panelSize);
    modal.contentTransform = &content.GetTransform();
    GameObject& panel = ui.Panel(content, "Panel", {0, 0}, panelSize, PanelColor, true, PanelSprite);
    panel.AddComponent<BlockingInputComponent>();
    constexpr float Cross = TouchTarget;
    // Clear of the close button on either side, so the title stays centred.
    const float titleWidth = closeable ? panelSize.x - 2 * (Cross + Margin * 2) : panelSize.x - 280;
    auto& title = ui.Localized(panel, "Title", {0, panelSize.y / 2 - 100}, {titleWidth, 110}, 60, titleKey);
    Ui::Style(*title.GetGameObject().GetComponent<Engine::TextLabel>(), AccentColor, PanelTextEffects());
    if (closeable) {
        modal.closeButton = &ui.Button<PressButton>(
            panel, "CloseButton", {panelSize.x / 2 - Margin - Cross / 2, panelSize.y / 2 - Margin - Cross / 2},
            {Cross, Cross}, ButtonColor, {}, 48, RoundSprite);
        Ui::Style(ui.Text(modal.closeButton->GetGameObject(), "Cross", {0, 4}, {Cross, Cross}, 64, "×"), TextColor,
                  PanelTextEffects());
    }
    panelOut = &panel;
    context.KeepTemplate(std::move(owned));
    return modal;
}

void BuildWindows(Ui& ui, Contexts::ResourceContext& context, GameObject& modalsParent) {
    auto& modals = context.ModalsSubContext;
    modals.Parent = &modalsParent.GetTransform();
    GameObject* panel = nullptr;

    auto& auth = Window<Components::AuthorizationRequiredModal>(
        ui, context, "AuthorizationRequiredModal", Constants::ModalTypes::AuthorizationIsRequired,
        LocalizationKeys::AuthorizationTitle, {900, 760}, false, panel);
    ui.Localized(*panel, "Message", {0, 40}, {760, 360}, 44, CommonLocalizationKeys::PleaseAuthorizeMessage);
    Ui::Style(*panel->FindInChildren("Message")->GetComponent<Engine::TextLabel>(), TextColor, {}, "Default");
    auth.retryButton = &ui.Button<PressButton>(*panel, "RetryButton", {0, -260}, {520, 150}, AccentColor,
                                               LocalizationKeys::AuthorizationRetry, 52);
    modals.AuthorizationRequiredModal = &auth;

    auto& error = Window<Components::TextModal>(ui, context, "ErrorModal", Constants::ModalTypes::Error,
                                                CommonLocalizationKeys::Error, {900, 700}, true, panel);
    error.headerLabel = panel->FindInChildren("Title")->GetComponent<TextMeshProLocalized>();
    error.messageLabel =
        &ui.Localized(*panel, "Message", {0, 30}, {760, 320}, 44, CommonLocalizationKeys::PleaseCheckInternetMessage);
    error.okButton =
        &ui.Button<PressButton>(*panel, "OkButton", {0, -230}, {420, 150}, AccentColor, LocalizationKeys::Ok, 52);
    modals.ErrorModal = &error;

    auto& settings = Window<Components::SettingsModal>(ui, context, "SettingsModal", Constants::ModalTypes::Settings,
                                                       LocalizationKeys::SettingsTitle, {900, 900}, true, panel);
    auto caption = [&](const std::string& name, float y, std::string_view key) {
        auto& text = ui.Localized(*panel, name, {0, y}, {760, 90}, 46, key);
        Ui::Style(*text.GetGameObject().GetComponent<Engine::TextLabel>(), MutedTextColor, {});
    };
    caption("SoundCaption", 200, LocalizationKeys::SettingsSound);
    // The choice taken is a blue button with white text, the other a quieter one: both read.
    auto toggle = [&](const std::string& name, float x, std::string_view key, bool enabled) {
        auto& button =
            ui.Button<Components::AudioToggleButton>(*panel, name, {x, 75}, {320, TouchTarget}, ButtonColor, key);
        button.enabled = enabled;
        button.textMesh = button.GetGameObject().FindInChildren(name + "Label")->GetComponent<Engine::TextLabel>();
        button.enabledColor = TextColor;
        button.disabledColor = MutedTextColor;
        button.background = button.GetGameObject().template GetComponent<Engine::Image>();
        button.enabledBackground = ButtonColor;
        button.disabledBackground = ChoiceColor;
    };
    toggle("SoundOnButton", -(160 + Margin / 2), LocalizationKeys::SettingsSoundOn, true);
    toggle("SoundOffButton", 160 + Margin / 2, LocalizationKeys::SettingsSoundOff, false);
    caption("LanguageCaption", -90, LocalizationKeys::SettingsLanguage);
    ui.Button<Components::LanguageButton>(*panel, "LanguageButton", {0, -225}, {664, TouchTarget}, AccentColor,
                                          LocalizationKeys::SettingsCurrentLanguage, 50);
    modals.SettingsModal = &settings;
}

// A particle system on a child of `parent`.
Engine::ParticleSystem& Particles(GameObject& parent, const std::string& name, Vector3 at, bool looping,
                                  float seconds) {
    GameObject& o = parent.CreateChild(name);
    o.GetTransform().SetLocalPosition(at);
    auto& particles = o.AddComponent<Engine::ParticleSystem>();
    particles.looping = looping;
    particles.duration = seconds;
    return particles;
}

// A place label that pops out and settles when its pillar's place becomes the player's new one.
void AddPlacePulse(GameObject& label) {
    using Engine::AnimationCurve;
    constexpr float Seconds = 0.5f;
    Engine::AnimatorState idle{"Idle", 1, true, ""};
    Engine::AnimatorState pulse{std::string(Components::PillarEntity::RankPulseTrigger), Seconds, false, "Idle"};
    for (std::string_view axis : {"Transform.localScale.x", "Transform.localScale.y", "Transform.localScale.z"}) {
        idle.motion.Curve(axis, AnimationCurve::Constant(1));
        pulse.motion.Curve(
            axis, AnimationCurve({{0, 1, 0, 0}, {0.14f, 1.5f, 0, 0}, {0.32f, 0.92f, 0, 0}, {Seconds, 1, 0, 0}}));
    }
    const std::string trigger(Components::PillarEntity::RankPulseTrigger);
    label.AddComponent<Engine::Animator>(Controller({std::move(idle), std::move(pulse)}, {{"", trigger, trigger}}));
}

// The avatar: a figure on its pillar, with its spawn and teleport sparkle.
const Components::PlayerEntity& BuildAvatarTemplate(Contexts::ResourceContext& context) {
    auto root = GameObject::CreateTemplate("Player");
    auto& player = root->AddComponent<Components::PlayerEntity>();
    GameObject& model = root->CreateChild("Model");
    std::vector<std::shared_ptr<Engine::Material>> looks;
    for (const auto& [name, color] : AvatarLooks) looks.push_back(MakeMaterial(name, color));
    auto& figure = model.AddComponent<Engine::PosedModel>(AvatarFigure::Poses(), std::move(looks));
    figure.MapState("Idle", AvatarFigure::IdlePose);
    figure.MapState(std::string(Components::PlayerEntity::HoorayTrigger), AvatarFigure::CheerPose);
    auto& animator = model.AddComponent<Engine::Animator>(Controller(
        {{"Idle", 2.0f, true, ""}, {std::string(Components::PlayerEntity::HoorayTrigger), 1.2f, false, "Idle"}},
        {{"", std::string(Components::PlayerEntity::HoorayTrigger),
          std::string(Components::PlayerEntity::HoorayTrigger)}}));
    // On the pillar's top, under the feet; it stays there while the figure jumps.
    Shadow(*root, "Shadow", {-0.04f, 0.01f, -0.04f}, {0.95f, 0.8f});
    auto& particles = Particles(*root, "SpawnParticles", {0, 0.8f, 0}, false, 0.4f);
    // A teleport plays it for an instant: the burst is what shows, at the new place.
    particles.burst = 64;
    particles.burstSpeed = 5.5f;
    particles.gravity = 1.5f;
    particles.lifetime = 0.7f;
    particles.size = 0.2f;
    particles.colors = TeleportSparks;
    player.modelTransform = &model.GetTransform();
    player.modelAnimator = &animator;
    player.spawnParticleSystem = &particles;
    context.KeepTemplate(std::move(root));
    return player;
}

// A label of the watch button (its count, its caption): faded out until the interface opens, then
// fading in as the button grows, so it never floats where the button is not yet.
void OpensWithButton(GameObject& label) {
    label.AddComponent<Engine::CanvasGroup>().alpha = 0;
    label.AddComponent<Engine::Animator>(OpeningController("Shown", {{"CanvasGroup.alpha", 0, 1}}));
    label.AddComponent<Components::OpensWithInterface>();
}

Components::PillarsContainer& BuildPillars(Engine::Scene& scene) {
    GameObject& row = scene.CreateObject(StartSceneNames::Pillars);
    auto& container = row.AddComponent<Components::PillarsContainer>();
    auto pillarMaterial = MakeMaterial("Pillar", PillarColor);
    pillarMaterial->SetColor(Components::PillarLook::EmissionProperty, Color::Black());
    auto capMaterial = MakeMaterial("PillarCap", PillarColor);
    for (int i = 0; i < PillarCount; ++i) {
        const float x = (i - (PillarCount - 1) / 2.0f) * PillarSpacing;
        // On the ground, a little to the side the light leaves (+x, away from the camera).
        Shadow(row, "Shadow" + std::to_string(i), {x + 0.15f, 0.01f, 0.1f}, {2.3f, 2.0f});
        GameObject& pillar = row.CreateChild("Pillar" + std::to_string(i));
        // The object sits at the pillar's top; the body hangs below it into the ground.
        pillar.GetTransform().SetLocalPosition({x, PillarTopStart, 0});
        auto& entity = pillar.AddComponent<Components::PillarEntity>();
        GameObject& body = pillar.CreateChild("Body");
        // Its top stays inside the cap, clear of the cap's own top.
        body.GetTransform().SetLocalPosition({0, -PillarDepth / 2 - 0.05f, 0});
        body.GetTransform().SetLocalScale({1.05f, PillarDepth, 1.05f});
        auto& bodyRenderer = body.AddComponent<Engine::MeshRenderer>(
            Engine::MeshKind::Box, std::vector<std::shared_ptr<Engine::Material>>{pillarMaterial});
        // A wider slab with rounded edges crowns it; the avatar stands on its top.
        GameObject& cap = pillar.CreateChild("Cap");
        cap.GetTransform().SetLocalPosition({0, -0.2f, 0});
        cap.GetTransform().SetLocalScale({1.22f, 0.4f, 1.22f});
        auto& capRenderer = cap.AddComponent<Engine::MeshRenderer>(
            Engine::MeshKind::RoundedBox, std::vector<std::shared_ptr<Engine::Material>>{capMaterial});
        GameObject& spawn = pillar.CreateChild("PlayerSpawnPosition");
        spawn.GetTransform().SetLocalRotation(Engine::Quaternion::Euler(0, 180, 0)); // facing the camera
        entity.PlayerSpawnPosition = &spawn.GetTransform();
        GameObject& label = pillar.CreateChild("RankText");
        // On the pillar's own face, just under its cap, sized so that the lowest step's face (below
        // its cap, above the ground) still holds it whole; it rises and falls with its pillar.
        label.GetTransform().SetLocalPosition({0, RankLabelBelowTop, -0.9f});
        auto& text = label.AddComponent<Engine::TextMesh>();
        text.SetFontSize(RankLabelSize);
        Ui::Style(text, TextColor, SceneTextEffects());
        AddPlacePulse(label);
        entity.rankingText = &text;
        container.pillars.push_back(&entity);
        auto& look = pillar.AddComponent<Components::PillarLook>();
        look.pillar = &entity;
        look.container = &container;
        look.body = &bodyRenderer;
        look.cap = &capRenderer;
        look.placeColors = PlaceColors;
        look.playerCapColor = PlayerCapColor;
        look.playerGlow = PlayerGlow;
    }
    return container;
}

void BuildWatchButton(Engine::Scene& scene, Components::TransitionScreenComponent& transition) {
    GameObject& holder = scene.CreateObject("WatchButtonContainer");
    holder.GetTransform().SetLocalPosition(WatchButtonPosition);
    GameObject& button = holder.CreateChild(StartSceneNames::WatchButton);
    button.GetTransform().SetLocalScale({0, 0, 0});
    auto& watch = button.AddComponent<Components::WatchButton>();
    // Material 0 is the rim; material 1 is the face that shows whether a video is available.
    button.AddComponent<Engine::MeshRenderer>(
        Engine::MeshKind::Cylinder,
        std::vector<std::shared_ptr<Engine::Material>>{MakeMaterial("WatchRim", Color{0.9f, 0.9f, 0.95f, 1}),
                                                       MakeMaterial("WatchFace", WatchDisabled)});
    auto& collider = button.AddComponent<Engine::BoxCollider>();
    collider.layer = Engine::LayerMask::NameToLayer(Components::WatchButton::ButtonsLayer);
    // It pops up out of nothing when the interface opens; at scale 0 it has nothing a ray can hit.
    button.AddComponent<Engine::Animator>(
        OpeningController(std::string(Components::WatchButton::StartAnimationState),
                          {{"Transform.localScale.x", 0, WatchButtonScale.x, 0.12f},
                           {"Transform.localScale.y", 0, WatchButtonScale.y, 0.12f},
                           {"Transform.localScale.z", 0, WatchButtonScale.z, 0.12f}}));
    auto& particles = Particles(button, "Glow", {0, 0, 0}, true, 1.5f);
    particles.GetGameObject().SetActive(false);
    watch.parentContainer = &holder.GetTransform();
    watch.transitionScreenComponent = &transition;
    watch.glowParticleSystem = &particles;
    // On the ground under the button (in its own units), so it pops up with it.
    Shadow(button, "Shadow", {0.09f, -0.72f, 0.11f}, {1.35f, 1.2f});
    watch.enableColor = WatchEnabled;
    watch.disabledColor = WatchDisabled;

    // Each reward throws sparks out of the button; beside it, so its squashed scale does not squash them.
    auto& burst = Particles(holder, "RewardBurst", {0, 1.0f, 0}, false, 1.3f);
    burst.rate = 0;
    burst.burst = 70;
    burst.lifetime = burst.duration;
    burst.burstSpeed = 9;
    burst.gravity = 7;
    burst.size = 0.26f;
    burst.colors = {AccentColor, TextColor, Color{1.0f, 0.45f, 0.62f, 1}, Color{0.35f, 0.85f, 1.0f, 1}, WatchEnabled};
    holder.AddComponent<Components::RewardBurst>().burst = &burst;
}

// The scene loader's cover, the "LoadingScreen" resource: a canvas of its own in front of every
// other, a full-screen panel that takes every touch, and the loading caption.
void AddLoadingScreen(Ui& ui, Engine::Resources& resources) {
    std::unique_ptr<GameObject> root = GameObject::CreateTemplate(StartSceneNames::LoadingScreen);
    root->AddComponent<Engine::RectTransform>().sizeDelta = {CanvasWidth, CanvasHeight};
    auto& canvas = root->AddComponent<Engine::Canvas>();
    canvas.sortingOrder = LoadingScreenSortingOrder;
    canvas.SetReferenceResolution({CanvasWidth, CanvasHeight});
    GameObject& cover = Ui::Fill(ui.Panel(*root, "Cover", {0, 0}, {CanvasWidth, CanvasHeight}, SkyInk));
    cover.AddComponent<BlockingInputComponent>();
    auto& loadingCaption = ui.Localized(cover, "Caption", {0, 0}, {1000, 140}, 72, LocalizationKeys::LoadingCaption);
    Ui::Style(*loadingCaption.GetGameObject().GetComponent<Engine::TextLabel>(), AccentColor, PanelTextEffects());
    resources.AddTemplate(Assets::Common::Scripts::Components::LoadingManager::LoadingScreenResource, std::move(root));
}

IronSources::IronSourceManageSettings AdSettings() {
    IronSources::IronSourceManageSettings settings;
    settings.GoogleAppKey = "brevantolmirade-house";
    settings.AdsSettings = {{IronSources::AdsTypes::Rewarded, "rewarded-main", false},
                            {IronSources::AdsTypes::Interstitial, "interstitial-main", false},
                            {IronSources::AdsTypes::Banner, "banner-bottom", false}};
    settings.InterstitialInterval = {180, 240};
    settings.BannerDelay = 30;
    return settings;
}

// The camera looks at the row of pillars from the front and a little above, through the haze.
void BuildCamera(Engine::Scene& scene) {
    GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.GetTransform().SetLocalPosition(CameraPosition);
    cameraObject.GetTransform().SetLocalRotation(Engine::Quaternion::Euler(CameraPitch, 0, 0));
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.fieldOfView = CameraFieldOfView;
    // Composed for the portrait canvas: a taller screen shows more sky and ground, a wider one more
    // at the sides, and the pillars stay whole either way.
    camera.referenceAspect = CanvasWidth / CanvasHeight;
    auto& atmosphere = cameraObject.AddComponent<Engine::Atmosphere>();
    atmosphere.zenithColor = ZenithColor;
    atmosphere.horizonColor = HorizonColor;
    atmosphere.fogStart = FogStart;
    atmosphere.fogEnd = FogEnd;
}

void BuildGround(Engine::Scene& scene) {
    GameObject& ground = scene.CreateObject("Ground");
    ground.AddComponent<Components::PlaneEntity>();
    ground.GetTransform().SetLocalScale({60, 1, 60});
    ground.AddComponent<Engine::MeshRenderer>(
        Engine::MeshKind::Plane, std::vector<std::shared_ptr<Engine::Material>>{MakeMaterial("Ground", GroundColor)});
}

void BuildPillarTuning(Engine::Scene& scene) {
    auto& tuning = scene.CreateObject("SettingsManager").AddComponent<Components::SettingsManagerComponent>();
    // Cool colours and pinks only, so no pillar of the wave passes for one of the medal colours.
    tuning.PillarsGradient = Engine::Gradient({{Color{0.35f, 0.45f, 1.0f, 1}, 0.0f},
                                               {Color{0.62f, 0.36f, 0.95f, 1}, 0.35f},
                                               {Color{0.95f, 0.40f, 0.72f, 1}, 0.7f},
                                               {Color{0.35f, 0.45f, 1.0f, 1}, 1.0f}});
}

// The loading caption floats above the pillars in the world and slides down when they rise.
void BuildLoadingCaption(Engine::Scene& scene) {
    GameObject& loading = scene.CreateObject("LoadingCaption");
    loading.GetTransform().SetLocalPosition({0, PillarTopStart + 3.0f, 0});
    auto& loadingComponent = loading.AddComponent<Components::LoadingComponent>();
    Assets::Common::Scripts::Managers::LocalizationManager tables;
    for (auto [language, name] : {std::pair{SupportedLanguages::English, "EnglishCaption"},
                                  std::pair{SupportedLanguages::Russian, "RussianCaption"}}) {
        GameObject& caption = loading.CreateChild(name);
        caption.SetActive(false);
        auto& text = caption.AddComponent<Engine::TextMesh>();
        text.SetFontSize(1.1f);
        Ui::Style(text, AccentColor, SceneTextEffects());
        text.SetText(tables.GetLocalizedString(LocalizationKeys::LoadingCaption, static_cast<int>(language)));
        (language == SupportedLanguages::English ? loadingComponent.englishText : loadingComponent.russianText) =
            &caption;
    }
}

// The counter's icon, for the labels that show it inline.
std::shared_ptr<Engine::SpriteAsset> IconSprites() {
    auto icons = std::make_shared<Engine::SpriteAsset>();
    icons->name = "Icons";
    icons->sprites.push_back(std::make_shared<Engine::Sprite>(Engine::Sprite{AdIconSprite, {64, 64}}));
    return icons;
}

// The interface's canvas, laid out for the reference size, with the loading screen's in front of it.
GameObject& BuildCanvas(Engine::Scene& scene, Ui& ui) {
    auto looks = std::make_shared<Engine::SpriteLookTable>();
    looks->Set(AdIconSprite, Engine::SpriteLook::Glyph("\u25B6"));
    AddPanelLooks(*looks);
    GameObject& canvasObject = scene.CreateObject(StartSceneNames::Canvas);
    canvasObject.AddComponent<Engine::RectTransform>();
    auto& canvas = canvasObject.AddComponent<Engine::Canvas>();
    canvas.spriteLooks = looks;
    canvas.SetReferenceResolution({CanvasWidth, CanvasHeight});
    AddLoadingScreen(ui, scene.GetRuntime().GetResources());
    return canvasObject;
}

void BuildCounter(Ui& ui, GameObject& canvasObject, std::shared_ptr<const Engine::SpriteAsset> icons) {
    GameObject& counterObject = ui.Rect(canvasObject, StartSceneNames::Counter, {0, -330}, {700, 120});
    auto& counterLabel = counterObject.AddComponent<Engine::TextLabel>();
    counterLabel.SetFontSize(100);
    Ui::Style(counterLabel, AccentColor, SceneTextEffects());
    counterLabel.SetRaycastTarget(false);
    counterLabel.SetSpriteAsset(std::move(icons));
    counterObject.AddComponent<Components::AdsCounterComponent>();
    counterObject.AddComponent<Engine::RollingNumber>();
    OpensWithButton(counterObject);
    PinToTheButton(counterObject); // on its face
}

// The bars sit on the safe area's edges, the bottom one above an ad banner.
GameObject& BuildSafeArea(Ui& ui, GameObject& canvasObject) {
    GameObject& safeArea = ui.Rect(canvasObject, StartSceneNames::SafeArea, {0, 0}, {0, 0});
    canvasObject.GetComponent<Engine::Canvas>()->SetSafeArea(safeArea.GetComponent<Engine::RectTransform>());
    return safeArea;
}

// Each bar is a floating plate inside its rectangle, a margin from the screen's edges, and waits out
// of sight beyond its edge, faded out, until the interface opens.
// A bar's content: across the screen's width when upright, the right-hand column on a wide screen
// (TurnsIntoTheColumn, once it is filled).
GameObject& BarContent(Ui& ui, GameObject& bar, const std::string& name, float height) {
    return ui.Rect(bar, name, {0, 0}, {CanvasWidth, height});
}

// A bar's plate spans its content's width, a margin in from each side.
GameObject& BarPlate(Ui& ui, GameObject& content, const std::string& name, float y, float height) {
    GameObject& plate = ui.Panel(content, name, {0, y}, {CanvasWidth - 2 * Margin, height}, BarColor, false, BarSprite);
    auto* rect = plate.GetComponent<Engine::RectTransform>();
    rect->anchorMin.x = 0;
    rect->anchorMax.x = 1;
    rect->sizeDelta.x = -2 * Margin;
    rect->SetAnchoredPosition({0, y});
    return plate;
}

// A bar runs along its edge of the safe area, the whole width: its content places itself in it.
GameObject& Bar(Ui& ui, GameObject& safeArea, const std::string& name, float edge, float height) {
    GameObject& bar = ui.Rect(safeArea, name, {0, 0}, {0, height});
    auto* rect = bar.GetComponent<Engine::RectTransform>();
    rect->anchorMin = {0, edge};
    rect->anchorMax = {1, edge};
    rect->SetAnchoredPosition({0, edge > 0 ? height / 2 : -height / 2});
    return bar;
}

void BuildTopBar(Ui& ui, GameObject& safeArea) {
    GameObject& top = Bar(ui, safeArea, "TopBar", 1, TopBarHeight);
    const float topPlateHeight = TopBarHeight - Margin - Margin / 2;
    GameObject& content = BarContent(ui, top, "TopContent", TopBarHeight);
    BarPlate(ui, content, "TopPlate", (TopBarHeight - topPlateHeight) / 2 - Margin, topPlateHeight);
    top.AddComponent<Engine::CanvasGroup>().alpha = 0;
    top.AddComponent<Engine::Animator>(
        OpeningController("Shown", {{"RectTransform.anchoredPosition.y", TopBarHeight / 2, -TopBarHeight / 2},
                                    {"CanvasGroup.alpha", 0, 1}}));
    auto& topMenu = top.AddComponent<Components::TopMenu>();
    topMenu.adsCounterText = &Ui::Style(ui.Text(content, "TopCounter", {0, 30}, {LandscapeColumnWidth - 80, 100}, 76),
                                        AccentColor, PanelTextEffects());
    topMenu.adsCounterText->GetGameObject().AddComponent<Engine::RollingNumber>();
    topMenu.fromText = &ui.Localized(content, "PlayersLine", {0, -52}, {LandscapeColumnWidth - 80, 70}, 40,
                                     LocalizationKeys::FromFormat);
    Ui::Style(*topMenu.fromText->GetGameObject().GetComponent<Engine::TextLabel>(), MutedTextColor, {}, "Default");
    TurnsIntoTheColumn(content);
}

void BuildBottomBar(Ui& ui, GameObject& safeArea) {
    GameObject& bottom = Bar(ui, safeArea, "BottomBar", 0, BottomBarHeight);
    const float bottomPlateHeight = BottomBarHeight - Margin;
    GameObject& content = BarContent(ui, bottom, "BottomContent", BottomBarHeight);
    BarPlate(ui, content, "BottomPlate", 0, bottomPlateHeight);
    bottom.AddComponent<Engine::CanvasGroup>().alpha = 0;
    bottom.AddComponent<Engine::Animator>(
        OpeningController("Shown", {{"RectTransform.anchoredPosition.y", -BottomBarHeight / 2, BottomBarHeight / 2},
                                    {"CanvasGroup.alpha", 0, 1}}));
    bottom.AddComponent<Components::BottomButtons>();
    // At the plate's right-hand end, however wide the plate is.
    auto& optionsButton = ui.Button<Components::OptionsButton>(content, StartSceneNames::OptionsButton,
                                                               {CanvasWidth / 2 - 2 * Margin - GearSize / 2, 0},
                                                               {GearSize, GearSize}, ButtonColor, {});
    Ui::Anchor(optionsButton.GetGameObject(), {1, 0.5f}, {-2 * Margin - GearSize / 2, 0});
    Ui::Style(ui.Text(optionsButton.GetGameObject(), "Gear", {0, 0}, {GearSize, GearSize}, GearSize * 0.6f, "⚙"),
              TextColor, PanelTextEffects(), "Default");
    TurnsIntoTheColumn(content);
}

// Just under the button, drawn over the bottom bar: with a banner up the bar rises close to it.
void BuildWatchCaption(Ui& ui, GameObject& canvasObject) {
    // Hung from its top edge under the button: where the interface is larger against the scene
    // (a wide screen) the caption grows downwards, clear of the button.
    auto& watchCaption = ui.Localized(canvasObject, "WatchCaption", {0, -572}, {900, 80}, 58, LocalizationKeys::Watch);
    Ui::Style(*watchCaption.GetGameObject().GetComponent<Engine::TextLabel>(), TextColor, SceneTextEffects());
    watchCaption.GetGameObject().GetComponent<Engine::RectTransform>()->pivot = {0.5f, 1};
    OpensWithButton(watchCaption.GetGameObject());
    PinToTheButton(watchCaption.GetGameObject());
}

// The wipe between the splash and the game, driven by its material's shift.
Components::TransitionScreenComponent& BuildTransition(Ui& ui, GameObject& canvasObject) {
    GameObject& transitionObject =
        Ui::Fill(ui.Rect(canvasObject, "TransitionScreen", {0, 0}, {CanvasWidth, CanvasHeight}));
    auto& transitionImage = transitionObject.AddComponent<Engine::Image>();
    transitionImage.SetColor(SkyInk);
    auto transitionMaterial = MakeMaterial("Transition", SkyInk);
    transitionMaterial->SetFloat(Components::TransitionScreenComponent::ShiftProperty, 0);
    transitionImage.SetMaterial(transitionMaterial);
    transitionImage.SetWipe({std::string(Components::TransitionScreenComponent::ShiftProperty),
                             Components::TransitionScreenComponent::ShownShift});
    return transitionObject.AddComponent<Components::TransitionScreenComponent>();
}

SplashScreenComponent& BuildSplash(Ui& ui, GameObject& canvasObject) {
    GameObject& splash = Ui::Fill(ui.Panel(canvasObject, "Splash", {0, 0}, {CanvasWidth, CanvasHeight}, SkyInk));
    splash.AddComponent<BlockingInputComponent>();
    // On its own opaque cover: a shadow is enough, and the first frame bakes no outline.
    Ui::Style(ui.Text(splash, "Title", {0, 120}, {1000, 160}, 110, "Brevantolmirade"), AccentColor, PanelTextEffects());
    Ui::Style(ui.Text(splash, "Subtitle", {0, -40}, {1000, 100}, 48, "▶ ▶ ▶"), MutedTextColor, {}, "Default");
    return splash.AddComponent<SplashScreenComponent>();
}

// The resource holder: the pillars, the avatar's template, the windows and the music.
Contexts::ResourceContext& BuildResourceContext(Engine::Scene& scene, Ui& ui, Components::PillarsContainer& pillars,
                                                GameObject& modalsParent) {
    GameObject& resources = scene.CreateObject("ResourceContext");
    auto& context = resources.AddComponent<Contexts::ResourceContext>();
    context.RoomSubContext.PillarsContainer = &pillars;
    context.RoomSubContext.PlayerPf = &BuildAvatarTemplate(context);
    BuildWindows(ui, context, modalsParent);
    for (const MusicTrack& track : MusicTracks)
        context.Audio.push_back(std::make_shared<Engine::AudioClip>(track.name, track.seconds));
    for (const EffectClip& clip : EffectClips)
        context.SoundEffects.push_back(
            {clip.effect, std::make_shared<Engine::AudioClip>(clip.name, clip.seconds), clip.vibrateMilliseconds});
    return context;
}

// The host comes last, so every other object of the scene is created when it starts the services.
void BuildHost(Engine::Scene& scene, SplashScreenComponent& splash, Contexts::ResourceContext& context,
               const StartSceneOptions& options) {
    GameObject& host = scene.CreateObject(StartSceneNames::Host);
    auto& music = host.AddComponent<Engine::AudioSource>();
    music.SetVolume(1.0f);
    // After the music, which stays the host's first source. Three effects at once are plenty: a
    // tap, a window and a reward.
    std::vector<Engine::AudioSource*> effectVoices;
    for (int i = 0; i < 3; ++i) effectVoices.push_back(&host.AddComponent<Engine::AudioSource>());
    auto& ads = host.AddComponent<IronSources::IronSourceManager>(AdSettings());
    auto& startup = host.AddComponent<Components::StartupManagerComponent>();
    startup.audioPlayer = &music;
    startup.effectVoices = effectVoices;
    startup.splashScreenComponent = &splash;
    startup.ironSourceManager = &ads;
    startup.gameServices = options.gameServices;
    startup.resourceContext = &context;
    startup.saveFileName = options.saveFileName;
}

} // namespace

void BuildStartScene(Engine::Scene& scene, const StartSceneOptions& options) {
    Engine::LayerMask::SetLayerName(8, std::string(Components::WatchButton::ButtonsLayer));
    BuildCamera(scene);
    BuildGround(scene);
    BuildPillarTuning(scene);
    auto& pillars = BuildPillars(scene);
    BuildLoadingCaption(scene);

    // The interface: on its canvas, what is built later draws over what came before.
    auto icons = IconSprites();
    Ui ui(icons);
    GameObject& canvas = BuildCanvas(scene, ui);
    BuildCounter(ui, canvas, icons);
    GameObject& safeArea = BuildSafeArea(ui, canvas);
    BuildTopBar(ui, safeArea);
    BuildBottomBar(ui, safeArea);
    BuildWatchCaption(ui, canvas);
    auto& transition = BuildTransition(ui, canvas);
    auto& splash = BuildSplash(ui, canvas);
    // Windows draw over everything, the splash included: the sign-in window shows while it is up.
    GameObject& modalsParent = Ui::Fill(ui.Rect(canvas, StartSceneNames::Modals, {0, 0}, {CanvasWidth, CanvasHeight}));

    BuildWatchButton(scene, transition);
    auto& context = BuildResourceContext(scene, ui, pillars, modalsParent);
    BuildHost(scene, splash, context, options);
}

} // namespace App
