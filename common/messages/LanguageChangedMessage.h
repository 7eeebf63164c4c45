#pragma once

#include "common/core/IHubMessage.h"

#include <string_view>

namespace Assets::Common::Scripts::Messaging {

// The interface language was switched; localized texts and images refresh.
class LanguageChangedMessage : public HubMessage<LanguageChangedMessage> {
public:
    static constexpr std::string_view ClassName = "LanguageChangedMessage";

    explicit LanguageChangedMessage(int language) : Language(language) {}

    // System-language number.
    int Language;
};

} // namespace Assets::Common::Scripts::Messaging
