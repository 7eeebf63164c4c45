#pragma once

#include "common/core/IHubMessage.h"
#include "game/constants/ModalTypes.h"

#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Closes the open window of this kind, if any.
class CloseModalMessage : public Common::Scripts::Messaging::HubMessage<CloseModalMessage> {
public:
    static constexpr std::string_view ClassName = "CloseModalMessage";

    explicit CloseModalMessage(Constants::ModalTypes type) : type(type) {}
    Constants::ModalTypes Type() const { return type; }

private:
    Constants::ModalTypes type;
};

} // namespace Assets::Scripts::Models::Messages
