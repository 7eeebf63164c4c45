// The game executable. The playable scene is not built yet: for now it runs the headless frame loop
// of an empty start scene on the null platform and says so.

#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Runtime.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int Usage(const char* message) {
    std::fprintf(stderr, "brevantolmirade: %s\nusage: brevantolmirade [--frames N]\n", message);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long frames = 120;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || frames < 0) return Usage("--frames takes a non-negative whole number");
        } else {
            return Usage(("unknown argument '" + std::string(arg) + "'").c_str());
        }
    }

    Engine::NullPlatform platform;
    Engine::Runtime runtime(platform);
    runtime.RegisterScene(0, "Start", [](Engine::Scene& scene) { scene.CreateObject("Host"); });
    runtime.LoadScene(0);
    for (long i = 0; i < frames; ++i) runtime.Frame();

    std::printf("Brevantolmirade: ran %ld headless frames of the empty start scene (%.2f game seconds); "
                "the playable scene is not built yet.\n",
                frames, runtime.GetClock().gameTime);
    return 0;
}
