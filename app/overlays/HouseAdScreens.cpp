/*
 * Draws the house ad's banner strip and full-screen video over the game and, while a session is
 * open, keeps the frame's input from the game. The ad's state is read from the shared SDK object
 * in each call, so nothing here has to be kept in step with it. Filter and DrawVideo both take the
 * close button from CloseButtonAt, which keeps the touch area where the button is drawn.
 */
#include "app/overlays/HouseAdScreens.h"

#include "app/HouseAdTexts.h"
#include "engine/core/Application.h"
#include "engine/core/Runtime.h"
#include "sdk/ads/HouseAdsSdk.h"

#include <cmath>
#include <cstdio>

namespace App {

namespace {

constexpr const char* VideoTitle = "Brevantolmirade";

constexpr Engine::Color Backdrop{0.06f, 0.05f, 0.12f, 1};
constexpr Engine::Color Accent{1.0f, 0.72f, 0.2f, 1};

struct FittedText {
    float pixelSize;
    float wrapWidth; // 0: one line
};

// The largest size up to `maxSize` at which the text fits `width` × `height`: one line if it can,
// else two, else one line shrunk.
FittedText FitText(Engine::UiPainter& p, std::string_view text, float width, float height, float maxSize) {
    Engine::Vector2 line = p.MeasureText(text, maxSize);
    if (line.x <= width) return {maxSize, 0};
    Engine::Vector2 wrapped = p.MeasureText(text, maxSize, "Default", width);
    if (wrapped.x <= width && wrapped.y <= height) return {maxSize, width};
    return {line.x > 0 ? maxSize * width / line.x : maxSize, 0};
}

} // namespace

HouseAdScreens::HouseAdScreens(std::shared_ptr<Sdk::Ads::HouseAdsSdk> houseAds) : sdk(std::move(houseAds)) {}

HouseAdScreens::CloseButton HouseAdScreens::CloseButtonAt(int screenWidth, int screenHeight) {
    const bool running = Engine::Runtime::TryCurrent() != nullptr;
    const float perPoint = Engine::Application::PixelsPerPoint();
    const Engine::ScreenInsets insets = running ? Engine::Application::ReservedInsets() : Engine::ScreenInsets{};
    // With 2 pixels per point and no insets, size is 112 and margin 32, so on a 1000 × 2000 screen
    // the centre is (912, 1912).
    const float size = CloseButtonPoints * perPoint, margin = MarginPoints * perPoint;
    return {{static_cast<float>(screenWidth) - insets.right - margin - size * 0.5f,
             static_cast<float>(screenHeight) - insets.top - margin - size * 0.5f, 0},
            size};
}

bool HouseAdScreens::VideoShown() const { return sdk && sdk->Session().has_value(); }

void HouseAdScreens::Filter(Engine::Input& input, int screenWidth, int screenHeight) {
    if (!sdk || !sdk->Session()) return;
    // Key and touches must be read before BeginFrame below drops them.
    bool close = input.GetKeyDown(Engine::Input::BackKeyCode);
    const CloseButton button = CloseButtonAt(screenWidth, screenHeight);
    const Engine::Vector3 c = button.centre;
    // A touch counts in its Began phase alone, so a finger already down when the ad appears, or
    // one sliding onto the button, does not close it. The area is the full square around the
    // circle.
    for (const Engine::Touch& t : input.Touches())
        if (t.phase == Engine::TouchPhase::Began && std::fabs(t.position.x - c.x) <= button.size * 0.5f &&
            std::fabs(t.position.y - c.y) <= button.size * 0.5f)
            close = true;
    // The game sees nothing of this frame's input while the ad is in front.
    input.BeginFrame();
    // Even the closing frame's input is dropped, so that tap cannot also press a game control
    // beneath the button.
    if (close) sdk->CloseSession();
}

void HouseAdScreens::Draw(Engine::UiPainter& painter) {
    if (!sdk) return;
    DrawBanner(painter);
    // Drawn after the banner, so the video's opaque backdrop covers it.
    if (sdk->Session()) DrawVideo(painter);
}

void HouseAdScreens::DrawVideo(Engine::UiPainter& p) {
    // Callers must have checked that a session exists, as Draw does.
    const Sdk::Ads::AdSession session = *sdk->Session();
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    const double elapsed = session.DurationSeconds - session.RemainingSeconds;
    p.Rect(0, 0, w, h, Backdrop);

    // The "video": pillars of light rising in turn behind the title, moving with the ad's clock.
    const int bars = 7;
    for (int i = 0; i < bars; ++i) {
        float phase = static_cast<float>(elapsed) * 2.2f + static_cast<float>(i) * 0.7f;
        // The sine is mapped to 0..1, so a pillar is 12% to 22% of the screen height.
        float height = h * (0.12f + 0.1f * (0.5f + 0.5f * std::sin(phase)));
        // Centres run evenly from 10% to 90% of the width; half a pillar's width, 0.045, is taken
        // off to get the left edge.
        float x = w * (0.1f + 0.8f * static_cast<float>(i) / (bars - 1)) - w * 0.045f;
        Engine::Color c = Engine::Color::Lerp(Engine::Color{0.35f, 0.45f, 1, 1}, Engine::Color{1, 0.45f, 0.7f, 1},
                                              static_cast<float>(i) / (bars - 1));
        p.Rect(x, h * 0.28f, w * 0.09f, height, c, w * 0.02f);
    }
    float bounce = 10 * std::sin(static_cast<float>(elapsed) * 5);
    p.TextAt(VideoTitle, w * 0.5f, h * 0.66f + bounce, w * 0.1f, Engine::Color::White(), "Bold");
    const HouseAdTexts& texts = HouseAdTexts::For(Engine::Application::SystemLanguage());
    p.TextAt(texts.tagline, w * 0.5f, h * 0.58f, w * 0.055f, Accent);

    // Progress, countdown and the close button.
    float progress = session.DurationSeconds > 0 ? static_cast<float>(elapsed / session.DurationSeconds) : 1.0f;
    p.Rect(w * 0.1f, h * 0.2f, w * 0.8f, 14, Engine::Color{1, 1, 1, 0.2f}, 7);
    // Never narrower than its height of 14, so the rounded ends keep their shape at the start.
    p.Rect(w * 0.1f, h * 0.2f, std::max(14.0f, w * 0.8f * progress), 14, Accent, 7);
    char line[96];
    // Rounded up: 4.2 s left reads 5, and 0 appears once no time remains.
    int seconds = static_cast<int>(std::ceil(session.RemainingSeconds));
    std::snprintf(line, sizeof line,
                  session.Kind == Sdk::Ads::AdKind::RewardedVideo ? texts.rewardCountdown : texts.adCountdown, seconds);
    p.TextAt(line, w * 0.5f, h * 0.2f - 36, w * 0.05f, Engine::Color::White());

    const CloseButton button = CloseButtonAt(p.Width(), p.Height());
    const Engine::Vector3 c = button.centre;
    p.Ellipse(c.x - button.size * 0.5f, c.y - button.size * 0.5f, button.size, button.size,
              Engine::Color{1, 1, 1, 0.22f});
    p.TextAt("\u2715", c.x, c.y, button.size * 0.5f, Engine::Color::White());
}

void HouseAdScreens::DrawBanner(Engine::UiPainter& p) {
    const Sdk::Ads::BannerView banner = sdk->Banner();
    if (!banner.Loaded || !banner.Displayed) return;
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    const float height = banner.HeightOn(p.Width(), p.Height());
    // y is the strip's lower edge, counted from the bottom of the screen.
    const float y = banner.Position == Sdk::Ads::BannerPosition::Top ? h - height : 0;
    p.Rect(0, y, w, height, Engine::Color{0.98f, 0.96f, 0.9f, 1});
    // The accent line lies on the edge facing the game: the lower one for a top banner, the upper
    // one otherwise.
    p.Rect(0, banner.Position == Sdk::Ads::BannerPosition::Top ? y : y + height - 3, w, 3, Accent);
    const float icon = height * 0.6f, margin = height * 0.2f;
    p.Rect(margin, y + height * 0.2f, icon, icon, Engine::Color{0.35f, 0.45f, 1, 1}, height * 0.12f);
    // The text takes the strip right of the icon, shrunk when the screen is too narrow for it.
    const float left = margin * 2 + icon, right = w - margin;
    const char* text = HouseAdTexts::For(Engine::Application::SystemLanguage()).banner;
    const FittedText fit = FitText(p, text, right - left, height * 0.8f, height * 0.3f);
    p.TextAt(text, (left + right) * 0.5f, y + height * 0.5f, fit.pixelSize, Engine::Color{0.15f, 0.13f, 0.25f, 1},
             "Default", fit.wrapWidth);
}

} // namespace App
