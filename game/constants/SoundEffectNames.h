#pragma once

#include <string_view>

namespace Assets::Scripts::Constants {

// The game's own sound effects, beside the common controls' (a tap, a window opening and closing).
struct SoundEffectNames {
    static constexpr std::string_view WatchPress = "WatchPress";
    static constexpr std::string_view Reward = "Reward";
    static constexpr std::string_view PlaceWon = "PlaceWon";
};

} // namespace Assets::Scripts::Constants
