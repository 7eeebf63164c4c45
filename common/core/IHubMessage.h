#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace Assets::Common::Scripts::Messaging {

// Marker of every hub message. Routing is by the message class's short name, which each
// class states once through HubMessage<Derived> (a static `ClassName`).
class IHubMessage {
public:
    virtual ~IHubMessage() = default;
    virtual std::string_view GetClassName() const = 0;
    // A process-wide small number for the class name, so delivery needs no string lookup.
    virtual std::size_t GetRoutingId() const = 0;
};

// Interns a message class name as a routing id; the same name always gets the same id.
std::size_t MessageRoutingId(std::string_view className);

// Base for concrete messages: `struct SaveMessage : HubMessage<SaveMessage> { static constexpr
// std::string_view ClassName = "SaveMessage"; ... };`
template <class Derived>
class HubMessage : public IHubMessage {
public:
    std::string_view GetClassName() const override { return Derived::ClassName; }
    std::size_t GetRoutingId() const override {
        static const std::size_t id = MessageRoutingId(Derived::ClassName);
        return id;
    }
};

// A message class name spelled as a template argument.
template <std::size_t Size>
struct MessageName {
    constexpr MessageName(const char (&text)[Size]) { std::copy_n(text, Size, chars); }
    constexpr std::string_view View() const { return {chars, Size - 1}; }
    char chars[Size];
};

// A message that carries nothing but its name: `using SaveMessage = SignalMessage<"SaveMessage">;`.
template <MessageName Name>
class SignalMessage : public HubMessage<SignalMessage<Name>> {
public:
    static constexpr std::string_view ClassName = Name.View();
};

} // namespace Assets::Common::Scripts::Messaging
