#pragma once

#include <string_view>

namespace Sdk::GameServices {

// Outcome of a saved-game or leaderboard request.
enum class RequestStatus {
    Success,
    AuthenticationError, // no player is signed in
    BadInputError,       // a name, size or handle the service refuses
    InternalError,
    NetworkError,
    NotFound,
    TimeoutError,
    Unsupported, // a request the backend does not serve (see its checklist)
};

// The name used in logs, e.g. "AuthenticationError".
std::string_view RequestStatusName(RequestStatus status);

} // namespace Sdk::GameServices
