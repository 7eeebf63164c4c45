#pragma once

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
};

} // namespace Engine
