/*
 * Carries a 64-bit count, fixed at construction, to the hub's listeners; it is the new total and
 * not the increase, so a listener needs no earlier value.
 */
#pragma once

#include "common/core/IHubMessage.h"

#include <cstdint>
#include <string_view>

namespace Assets::Scripts::Models::Messages {

// The watched-advertisements count rose; carries the new count.
class AdCountIncreasedMessage : public Common::Scripts::Messaging::HubMessage<AdCountIncreasedMessage> {
public:
    static constexpr std::string_view ClassName = "AdCountIncreasedMessage";

    explicit AdCountIncreasedMessage(std::int64_t count) : count(count) {}
    std::int64_t Count() const { return count; }

private:
    std::int64_t count;
};

} // namespace Assets::Scripts::Models::Messages
