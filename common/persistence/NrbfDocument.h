#pragma once

#include "common/persistence/NrbfTable.h"
#include "common/persistence/RecordSchema.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/MemoryResource.h"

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
    std::int32_t length = 0; // arrays: slot count
    MemberType element;      // arrays: element type
    std::string_view text;   // String
};

struct NrbfClass {
    ClassName name;
    std::uint32_t firstMember = 0;
    std::uint32_t memberCount = 0;
};

// Map from record ids to indexes kept in the document: the small ids streams use in a flat
// table, any other id in an open-addressing table in the document's arena.
class NrbfIdMap {
public:
    static constexpr std::uint32_t Absent = UINT32_MAX;

    explicit NrbfIdMap(std::pmr::memory_resource* arena) : slots(arena) { direct.fill(Absent); }
    // False when the id is already present (the value is then left as it was).
    bool Insert(std::int32_t id, std::uint32_t value) {
        if (const auto at = DirectIndex(id); at < direct.size()) {
            if (direct[at] != Absent) return false;
            direct[at] = value;
            return true;
        }
        return InsertSlot(id, value);
    }
    void Assign(std::int32_t id, std::uint32_t value) {
        if (const auto at = DirectIndex(id); at < direct.size()) {
            direct[at] = value;
            return;
        }
        if (!InsertSlot(id, value)) Locate(id)->value = value;
    }
    // The value, or Absent.
    std::uint32_t Find(std::int32_t id) const {
        if (const auto at = DirectIndex(id); at < direct.size()) return direct[at];
        return FindSlot(id);
    }

private:
    struct Slot {
        std::int32_t id;
        std::uint32_t value;
    };
    static constexpr std::int32_t Empty = INT32_MIN;
    static constexpr std::int32_t DirectLow = -16;
    static std::size_t DirectIndex(std::int32_t id) {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(DirectLow));
    }
    bool InsertSlot(std::int32_t id, std::uint32_t value);
    std::uint32_t FindSlot(std::int32_t id) const;
    Slot* Locate(std::int32_t id);
    void Grow();
    std::array<std::uint32_t, 64> direct; // ids -16 … 47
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
    const MemberSchema* MembersOf(const NrbfClass& type) const { return members.data() + type.firstMember; }
    const NrbfValue& ValueAt(std::uint32_t index) const { return values[index]; }
    // The record a reference names; the id is known to exist once parsing succeeded.
    std::uint32_t Resolve(std::int32_t id) const { return recordIds.Find(id); }

private:
    friend class NrbfParser;

    std::span<const std::uint8_t> bytes;
    alignas(std::max_align_t) std::array<std::byte, 4096> inlineArena;
    std::pmr::monotonic_buffer_resource arena;
    NrbfTable<NrbfRecord, 16> records;
    NrbfTable<NrbfClass, 8> classes;
    NrbfTable<MemberSchema, 32> members;
    NrbfTable<NrbfValue, 48> values;
    NrbfIdMap recordIds;
    NrbfIdMap classIds;
    NrbfIdMap libraryIds;
    NrbfTable<std::string_view, 4> libraries;
    std::uint32_t rootIndex = 0;
    std::size_t endOffset = 0;
};

} // namespace Assets::Common::Scripts::Serialization
