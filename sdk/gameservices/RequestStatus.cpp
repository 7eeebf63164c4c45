/*
 * Maps each request outcome to its log name; the views point at string literals, so they stay
 * valid for the whole run.
 */
#include "sdk/gameservices/RequestStatus.h"

namespace Sdk::GameServices {

std::string_view RequestStatusName(RequestStatus status) {
    switch (status) {
    case RequestStatus::Success: return "Success";
    case RequestStatus::AuthenticationError: return "AuthenticationError";
    case RequestStatus::BadInputError: return "BadInputError";
    case RequestStatus::InternalError: return "InternalError";
    case RequestStatus::NetworkError: return "NetworkError";
    case RequestStatus::NotFound: return "NotFound";
    case RequestStatus::TimeoutError: return "TimeoutError";
    case RequestStatus::Unsupported: return "Unsupported";
    }
    // Reached only by a value outside the enumerators, such as a bad cast.
    return "Unknown";
}

} // namespace Sdk::GameServices
