#pragma once

#include "common/core/IHubMessage.h"
#include "game/constants/ModalTypes.h"

#include <functional>
#include <string_view>

namespace Assets::Scripts::Models::Messages {

// Opens the window of this kind and hands it the action to run on success (may be empty).
class ShowModalMessage : public Common::Scripts::Messaging::HubMessage<ShowModalMessage> {
public:
    static constexpr std::string_view ClassName = "ShowModalMessage";

    explicit ShowModalMessage(Constants::ModalTypes type) : type(type) {}
    Constants::ModalTypes Type() const { return type; }

    std::function<void()> SuccessAction;

private:
    Constants::ModalTypes type;
};

} // namespace Assets::Scripts::Models::Messages
