/*
 * Turns hub messages into windows opening and closing. Notify tells the messages apart by dynamic
 * cast, takes the window template from the current resource holder and passes it to Open, which
 * reuses an open window of the same kind. The openedModals list from the base class is what Open
 * and CloseOpenedMenuByType search. The resource holder is kept as a pointer so that Rebind can
 * point it at another scene's.
 */
#include "game/managers/ModalManager.h"

#include "common/messages/ErrorModalMessage.h"
#include "game/components/modals/AuthorizationRequiredModal.h"
#include "game/components/modals/SettingsModal.h"
#include "game/components/modals/TextModal.h"
#include "game/contexts/ResourceContext.h"
#include "game/messages/CloseModalMessage.h"
#include "game/messages/ShowModalMessage.h"

#include <limits>
#include <stdexcept>

namespace Assets::Scripts::Managers {

using Components::GlimmerackBaseModal;
using Constants::ModalTypes;

namespace {

// One name for each message class that Notify handles, so the two change together. The list is
// static, so the returned reference stays valid after the call.
const std::vector<std::string>& Names() {
    static const std::vector<std::string> names{"ShowModalMessage", "CloseModalMessage", "ErrorModalMessage"};
    return names;
}

template <class T>
T& Required(T* modalTemplate, const char* what) {
    // A template left unset stops here with its name in the error, instead of being dereferenced
    // as null.
    if (!modalTemplate) throw std::logic_error(std::string("The resource holder has no ") + what + " template");
    return *modalTemplate;
}

} // namespace

ModalManager::ModalManager(Contexts::ResourceContext& context, Common::Scripts::Coroutines::CoroutineFactory& factory,
                           Common::Scripts::Messaging::MessagingHub& hub)
    : BaseModalManager(factory, hub, Names()), resourceContext(&context) {
    container = context.ModalsSubContext.Parent;
}

GlimmerackBaseModal& ModalManager::Open(GlimmerackBaseModal& prefab, Engine::Transform* overrdieParent,
                                        std::any argument) {
    for (Common::Scripts::Components::BaseModalComponent* open : openedModals) {
        auto* window = static_cast<GlimmerackBaseModal*>(open);
        if (window->ModalType != prefab.ModalType) continue;
        // The largest index asks for the last place among the siblings. The parent and argument of
        // this request are not used on this path.
        window->GetTransform().SetSiblingIndex(std::numeric_limits<std::size_t>::max());
        return *window;
    }
    return BaseModalManager::Open(prefab, overrdieParent, std::move(argument));
}

void ModalManager::Notify(const Common::Scripts::Messaging::IHubMessage& message) {
    if (auto* show = dynamic_cast<const Models::Messages::ShowModalMessage*>(&message)) {
        OpenModalByType(show->Type(), show->SuccessAction);
    } else if (auto* error = dynamic_cast<const Common::Scripts::Messaging::ErrorModalMessage*>(&message)) {
        auto& errorTemplate = Required(resourceContext->ModalsSubContext.ErrorModal, "error window");
        // Open may return a window that is already showing an earlier error, and its texts are
        // then replaced by the newer ones. The reference cast throws std::bad_cast if the window
        // is not a TextModal.
        auto& window = dynamic_cast<Components::TextModal&>(Open(errorTemplate, nullptr, {}));
        window.SetTexts(error->HeaderKey, error->MessageKey);
    } else if (auto* close = dynamic_cast<const Models::Messages::CloseModalMessage*>(&message)) {
        CloseOpenedMenuByType(close->Type());
    }
}

void ModalManager::OpenModalByType(ModalTypes type, std::function<void()> successAction) {
    auto& modals = resourceContext->ModalsSubContext;
    switch (type) {
    case ModalTypes::Settings:
        Open(Required<GlimmerackBaseModal>(modals.SettingsModal, "settings window"), nullptr, {});
        break;
    case ModalTypes::AuthorizationIsRequired:
        // The action travels inside std::any as exactly std::function<void()>, and std::any_cast
        // finds it only under that type.
        Open(Required(modals.AuthorizationRequiredModal, "sign-in-required window"), nullptr,
             std::any(std::move(successAction)));
        break;
    default: break;
    }
}

void ModalManager::Rebind(Contexts::ResourceContext& newResourceContext,
                          Common::Scripts::Coroutines::CoroutineFactory& newFactory) {
    resourceContext = &newResourceContext;
    ForgetWindows(newResourceContext.ModalsSubContext.Parent, newFactory);
}

void ModalManager::CloseOpenedMenuByType(ModalTypes type) {
    for (Common::Scripts::Components::BaseModalComponent* open : openedModals)
        if (static_cast<GlimmerackBaseModal*>(open)->ModalType == type) {
            open->Close();
            // Returning at once closes one window per call and keeps the loop from touching the
            // list again after Close.
            return;
        }
}

} // namespace Assets::Scripts::Managers
