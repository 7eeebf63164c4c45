/*
 * Checks that a locale maps to 30 when its language part is exactly ru, in either case and with
 * any region tried, and otherwise to 10.
 */
#include "engine/core/Locale.h"

#include <gtest/gtest.h>

namespace {

TEST(Locale, DeviceLanguageFromTheLocale) {
    struct Case {
        const char* locale;
        int language;
    } cases[] = {{"ru", 30},  {"ru_RU", 30}, {"RU-ru", 30}, {"ru_UA.UTF-8", 30},
                 {"en", 10},  {"en_GB", 10}, {"en-US", 10}, {"de", 10},
                 {"rus", 10}, {"", 10},      {"r", 10}};
    for (const Case& c : cases) EXPECT_EQ(Engine::LanguageFromLocale(c.locale), c.language) << c.locale;
}

} // namespace
