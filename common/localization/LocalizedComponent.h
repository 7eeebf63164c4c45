#pragma once

#include "common/core/MessagingSubscriberComponent.h"

#include <string>
#include <vector>

namespace Assets::Common::Scripts::Components {

// A component that shows something in the current language: Sync shows it, and runs again
// whenever the language changes.
class LocalizedComponent : public Messaging::MessagingSubscriberComponent {
public:
    const std::vector<std::string>& SubscribedMessages() const final;
    void Notify(const Messaging::IHubMessage& message) final;

protected:
    LocalizedComponent() = default;
    LocalizedComponent(const LocalizedComponent& other) = default;

    virtual void Sync() = 0;
};

} // namespace Assets::Common::Scripts::Components
