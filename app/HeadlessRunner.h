#pragma once

#include "app/CommandLine.h"
#include "app/HeadlessScenario.h"

namespace App {

// Runs the real game on the null platform with a fixed clock, as the scenario scripts it, and
// writes the trace when one is asked for. Returns the process exit code.
int RunHeadless(const CommandLine& commandLine, const HeadlessScenario& scenario);

} // namespace App
