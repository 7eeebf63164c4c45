#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Assets::Common::Scripts::Serialization {

// How one stored record class becomes bytes and back; specialised beside each stored class:
//   static void Write(const T& record, std::vector<std::uint8_t>& out);   // replaces out's content
//   static std::shared_ptr<T> Read(std::span<const std::uint8_t> bytes);
// Read returns null when the message's root is of another class and throws RecordDecodingError
// when the bytes do not decode.
template <class T>
struct RecordFormat;

} // namespace Assets::Common::Scripts::Serialization
