#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Assets::Common::Scripts::Serialization {

// A stored record that cannot be read: where in the bytes, and why.
class RecordDecodingError : public std::runtime_error {
public:
    RecordDecodingError(std::size_t offset, const std::string& reason);

    std::size_t Offset() const { return offset; }
    const std::string& Reason() const { return reason; }

private:
    std::size_t offset;
    std::string reason;
};

} // namespace Assets::Common::Scripts::Serialization
