#pragma once

#include "common/core/MessagingSubscriberComponent.h"
#include "common/messages/LanguageChangedMessage.h"

namespace Assets::Common::Scripts::Components {

// A component that shows something in the current language: Sync shows it, and runs again
// whenever the language changes.
class LocalizedComponent : public Messaging::SingleMessageSubscriberComponent<Messaging::LanguageChangedMessage> {
protected:
    LocalizedComponent() = default;
    LocalizedComponent(const LocalizedComponent& other) = default;

    void OnMessage(const Messaging::LanguageChangedMessage&) final { Sync(); }
    virtual void Sync() = 0;
};

} // namespace Assets::Common::Scripts::Components
