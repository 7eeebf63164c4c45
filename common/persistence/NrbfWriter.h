#pragma once

#include "common/persistence/NrbfTable.h"
#include "common/persistence/RecordSchema.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "engine/core/MemoryResource.h"
#include <string_view>
#include <type_traits>
#include <vector>

namespace Assets::Common::Scripts::Serialization {

// Writes one binary record message for a graph of described objects, the way the runtime's
// own serializer does: object ids in the order objects are met (root 1), library ids from the
// same counter, nested value records inline with negative ids, every other object as a
// reference to a record written later, a ClassWithId for a second object of a class, null runs
// in arrays.
class NrbfWriter {
public:
    // Replaces the content of `out` with the message whose root object is `root`.
    static void Serialize(const void* root, const RecordClass& type, std::vector<std::uint8_t>& out);

    // One call per member (or array element), in declared order. A mismatch with the declared
    // member types is a fault of the description and throws std::logic_error.
    void Boolean(bool value);
    void Byte(std::uint8_t value);
    void Int16(std::int16_t value);
    void Int32(std::int32_t value);
    void Int64(std::int64_t value);
    void UInt16(std::uint16_t value);
    void UInt32(std::uint32_t value);
    void UInt64(std::uint64_t value);
    void Double(double value);
    void DateTime(std::int64_t ticksAndKind);
    void Null();
    void String(std::string_view value);
    void Reference(const void* object, const RecordClass& type);
    void Reference(const void* object, const RecordArrayClass& type);
    void Nested(const void* value, const RecordClass& type);

    NrbfWriter(const NrbfWriter&) = delete;
    NrbfWriter& operator=(const NrbfWriter&) = delete;

private:
    struct Known {
        const void* object;
        const void* type;
        bool array;
        std::int32_t id;
    };
    struct Library {
        std::string_view name;
        std::int32_t id;
    };
    struct WrittenClass {
        ClassName name;
        std::span<const MemberSchema> members;
        std::int32_t id;
    };
    // The member list (or array) whose values are being written.
    struct Frame {
        std::span<const MemberSchema> members;
        std::size_t next = 0;
        bool array = false;
        MemberType element;
        std::int64_t remaining = 0;
        std::int64_t nulls = 0;
    };

    explicit NrbfWriter(std::vector<std::uint8_t>& out);

    void Reserve(std::size_t count) {
        if (static_cast<std::size_t>(limit - cursor) < count) [[unlikely]]
            GrowBuffer(count);
    }
    void GrowBuffer(std::size_t count);
    void PutByte(std::uint8_t value) {
        Reserve(1);
        *cursor++ = value;
    }
    template <class T>
    void PutLittle(T value) {
        Reserve(sizeof(T));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(cursor, &value, sizeof(T));
        } else {
            for (std::size_t i = 0; i < sizeof(T); ++i) cursor[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        cursor += sizeof(T);
    }
    void PutInt32(std::int32_t value) { PutLittle(static_cast<std::uint32_t>(value)); }
    // A primitive member's value: checked against the declared type, then its two's-complement bytes.
    template <class Integer>
    void PutPrimitive(PrimitiveType type, Integer value) {
        ExpectPrimitive(type);
        PutLittle(static_cast<std::make_unsigned_t<Integer>>(value));
    }
    void PutString(std::string_view value);
    void PutMemberTypeInfo(const MemberType& type);
    // A member's reference to the object (or array) of `type`, whose record comes later if not yet written.
    void PutReference(const void* object, const void* type, bool array);

    std::int32_t LibraryId(std::string_view name);
    std::int32_t IdOf(const void* object, const void* type, bool array);
    void WriteClassRecord(std::int32_t id, const void* object, const RecordClass& type);
    void WriteArrayRecord(std::int32_t id, const void* object, const RecordArrayClass& type);

    // `what` names the value call for faults; null for a primitive, named by its type.
    const MemberType& NextValue(const char* what, PrimitiveType primitive = PrimitiveType::None);
    void ExpectPrimitive(PrimitiveType type);
    void ExpectReference();
    void FlushNulls(Frame& pending);
    void EndFrame(Frame& ended);

    std::vector<std::uint8_t>& out;
    std::uint8_t* cursor = nullptr;
    std::uint8_t* limit = nullptr;
    std::int32_t lastId = 0;
    // A typical graph's bookkeeping fits here without touching the heap.
    alignas(std::max_align_t) std::array<std::byte, 1536> inlineArena;
    std::pmr::monotonic_buffer_resource arena{inlineArena.data(), inlineArena.size()};
    NrbfTable<Known, 16> objects{&arena};
    NrbfTable<Library, 4> libraries{&arena};
    NrbfTable<WrittenClass, 8> classes{&arena};
    Frame* frame = nullptr;
};

} // namespace Assets::Common::Scripts::Serialization
