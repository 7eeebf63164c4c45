/*
 * Gives the button a press action that asks for the settings window through the hub. The action
 * keeps a reference to the hub, which has to outlive it.
 */
#include "game/components/OptionsButton.h"

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "game/messages/ShowModalMessage.h"

namespace Assets::Scripts::Components {

Engine::Routine OptionsButton::Initialize() {
    auto& hub = Common::Scripts::Systems::DiContainer::Resolve<Common::Scripts::Messaging::MessagingHub>();
    PressButton::Initialize(
        [&hub](Engine::Vector2) { hub.Send(Models::Messages::ShowModalMessage(Constants::ModalTypes::Settings)); });
    co_await Engine::NextFrame{};
}

} // namespace Assets::Scripts::Components
