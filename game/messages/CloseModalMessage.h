#pragma once

#include "game/messages/ModalMessage.h"

#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Closes the open window of this kind, if any.
class CloseModalMessage : public ModalMessage<CloseModalMessage> {
public:
    static constexpr std::string_view ClassName = "CloseModalMessage";
    using ModalMessage::ModalMessage;
};

} // namespace Assets::Scripts::Models::Messages
