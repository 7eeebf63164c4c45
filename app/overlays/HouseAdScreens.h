#pragma once

#include "engine/backend/gles/UiPainter.h"
#include "engine/input/Input.h"

#include <memory>

namespace Sdk::Ads {
class HouseAdsSdk;
}

namespace App {

// The house-ad stand-in's own screens in the window: while an ad session runs, a full-screen
// "video" with a countdown and a close button that takes every touch and the back key, as a real
// ad's screen would; the banner strip at the bottom once it is displayed and loaded.
class HouseAdScreens : public Engine::IOverlay {
public:
    static constexpr float CloseButtonSize = 72;
    static constexpr float Margin = 24;

    explicit HouseAdScreens(std::shared_ptr<Sdk::Ads::HouseAdsSdk> sdk);

    void Draw(Engine::UiPainter& painter) override;
    // Takes this frame's touches and back key while a video is up; a touch that begins on the
    // close button, or the back key, closes it (a video closed early grants nothing).
    void Filter(Engine::Input& input, int screenWidth, int screenHeight);

    // The close button's centre in screen pixels, bottom-left origin.
    static Engine::Vector3 CloseButtonCentre(int screenWidth, int screenHeight);

private:
    void DrawVideo(Engine::UiPainter& painter);
    void DrawBanner(Engine::UiPainter& painter);

    std::shared_ptr<Sdk::Ads::HouseAdsSdk> sdk;
};

} // namespace App
