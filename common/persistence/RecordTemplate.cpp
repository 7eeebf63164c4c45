/*
 * Learns the byte layout of a fixed-shape record by experiment, then writes and recognises such
 * records without the full writer or reader. The constructor encodes a base record, changes one
 * value at a time and notes which bytes move; those become the slots, and the rest is constant
 * text. Write copies the base bytes and patches the slots, while Match compares the constant
 * stretches and extracts the slots. Write does not test the usable flag, so callers ask Usable
 * first.
 */
#include "common/persistence/RecordTemplate.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Assets::Common::Scripts::Serialization {

RecordTemplate::RecordTemplate(const Encoder& encode, std::span<const int> sizes, std::span<const std::uint64_t> base,
                               std::span<const std::uint64_t> other) {
    if (sizes.size() != base.size() || sizes.size() != other.size()) return;
    encode(base, bytes);
    std::vector<std::uint64_t> values(base.begin(), base.end());
    std::vector<std::uint8_t> changed;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        values[i] = other[i];
        encode(values, changed);
        values[i] = base[i];
        if (changed.size() != bytes.size()) return;
        std::size_t first = bytes.size(), last = 0, count = 0;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (bytes[at] == changed[at]) continue;
            first = std::min(first, at);
            last = at;
            ++count;
        }
        const auto size = static_cast<std::size_t>(sizes[i]);
        // The changed bytes must be one unbroken run of the slot's size: a 4-byte value at offset
        // 10 gives first 10, last 13, count 4. A value stored twice would count 8 and leave the
        // template unusable.
        if (count != size || last + 1 - first != size || size > 8) return;
        slots.push_back({first, size});
    }
    order.resize(slots.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return slots[a].offset < slots[b].offset; });
    // Match subtracts offsets as unsigned numbers while walking this order, so overlapping slots
    // would wrap the compare length.
    for (std::size_t k = 1; k < order.size(); ++k)
        if (slots[order[k - 1]].offset + slots[order[k - 1]].size > slots[order[k]].offset) return;
    usable = true;
}

void RecordTemplate::Write(std::span<const std::uint64_t> values, std::vector<std::uint8_t>& out) const {
    out.assign(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i < slots.size(); ++i)
        for (std::size_t k = 0; k < slots[i].size; ++k)
            out[slots[i].offset + k] = static_cast<std::uint8_t>(values[i] >> (8 * k));
}

// On false, values may already hold some slots' contents.
bool RecordTemplate::Match(std::span<const std::uint8_t> input, std::span<std::uint64_t> values) const {
    if (!usable || input.size() < bytes.size()) return false;
    std::size_t at = 0;
    for (const std::size_t index : order) {
        const Slot& slot = slots[index];
        if (std::memcmp(input.data() + at, bytes.data() + at, slot.offset - at) != 0) return false;
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < slot.size; ++k)
            value |= static_cast<std::uint64_t>(input[slot.offset + k]) << (8 * k);
        values[index] = value;
        at = slot.offset + slot.size;
    }
    return std::memcmp(input.data() + at, bytes.data() + at, bytes.size() - at) == 0;
}

} // namespace Assets::Common::Scripts::Serialization
