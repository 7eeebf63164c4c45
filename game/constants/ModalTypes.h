#pragma once

#include <cstdint>

namespace Assets::Scripts::Constants {

// The kinds of modal window; each window template carries its kind.
enum class ModalTypes : std::int32_t {
    AuthorizationIsRequired = 1,
    Error = 4,
    Settings = 5,
};

} // namespace Assets::Scripts::Constants
