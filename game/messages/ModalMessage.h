#pragma once

#include "common/core/IHubMessage.h"
#include "game/constants/ModalTypes.h"

namespace Assets::Scripts::Models::Messages {

// A message about the window of one kind.
template <class Derived>
class ModalMessage : public Common::Scripts::Messaging::HubMessage<Derived> {
public:
    explicit ModalMessage(Constants::ModalTypes type) : type(type) {}
    Constants::ModalTypes Type() const { return type; }

private:
    Constants::ModalTypes type;
};

} // namespace Assets::Scripts::Models::Messages
