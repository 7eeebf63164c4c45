/*
 * Builds the message from offset and reason, and keeps both apart so callers need not parse it.
 */
#include "common/persistence/RecordDecodingError.h"

namespace Assets::Common::Scripts::Serialization {

RecordDecodingError::RecordDecodingError(std::size_t offset, const std::string& reason)
    : std::runtime_error("offset " + std::to_string(offset) + ": " + reason), offset(offset), reason(reason) {}

} // namespace Assets::Common::Scripts::Serialization
