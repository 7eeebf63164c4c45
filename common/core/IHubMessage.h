#pragma once

#include <string_view>

namespace Assets::Common::Scripts::Messaging {

// Marker of every hub message. Routing is by the message class's short name, which each
// class states once through HubMessage<Derived> (a static `ClassName`).
class IHubMessage {
public:
    virtual ~IHubMessage() = default;
    virtual std::string_view GetClassName() const = 0;
};

// Base for concrete messages: `struct SaveMessage : HubMessage<SaveMessage> { static constexpr
// std::string_view ClassName = "SaveMessage"; ... };`
template <class Derived>
class HubMessage : public IHubMessage {
public:
    std::string_view GetClassName() const override { return Derived::ClassName; }
};

} // namespace Assets::Common::Scripts::Messaging
