/*
 * Checks how the localization manager turns a language number into a resource name, loads that
 * JSON table on first use and looks up keys in it. A table that loaded stays in memory, while a
 * load that failed leaves nothing behind and is tried again on the next call. Each test fills its
 * own Resources object, so no table carries over.
 */
#include "common/localization/LocalizationManager.h"
#include "common/localization/SupportedLanguages.h"
#include "engine/core/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

using Assets::Common::Scripts::Managers::LocalizationManager;
using Assets::Common::Scripts::Models::SupportedLanguages;

// Runs the call and returns the text of the standard exception it raises, so a test can compare
// the exact message. The fixed text at the end makes a call that raised nothing fail such a
// comparison.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(LocalizationManager, LanguageNumbersMatchThePlatformsAndNameTheirResources) {
    EXPECT_EQ(SupportedLanguages::English, 10);
    EXPECT_EQ(SupportedLanguages::Russian, 30);
    EXPECT_EQ(LocalizationManager::ResourceName(SupportedLanguages::English), "Localization\\English");
    EXPECT_EQ(LocalizationManager::ResourceName(SupportedLanguages::Russian), "Localization\\Russian");
}

TEST(LocalizationManager, LoadsATableOnceOnFirstUseAndKeepsIt) {
    Engine::Resources resources;
    resources.AddText("Localization\\Russian", R"({"Hello": "Привет"})");
    LocalizationManager manager(resources);

    EXPECT_EQ(manager.GetLocalizedString("Hello", SupportedLanguages::Russian), "Привет");
    // The text is replaced after the first lookup. The old greeting is still returned because the
    // table is not read a second time.
    resources.AddText("Localization\\Russian", R"({"Hello": "Здравствуйте"})");
    EXPECT_EQ(manager.GetLocalizedString("Hello", SupportedLanguages::Russian), "Привет");
    EXPECT_EQ(&manager.GetDictionary(30), &manager.GetDictionary(30));
}

TEST(LocalizationManager, MissingKeyRaisesWithoutFallingBackToAnotherLanguage) {
    Engine::Resources resources;
    resources.AddText("Localization\\English", R"({"Only.English": "Yes"})");
    resources.AddText("Localization\\Russian", R"({})");
    LocalizationManager manager(resources);

    EXPECT_EQ(MessageOf([&] { manager.GetLocalizedString("Only.English", 30); }), "Key 'Only.English' not found");
    EXPECT_THROW(manager.GetLocalizedString("Only.English", 30), std::out_of_range);
}

TEST(LocalizationManager, MissingResourceRaisesAndIsRetriedNextTime) {
    Engine::Resources resources;
    LocalizationManager manager(resources);

    EXPECT_EQ(MessageOf([&] { manager.GetDictionary(10); }),
              "Resource localization file 'Localization\\English' not found");
    // 15 is not a named language here, so the number itself takes the place of the name in the
    // path.
    EXPECT_EQ(MessageOf([&] { manager.GetDictionary(15); }), "Resource localization file 'Localization\\15' not found");
    // The earlier failure for language 10 was not remembered, so adding the resource is enough for
    // the same manager to succeed.
    resources.AddText("Localization\\English", R"({"A": "a"})");
    EXPECT_EQ(manager.GetLocalizedString("A", 10), "a");
}

TEST(LocalizationManager, MalformedTableRaisesTheReadersErrorAndIsNotCached) {
    struct Case {
        const char* text;
        bool parseError; // otherwise a type error
    };
    // The first two texts are not valid JSON. The last two parse, but one is an array instead of
    // an object and the other holds a number where a string is needed.
    const Case cases[] = {
        {R"({"A": "a",})", true},
        {"", true},
        {R"(["A", "a"])", false},
        {R"({"A": 1})", false},
    };
    for (const Case& c : cases) {
        Engine::Resources resources;
        resources.AddText("Localization\\English", c.text);
        LocalizationManager manager(resources);
        if (c.parseError) EXPECT_THROW(manager.GetDictionary(10), nlohmann::json::parse_error) << c.text;
        else EXPECT_THROW(manager.GetDictionary(10), nlohmann::json::type_error) << c.text;
        // The same manager is asked again after the text is corrected, which would fail if the
        // broken table had been kept.
        resources.AddText("Localization\\English", R"({"A": "a"})");
        EXPECT_EQ(manager.GetLocalizedString("A", 10), "a") << c.text;
    }
}

} // namespace
