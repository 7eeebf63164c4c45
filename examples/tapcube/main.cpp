// Tap Cube in a desktop window: tap (click) the button, close the window, start again and the
// count is still there. Usage: tapcube [DATA_DIR]   (default: ./tapcube-data)
#include "TapCubeScene.h"

#include "engine/backend/gles/GlesRenderer.h"
#include "engine/backend/sdl/SdlGlSurface.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/core/Runtime.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    try {
        Engine::SdlPlatform::Options options;
        options.title = "Tap Cube";
        options.dataPath = argc > 1 ? argv[1] : "tapcube-data";
        std::filesystem::create_directories(options.dataPath);
        Engine::SdlPlatform platform(options);
        Engine::SdlGlSurface surface(platform, true);
        Engine::GlesRenderer renderer(surface);
        Engine::Runtime runtime(platform, &renderer);
        runtime.RegisterScene(0, "TapCube", TapCube::BuildScene);
        runtime.LoadScene(0);
        while (!platform.QuitRequested()) runtime.Frame();
        runtime.DestroyAllObjects(); // the counter waits for its last save here
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tapcube: %s\n", e.what());
        return 1;
    }
    return 0;
}
