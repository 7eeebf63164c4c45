/*
 * Checks the house ad's wording in English and Russian: which object a language id gets, that both
 * countdowns are fit to be format strings, and that each language's texts are in its own script.
 * Two small helpers scan the raw bytes for the last two checks.
 */
#include "app/HouseAdTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using App::HouseAdTexts;

bool HasCyrillic(const std::string& text) {
    // Cyrillic letters are U+0400 … U+04FF: lead bytes 0xD0 … 0xD3 in UTF-8.
    for (unsigned char c : text)
        if (c >= 0xD0 && c <= 0xD3) return true;
    return false;
}

// Exactly one conversion, %d, so the countdown's snprintf reads one int and nothing else.
bool OneSecondsConversion(const std::string& format) {
    const auto first = format.find('%');
    // "%5d" and a literal "%%" are refused as well.
    return first != std::string::npos && format.compare(first, 2, "%d") == 0 &&
           format.find('%', first + 1) == std::string::npos;
}

TEST(HouseAdTexts, TheStandInSpeaksTheDevicesLanguageEnglishForAnyOther) {
    const HouseAdTexts& english = HouseAdTexts::For(Engine::EnglishLanguage);
    const HouseAdTexts& russian = HouseAdTexts::For(Engine::RussianLanguage);
    // Addresses are compared, so an unknown id must get the English object itself.
    for (int other : {0, 42, -1}) EXPECT_EQ(&HouseAdTexts::For(other), &english) << other;
    for (const auto& texts : {english, russian}) {
        EXPECT_TRUE(OneSecondsConversion(texts.rewardCountdown)) << texts.rewardCountdown;
        EXPECT_TRUE(OneSecondsConversion(texts.adCountdown)) << texts.adCountdown;
    }
    for (const char* text : {russian.tagline, russian.rewardCountdown, russian.adCountdown, russian.banner})
        EXPECT_TRUE(HasCyrillic(text)) << text;
    for (const char* text : {english.tagline, english.rewardCountdown, english.adCountdown, english.banner})
        EXPECT_FALSE(HasCyrillic(text)) << text;
}

} // namespace
