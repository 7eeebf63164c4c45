#pragma once

#include "common/persistence/RecordSchema.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include "engine/core/MemoryResource.h"
#include <span>
#include <string_view>
#include <vector>

namespace Assets::Common::Scripts::Serialization {

class RecordView;

enum class ValueKind : std::uint8_t { Null, Primitive, Reference, Record };
enum class RecordKind : std::uint8_t { Class, String, Array, PrimitiveArray };

// One member value or non-null array element as read.
struct NrbfValue {
    ValueKind kind = ValueKind::Null;
    PrimitiveType primitive = PrimitiveType::None;
    std::uint32_t offset = 0; // first byte of the value in the stream
    std::uint32_t slot = 0;   // member index or array index
    std::uint32_t length = 0; // Char and Decimal: text length, the text starting at `bits`
    std::uint64_t bits = 0;   // primitive bits, referenced id, or record index
};

struct NrbfRecord {
    RecordKind kind = RecordKind::Class;
    mutable bool visiting = false;
    std::int32_t id = 0;
    std::uint32_t offset = 0;
    std::uint32_t classIndex = 0; // Class
    std::uint32_t firstValue = 0; // Class: member values; Array: non-null elements
    std::uint32_t valueCount = 0;
    std::int32_t length = 0;      // arrays: slot count
    MemberType element;           // arrays: element type
    std::string_view text;        // String
};

struct NrbfClass {
    ClassName name;
    std::uint32_t firstMember = 0;
    std::uint32_t memberCount = 0;
};

// Open-addressing map from record ids to indexes, kept in the document's arena.
class NrbfIdMap {
public:
    explicit NrbfIdMap(std::pmr::memory_resource* arena) : slots(arena) {}
    // False when the id is already present (the value is then left as it was).
    bool Insert(std::int32_t id, std::uint32_t value);
    void Assign(std::int32_t id, std::uint32_t value);
    const std::uint32_t* Find(std::int32_t id) const;

private:
    struct Slot {
        std::int32_t id;
        std::uint32_t value;
    };
    static constexpr std::int32_t Empty = INT32_MIN;
    Slot* Locate(std::int32_t id);
    void Grow();
    std::pmr::vector<Slot> slots;
    std::size_t used = 0;
};

// One binary record message read from untrusted bytes. Parsing checks every length against
// the bytes left, refuses unknown codes, invalid UTF-8, duplicate positive ids and references
// to ids the stream does not define, and bounds nesting; each failure is a RecordDecodingError
// with the byte offset. Bytes after MessageEnd are not read. The bytes must outlive the document.
class NrbfDocument {
public:
    static constexpr int MaxNesting = 64;

    explicit NrbfDocument(std::span<const std::uint8_t> bytes);
    NrbfDocument(const NrbfDocument&) = delete;
    NrbfDocument& operator=(const NrbfDocument&) = delete;

    // The root object's class record.
    RecordView Root() const;
    // Offset just past MessageEnd.
    std::size_t EndOffset() const { return endOffset; }

    std::span<const std::uint8_t> Bytes() const { return bytes; }
    const NrbfRecord& RecordAt(std::uint32_t index) const { return records[index]; }
    const NrbfClass& ClassAt(std::uint32_t index) const { return classes[index]; }
    const MemberSchema& MemberAt(std::uint32_t index) const { return members[index]; }
    const NrbfValue& ValueAt(std::uint32_t index) const { return values[index]; }
    // The record a reference names; the id is known to exist once parsing succeeded.
    std::uint32_t Resolve(std::int32_t id) const;

private:
    friend class NrbfParser;

    std::span<const std::uint8_t> bytes;
    alignas(std::max_align_t) std::array<std::byte, 8192> inlineArena;
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::vector<NrbfRecord> records;
    std::pmr::vector<NrbfClass> classes;
    std::pmr::vector<MemberSchema> members;
    std::pmr::vector<NrbfValue> values;
    NrbfIdMap recordIds;
    NrbfIdMap classIds;
    NrbfIdMap libraryIds;
    std::pmr::vector<std::string_view> libraries;
    std::uint32_t rootIndex = 0;
    std::size_t endOffset = 0;
};

} // namespace Assets::Common::Scripts::Serialization
