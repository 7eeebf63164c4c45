#pragma once

#include <string_view>

namespace Assets::Common::Scripts::Extensions {

// A display name given to an enumeration value in its EnumDescription.
class EnumNameAttribute {
public:
    constexpr EnumNameAttribute() = default;
    constexpr explicit EnumNameAttribute(std::string_view description) : Description(description) {}

    std::string_view Description;
};

} // namespace Assets::Common::Scripts::Extensions
