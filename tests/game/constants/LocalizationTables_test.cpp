/*
 * Checks the localization tables in the assets folder against the keys declared in code. The
 * fixture points a resource loader at that folder, and the tests read the tables through
 * LocalizationManager, with language id 10 for English and 30 for Russian. One test compares key
 * sets and texts, the other formats the players line.
 */
#include "common/localization/CommonLocalizationKeys.h"
#include "common/localization/CompositeFormat.h"
#include "common/localization/LocalizationManager.h"
#include "engine/core/Resources.h"
#include "game/constants/LocalizationKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using Assets::Common::Scripts::Constants::CommonLocalizationKeys;
using Assets::Common::Scripts::Helpers::CompositeFormat;
using Assets::Common::Scripts::Helpers::FormatArgument;
using Assets::Common::Scripts::Managers::LocalizationManager;
using Assets::Scripts::Constants::LocalizationKeys;

// Climbs three levels from tests/game/constants and then goes into assets, so moving this file to
// another depth breaks the lookup. A relative __FILE__ is resolved against the working directory.
std::filesystem::path AssetRoot() {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "assets";
}

struct ShippedTables : ::testing::Test {
    // The root is set after both members are built, but before a test body looks up a text.
    ShippedTables() { resources.SetAssetRoot(AssetRoot()); }
    Engine::Resources resources;
    LocalizationManager manager{resources};
};

TEST_F(ShippedTables, BothLanguagesHaveTheSameKeysAndEveryKeyTheGameUses) {
    std::set<std::string> english, russian;
    for (auto& [key, text] : manager.GetDictionary(10)) {
        english.insert(key);
        EXPECT_FALSE(text.empty()) << key;
    }
    for (auto& [key, text] : manager.GetDictionary(30)) {
        russian.insert(key);
        EXPECT_FALSE(text.empty()) << key;
        // A Russian text equal to the English one counts as untranslated, even if the two words
        // happen to match.
        EXPECT_NE(text, manager.GetLocalizedString(key, 10)) << key << " is not translated";
    }
    EXPECT_EQ(english, russian);

    const std::vector<std::string_view> used{
        CommonLocalizationKeys::Error,
        CommonLocalizationKeys::PleaseAuthorizeMessage,
        CommonLocalizationKeys::PleaseCheckInternetMessage,
        LocalizationKeys::FromFormat,
        LocalizationKeys::Ok,
        LocalizationKeys::Close,
        LocalizationKeys::LoadingCaption,
        LocalizationKeys::AuthorizationTitle,
        LocalizationKeys::AuthorizationRetry,
        LocalizationKeys::SettingsTitle,
        LocalizationKeys::SettingsSound,
        LocalizationKeys::SettingsSoundOn,
        LocalizationKeys::SettingsSoundOff,
        LocalizationKeys::SettingsLanguage,
        LocalizationKeys::SettingsCurrentLanguage,
        LocalizationKeys::Watch,
        LocalizationKeys::PageOpenElsewhere,
        LocalizationKeys::PagePlayHere,
        LocalizationKeys::PageCannotSave,
        LocalizationKeys::PageNoWebGl,
        LocalizationKeys::PageLoadFailed,
        LocalizationKeys::PageReload,
    };
    for (std::string_view key : used) EXPECT_TRUE(english.contains(std::string(key))) << key;
    // With each used key found above, equal sizes leave no room for an extra key in the table. The
    // list must not repeat a key, since a duplicate would raise its size.
    EXPECT_EQ(used.size(), english.size()) << "a table key without a constant";
}

TEST_F(ShippedTables, PlayersLineTakesExactlyOneArgumentInEachLanguage) {
    const std::vector<FormatArgument> count{std::uint64_t{5321}};
    for (int language : {10, 30}) {
        const std::string& format = manager.GetLocalizedString(LocalizationKeys::FromFormat, language);
        EXPECT_NE(CompositeFormat::Format(format, count).find("5321"), std::string::npos);
        // The exception for an empty argument list shows that the text really refers to an
        // argument.
        EXPECT_THROW(CompositeFormat::Format(format, {}), std::out_of_range);
    }
    EXPECT_EQ(CompositeFormat::Format(manager.GetLocalizedString(LocalizationKeys::FromFormat, 10), count),
              "Players on the leaderboard: 5321");
}

} // namespace
