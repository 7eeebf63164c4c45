/*
 * Numbers the window kinds and gives each a name for the enum helpers.
 */
#pragma once

#include "common/localization/EnumExtensions.h"

#include <cstdint>

namespace Assets::Scripts::Constants {

// The kinds of modal window; each window template carries its kind.
enum class ModalTypes : std::int32_t {
    // Values are explicit and none is 0, so a value-initialized ModalTypes matches no kind.
    AuthorizationIsRequired = 1,
    Error = 4,
    Settings = 5,
};

} // namespace Assets::Scripts::Constants

namespace Assets::Common::Scripts::Extensions {

template <>
struct EnumDescription<Assets::Scripts::Constants::ModalTypes> {
    using ModalTypes = Assets::Scripts::Constants::ModalTypes;
    static constexpr std::string_view FullName = "Assets.Scripts.Constants.ModalTypes";
    // Kept by hand: a new enumerator needs its own row here to have a name.
    static constexpr EnumMember<ModalTypes> Members[] = {
        {ModalTypes::AuthorizationIsRequired, "AuthorizationIsRequired"},
        {ModalTypes::Error, "Error"},
        {ModalTypes::Settings, "Settings"}};
};

} // namespace Assets::Common::Scripts::Extensions
