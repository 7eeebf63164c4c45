#pragma once

#include "engine/core/Locale.h"

namespace App {

// The house-ad stand-in's own words, in the device's language as a real ad's screen has them
// (English and Russian; any other language reads English).
struct HouseAdTexts {
    const char* tagline;
    const char* rewardCountdown; // one %d: whole seconds left
    const char* adCountdown;     // one %d
    const char* banner;

    static const HouseAdTexts& For(int systemLanguage) {
        static constexpr HouseAdTexts English{"Watch. Climb. Cheer.", "Reward in %d s", "Ad · %d s",
                                              "House ad · Brevantolmirade — climb the board!"};
        static constexpr HouseAdTexts Russian{"Смотри. Поднимайся. Радуйся.", "Награда через %d с", "Реклама · %d с",
                                              "Своя реклама · Brevantolmirade — поднимись выше всех!"};
        return systemLanguage == Engine::RussianLanguage ? Russian : English;
    }
};

} // namespace App
