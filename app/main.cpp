// The game executable: the desktop window when one is built in, else the headless runner; built as
// brevantolmirade-headless (BREVANTOLMIRADE_HEADLESS_ONLY), always the headless runner.

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "app/HeadlessScenario.h"
#ifdef BREVANTOLMIRADE_WINDOW
#include "app/window/WindowMain.h"
#endif

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    App::CommandLine commandLine;
    try {
        // Skips argv[0], so the parser sees the user's arguments alone. Bad arguments and a bad
        // scenario both end with exit code 2, before a window or session exists.
        commandLine = App::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const App::CommandLineError& e) {
        std::fprintf(stderr, "brevantolmirade: %s\n%s\n", e.what(), App::CommandLine::Usage());
        return 2;
    }
    if (commandLine.help) {
        std::puts(App::CommandLine::Usage());
        return 0;
    }

    // Stays at its defaults when no scenario is named, so both runners below get a valid object
    // either way.
    App::HeadlessScenario scenario;
    if (commandLine.scenario) {
        try {
            scenario = App::HeadlessScenario::Load(*commandLine.scenario);
        } catch (const App::ScenarioError& e) {
            std::fprintf(stderr, "brevantolmirade: invalid scenario %s: %s\n", commandLine.scenario->c_str(), e.what());
            return 2;
        }
    }
    // Comes after the load, so a frame count on the command line wins over the scenario's own.
    if (commandLine.frames) scenario.frames = commandLine.frames;

#ifndef BREVANTOLMIRADE_HEADLESS_ONLY
    // A build without the window prints its message and falls through to the headless run below,
    // with the same scenario.
    if (!commandLine.headless) {
#ifdef BREVANTOLMIRADE_WINDOW
        return App::RunWindow(commandLine, scenario);
#else
        std::fprintf(stderr, "brevantolmirade: this build has no window; running the game headless "
                             "(see --headless in docs/headless.md)\n");
#endif
    }
#endif
    return App::RunHeadless(commandLine, scenario);
}
