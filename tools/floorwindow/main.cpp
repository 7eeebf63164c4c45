// The least a start-up to the first presented frame can cost here: SDL's video system, a window of
// the game's size and flags, an OpenGL ES 3.0 context like the game's, one clear, glFinish and a
// present. It prints the wall-clock time of that present in the game's own stats line, so
// scripts/startup-bench.sh reads both programs the same way.

#include <SDL.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cstdio>

int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "floorwindow: %s\n", SDL_GetError());
        return 3;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("floorwindow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        std::fprintf(stderr, "floorwindow: %s\n", SDL_GetError());
        SDL_Quit();
        return 3;
    }
    SDL_GL_SetSwapInterval(0);
    const auto started = std::chrono::steady_clock::now();
    glClearColor(0.66f, 0.68f, 0.88f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    SDL_GL_SwapWindow(window);
    const auto presented = std::chrono::system_clock::now();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long long presentedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(presented.time_since_epoch()).count();
    std::fprintf(stderr, "stats: frames=1 seconds=%.3f fps=%.1f first_present_unix_ns=%lld\n", seconds,
                 seconds > 0 ? 1.0 / seconds : 0.0, presentedNs);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
