#pragma once

#include "common/modals/BaseModalManager.h"
#include "game/GameDeclarations.h"
#include "game/components/modals/GlimmerackBaseModal.h"
#include "game/constants/ModalTypes.h"

#include <functional>

namespace Assets::Scripts::Managers {

// Opens and closes the game's windows on hub messages, at most one window of each kind.
class ModalManager : public Common::Scripts::Managers::BaseModalManager<Components::GlimmerackBaseModal> {
public:
    ModalManager(Contexts::ResourceContext& resourceContext,
                 Common::Scripts::Coroutines::CoroutineFactory& coroutineFactory,
                 Common::Scripts::Messaging::MessagingHub& messagingHub);

    // An open window of the template's kind is brought to the front and returned as it is.
    Components::GlimmerackBaseModal& Open(Components::GlimmerackBaseModal& prefab, Engine::Transform* overrdieParent,
                                          std::any argument) override;
    void Notify(const Common::Scripts::Messaging::IHubMessage& message) override;

    // Kinds without a window of their own (Error) open nothing.
    void OpenModalByType(Constants::ModalTypes type, std::function<void()> successAction);
    // Asks the oldest open window of this kind to close; nothing when there is none.
    void CloseOpenedMenuByType(Constants::ModalTypes type);

    // A newly loaded scene's resource holder and routine factory: its templates, window parent and
    // chains from now on; the windows of the old scene are gone with it.
    void Rebind(Contexts::ResourceContext& newResourceContext,
                Common::Scripts::Coroutines::CoroutineFactory& newFactory);

private:
    Contexts::ResourceContext* resourceContext;
};

} // namespace Assets::Scripts::Managers
