#pragma once

#include "common/localization/EnumNameAttribute.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace Assets::Common::Scripts::Extensions {

template <class E>
struct EnumMember {
    E value;
    std::string_view name;
    EnumNameAttribute attribute{};
};

// Specialise for an enumeration to give it names:
//   template <> struct EnumDescription<Color> {
//       static constexpr std::string_view FullName = "Assets.Scripts.Models.Color";
//       static constexpr EnumMember<Color> Members[] = {{Color::Red, "Red", EnumNameAttribute("Scarlet")}};
//   };
template <class E>
struct EnumDescription;

template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires {
    { EnumDescription<E>::FullName } -> std::convertible_to<std::string_view>;
    EnumDescription<E>::Members;
};

class EnumExtensions {
public:
    // The value's display name: its EnumNameAttribute's description when it has a non-empty one,
    // else its name; an undescribed number shows as its digits. Cached per type and value name.
    // The description is read per value, not from the enumeration type: one description for the
    // whole type would give every value the same display name.
    template <DescribedEnum E>
    static const std::string& GetName(E value) {
        using D = EnumDescription<E>;
        const EnumMember<E>* member = MemberOf(value);
        const std::string valueName =
            member ? std::string(member->name) : std::to_string(static_cast<std::underlying_type_t<E>>(value));
        std::string key = std::string(D::FullName) + valueName;
        if (auto it = enumCache.find(key); it != enumCache.end()) return it->second;
        std::string shown =
            member && !member->attribute.Description.empty() ? std::string(member->attribute.Description) : valueName;
        return enumCache.emplace(std::move(key), std::move(shown)).first->second;
    }

    // The member of a value, or null for a number the enumeration does not name.
    template <DescribedEnum E>
    static const EnumMember<E>* MemberOf(E value) {
        for (const auto& m : EnumDescription<E>::Members)
            if (m.value == value) return &m;
        return nullptr;
    }
    // The member of that name (not its description), or null.
    template <DescribedEnum E>
    static const EnumMember<E>* MemberNamed(std::string_view name) {
        for (const auto& m : EnumDescription<E>::Members)
            if (m.name == name) return &m;
        return nullptr;
    }

    static std::size_t CacheSize() { return enumCache.size(); }

private:
    static inline std::unordered_map<std::string, std::string> enumCache;
};

} // namespace Assets::Common::Scripts::Extensions
