#pragma once

#include "game/messages/ModalMessage.h"

#include <functional>
#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Opens the window of this kind and hands it the action to run on success (may be empty).
class ShowModalMessage : public ModalMessage<ShowModalMessage> {
public:
    static constexpr std::string_view ClassName = "ShowModalMessage";
    using ModalMessage::ModalMessage;

    std::function<void()> SuccessAction;
};

} // namespace Assets::Scripts::Models::Messages
