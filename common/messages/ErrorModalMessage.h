#pragma once

#include "common/core/IHubMessage.h"

#include <string>
#include <string_view>

namespace Assets::Common::Scripts::Messaging {

// Opens the error text window with these localization keys.
class ErrorModalMessage : public HubMessage<ErrorModalMessage> {
public:
    static constexpr std::string_view ClassName = "ErrorModalMessage";

    std::string HeaderKey;
    std::string MessageKey;
};

} // namespace Assets::Common::Scripts::Messaging
