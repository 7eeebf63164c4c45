#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace HeadlessTests {

// A valid scenario for the headless runner, made from a seed: the same seed gives the same
// scenario on every platform (the numbers are drawn from std::mt19937_64 without the standard
// distributions, whose results differ between libraries). It mixes sign-in failures, slow and
// failing cloud saves, other players, unavailable or withheld videos, and input at any frame:
// taps on every named control, raw touches, the back key, scene reloads and the app going away.
nlohmann::json RandomScenario(std::uint64_t seed);

} // namespace HeadlessTests
