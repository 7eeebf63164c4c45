/*
 * Gives tests record bytes from two sources: whole files read from the test data folder, and
 * streams built by hand. The builder's calls append to one vector and return the builder, so a
 * record is written as a chain in stream order.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

// The reference record files written by the runtime's own serializer (tools/refgen).
inline std::vector<std::uint8_t> ReferenceRecord(const std::string& name) {
    // Starts from this header's own path: up from support to tests, then down to data/records, so
    // the source tree must still be there at run time.
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "records" / name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing reference file " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hand-made record streams, little-endian, as the format lays them out.
class RecordBytes {
public:
    RecordBytes& U8(std::uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    RecordBytes& I16(std::int16_t value) { return Little(static_cast<std::uint16_t>(value), 2); }
    RecordBytes& I32(std::int32_t value) { return Little(static_cast<std::uint32_t>(value), 4); }
    RecordBytes& I64(std::int64_t value) { return Little(static_cast<std::uint64_t>(value), 8); }
    // The byte length goes first, seven bits at a time from the low end, with the high bit set
    // while more follow: 300 becomes AC 02. The do loop runs once even for empty text, giving a
    // single 00.
    RecordBytes& Text(std::string_view text) {
        auto length = static_cast<std::uint32_t>(text.size());
        do {
            const std::uint8_t part = length & 0x7F;
            length >>= 7;
            U8(length ? part | 0x80 : part);
        } while (length);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    RecordBytes& Raw(std::initializer_list<std::uint8_t> raw) {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    // Seventeen bytes: one zero byte, then four 32-bit values.
    RecordBytes& Header(std::int32_t rootId = 1) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
    RecordBytes& Library(std::int32_t id, std::string_view name) { return U8(12).I32(id).Text(name); }
    std::size_t Size() const { return bytes.size(); }

    std::vector<std::uint8_t> bytes;

private:
    // Low byte first: 0x1234 with count 2 gives 34 12.
    RecordBytes& Little(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
};

} // namespace TestSupport
