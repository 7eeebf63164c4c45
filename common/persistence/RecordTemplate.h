#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Assets::Common::Scripts::Serialization {

// The stream of a record whose shape stays the same and whose only changing parts are a few
// fixed-size values (no texts, no variable lists). Learned once from the record writer, it is
// patched to write and compared to read, with no parsing; any stream that differs anywhere but
// in the value slots does not match and goes to the full reader.
class RecordTemplate {
public:
    // Writes the record for one value per slot (little-endian bits), with the full writer.
    using Encoder = std::function<void(std::span<const std::uint64_t> values, std::vector<std::uint8_t>& out)>;

    // `sizes`: each slot's byte size; `base` and `other`: two valid values per slot that differ in
    // every byte, so each slot is found by changing its value alone. The template stays unusable
    // when a slot does not show up as exactly its size of changed bytes.
    RecordTemplate(const Encoder& encode, std::span<const int> sizes, std::span<const std::uint64_t> base,
                   std::span<const std::uint64_t> other);

    bool Usable() const { return usable; }
    void Write(std::span<const std::uint64_t> values, std::vector<std::uint8_t>& out) const;
    // True, with the slots' values, when the bytes are the template with any values in its slots;
    // bytes after the template's end are not looked at.
    bool Match(std::span<const std::uint8_t> bytes, std::span<std::uint64_t> values) const;

private:
    struct Slot {
        std::size_t offset;
        std::size_t size;
    };
    std::vector<std::uint8_t> bytes;
    std::vector<Slot> slots;        // in value order
    std::vector<std::size_t> order; // slot indexes by offset
    bool usable = false;
};

} // namespace Assets::Common::Scripts::Serialization
