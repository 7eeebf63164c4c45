#pragma once

#include <string_view>

namespace Assets::Scripts::Constants {

// Keys of the game's own labels; the shared ones are in CommonLocalizationKeys.
struct LocalizationKeys {
    // One argument: the number of players on the leaderboard.
    static constexpr std::string_view FromFormat = "Top.FromFormat";

    static constexpr std::string_view Ok = "Common.Ok";
    static constexpr std::string_view Close = "Common.Close";
    static constexpr std::string_view LoadingCaption = "Loading.Caption";
    static constexpr std::string_view AuthorizationTitle = "Authorization.Title";
    static constexpr std::string_view AuthorizationRetry = "Authorization.Retry";
    static constexpr std::string_view SettingsTitle = "Settings.Title";
    static constexpr std::string_view SettingsSound = "Settings.Sound";
    static constexpr std::string_view SettingsSoundOn = "Settings.SoundOn";
    static constexpr std::string_view SettingsSoundOff = "Settings.SoundOff";
    static constexpr std::string_view SettingsLanguage = "Settings.Language";
    static constexpr std::string_view SettingsCurrentLanguage = "Settings.CurrentLanguage";
    static constexpr std::string_view Watch = "Main.Watch";

    // The web page's own notices, shown beside the game or before it (the page's script reads the
    // "Page." texts from the tables when the page is built).
    static constexpr std::string_view PageOpenElsewhere = "Page.OpenElsewhere";
    static constexpr std::string_view PagePlayHere = "Page.PlayHere";
    static constexpr std::string_view PageCannotSave = "Page.CannotSave";
    static constexpr std::string_view PageNoWebGl = "Page.NoWebGl";
    static constexpr std::string_view PageLoadFailed = "Page.LoadFailed";
    static constexpr std::string_view PageReload = "Page.Reload";
};

} // namespace Assets::Scripts::Constants
