/*
 * Holds the earlier rank beside the new one, so a listener can work out the move without
 * remembering anything. Both constructor arguments have the same type, so swapping them would
 * still compile.
 */
#pragma once

#include "common/core/IHubMessage.h"

#include <cstdint>
#include <string_view>

namespace Assets::Scripts::Models::Messages {

// The player's rank changed at a placement refresh.
class PlaceChangedMessage : public Common::Scripts::Messaging::HubMessage<PlaceChangedMessage> {
public:
    static constexpr std::string_view ClassName = "PlaceChangedMessage";

    PlaceChangedMessage(std::int64_t oldPlace, std::int64_t newPlace) : oldPlace(oldPlace), newPlace(newPlace) {}
    std::int64_t OldPlace() const { return oldPlace; }
    std::int64_t NewPlace() const { return newPlace; }

private:
    std::int64_t oldPlace;
    std::int64_t newPlace;
};

} // namespace Assets::Scripts::Models::Messages
