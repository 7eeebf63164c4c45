#pragma once

// Headless platform for tests, automation and servers.
// Implemented: fixed-step clock (game and real time advance by the same fixed delta), scripted
// input (a callback per frame), pause and resume as the script sets them, data folder, device
// language, screen size and a bottom safe-area inset, sleep setting.
// Missing: nothing is shown or heard.

#include "engine/core/Platform.h"

#include <cstdint>
#include <functional>

namespace Engine {

class NullPlatform : public IPlatform {
public:
    using InputScript = std::function<void(std::uint64_t frame, Input& input)>;

    explicit NullPlatform(float fixedDeltaTime = 1.0f / 60.0f, std::filesystem::path dataPath = {},
                          int systemLanguage = 10);

    void PollInput(Input& input) override;
    ClockAdvance AdvanceClock() override;
    std::filesystem::path PersistentDataPath() const override { return dataPath; }
    int SystemLanguage() const override { return language; }
    void SetSleepTimeout(int timeout) override { sleepTimeout = timeout; }
    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }
    bool ApplicationPaused() const override { return paused; }
    ScreenInsets SafeAreaInsets() const override { return insets; }
    float PixelsPerPoint() const override { return pixelsPerPoint; }

    void SetInputScript(InputScript script) { inputScript = std::move(script); }
    void SetDeltaTime(float value) { deltaTime = value; }
    void SetScreenSize(int w, int h) {
        width = w;
        height = h;
    }
    void SetSafeAreaBottomInset(float pixels) { insets.bottom = pixels; }
    void SetSafeAreaInsets(ScreenInsets value) { insets = value; }
    void SetPixelsPerPoint(float value) { pixelsPerPoint = value; }
    void SetDataPath(std::filesystem::path path) { dataPath = std::move(path); }
    void SetSystemLanguage(int value) { language = value; }
    void SetApplicationPaused(bool value) { paused = value; }
    int SleepTimeout() const { return sleepTimeout; }

private:
    float deltaTime;
    std::filesystem::path dataPath;
    int language;
    int width = 1080;
    int height = 1920;
    int sleepTimeout = 0;
    ScreenInsets insets;
    float pixelsPerPoint = 1;
    bool paused = false;
    std::uint64_t frame = 0;
    double realTime = 0;
    InputScript inputScript;
};

} // namespace Engine
