/*
 * Names localization keys as constants; a lookup matches them exactly and throws when the table of
 * the requested language lacks one.
 */
#pragma once

#include <string_view>

namespace Assets::Common::Scripts::Constants {

struct CommonLocalizationKeys {
    static constexpr std::string_view Error = "Common.Error";
    static constexpr std::string_view PleaseAuthorizeMessage = "Common.PleaseAuthorizeMessage";
    static constexpr std::string_view PleaseCheckInternetMessage = "Common.PleaseCheckInternetMessage";
};

} // namespace Assets::Common::Scripts::Constants
