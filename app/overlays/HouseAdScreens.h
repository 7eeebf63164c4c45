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
    // The close button is sized in points, so a thumb finds it at any pixel density; it keeps a
    // margin from the corner inside the safe area.
    static constexpr float CloseButtonPoints = 56;
    static constexpr float MarginPoints = 16;

    // Where the close button is, in screen pixels with the origin at the bottom left.
    struct CloseButton {
        Engine::Vector3 centre;
        float size = 0;
    };

    explicit HouseAdScreens(std::shared_ptr<Sdk::Ads::HouseAdsSdk> sdk);

    void Draw(Engine::UiPainter& painter) override;
    // Takes this frame's touches and back key while a video is up; a touch that begins on the
    // close button, or the back key, closes it (a video closed early grants nothing).
    void Filter(Engine::Input& input, int screenWidth, int screenHeight);

    // The close button on a screen of this size with the current runtime's pixels per point and
    // safe-area insets (none without a runtime).
    static CloseButton CloseButtonAt(int screenWidth, int screenHeight);
    // Whether a video is up, its close button showing.
    bool VideoShown() const;

private:
    void DrawVideo(Engine::UiPainter& painter);
    void DrawBanner(Engine::UiPainter& painter);

    std::shared_ptr<Sdk::Ads::HouseAdsSdk> sdk;
};

} // namespace App
