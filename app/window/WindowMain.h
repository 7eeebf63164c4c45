#pragma once

#include "app/CommandLine.h"
#include "app/HeadlessScenario.h"

namespace App {

// Plays the game in a desktop window on the SDL backend. With --screenshot FILE it renders
// --frames N frames (600 by default) on a fixed clock and writes the last one as PNG; with a
// scenario it plays the scenario's events, SDK answers and clock, as the headless runner does.
// Returns the process exit code; without a display it says so and returns 3.
int RunWindow(const CommandLine& commandLine, const HeadlessScenario& scenario);

} // namespace App
