#pragma once

#include "engine/core/Platform.h"

#include <filesystem>

namespace Engine {

// Device facts of the current runtime's platform.
class Application {
public:
    static constexpr int NeverSleep = -1;

    static std::filesystem::path PersistentDataPath();
    static int SystemLanguage();
    static void SetSleepTimeout(int timeout);
    static int ScreenWidth();
    static int ScreenHeight();
    // Whether the application is away now (minimised, hidden, in the background); false without a
    // runtime. What is created while away starts from it.
    static bool IsPaused();
    // Screen pixels along the bottom edge that something other than the scene draws over: the
    // platform's own strip (a phone's gesture bar) or what an overlay reserved (an ad banner),
    // whichever reaches higher; both are measured from the screen's bottom edge. A canvas keeps
    // its safe area above it.
    static float ReservedBottomInset();
    // The platform's safe-area insets, the bottom one as ReservedBottomInset: what a canvas keeps
    // its safe area inside.
    static ScreenInsets ReservedInsets();
    // Screen pixels per point (Platform.h); 1 without a runtime.
    static float PixelsPerPoint();
    // Reports what an overlay drawn over the scene covers along the bottom edge now; 0: nothing.
    static void ReserveBottomInset(float pixels);
};

} // namespace Engine
