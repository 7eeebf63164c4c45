#pragma once

#include "common/persistence/NrbfDocument.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace Assets::Common::Scripts::Serialization {

class RecordView;

// Equality of the short names readers look up, in overlapping words. Inline, so a name known
// where it is looked up compiles to a few compares of constants.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    const auto word = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    if (size >= 8) {
        for (std::size_t i = 0; i + 8 < size; i += 8)
            if (word(x + i) != word(y + i)) return false;
        return word(x + size - 8) == word(y + size - 8);
    }
    if (size >= 4) {
        std::uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, x, 4);
        std::memcpy(&y0, y, 4);
        std::memcpy(&x1, x + size - 4, 4);
        std::memcpy(&y1, y + size - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

// One member value or array element of a read record, with typed access that checks the
// stored type and reports a mismatch as a RecordDecodingError at the value's offset.
class ValueView {
public:
    // A value of a class record's member or an array's element; `owner` names it in errors.
    ValueView(const NrbfDocument& doc, const NrbfValue& value, const NrbfRecord& owner)
        : doc(&doc), value(&value), owner(&owner) {}

    std::size_t Offset() const { return value->offset; }
    std::uint32_t Slot() const { return value->slot; }
    bool IsNull() const { return value->kind == ValueKind::Null; }
    // The primitive type of a primitive value, or None.
    PrimitiveType Primitive() const {
        return value->kind == ValueKind::Primitive ? value->primitive : PrimitiveType::None;
    }

    bool Boolean() const { return Bits(PrimitiveType::Boolean) != 0; }
    std::int16_t Int16() const { return static_cast<std::int16_t>(Bits(PrimitiveType::Int16)); }
    std::int32_t Int32() const { return static_cast<std::int32_t>(Bits(PrimitiveType::Int32)); }
    std::int64_t Int64() const { return static_cast<std::int64_t>(Bits(PrimitiveType::Int64)); }
    std::uint64_t UInt64() const { return Bits(PrimitiveType::UInt64); }
    // Ticks with the two kind bits, as stored.
    std::uint64_t DateTime() const { return Bits(PrimitiveType::DateTime); }

    // Null, or the text of a string record (inline or referenced).
    std::optional<std::string_view> OptionalString() const;
    // The class or array record the value stands for (inline or referenced); an error when null.
    RecordView Record() const;
    std::optional<RecordView> OptionalRecord() const;

    [[noreturn]] void Fail(const std::string& reason) const;

private:
    std::uint64_t Bits(PrimitiveType type) const {
        if (value->kind != ValueKind::Primitive || value->primitive != type) [[unlikely]]
            NotA(type);
        return value->bits;
    }
    [[noreturn, gnu::cold]] void NotA(PrimitiveType type) const;
    [[noreturn, gnu::cold]] void NotAnObject() const;
    std::string Describe() const;
    // The member's name, or "array element"; looked up only for an error.
    std::string_view Name() const;

    const NrbfDocument* doc;
    const NrbfValue* value;
    const NrbfRecord* owner;
};

// A read class, string or array record. While a view of a record exists, viewing the same
// record again through its members is a cyclic reference and fails.
class RecordView {
public:
    RecordView(const NrbfDocument& doc, std::uint32_t index, std::size_t referencedAt)
        : doc(&doc), record(&doc.RecordAt(index)) {
        if (record->visiting) [[unlikely]]
            Cycle(referencedAt);
        record->visiting = true;
    }
    RecordView(RecordView&& other) noexcept : doc(other.doc), record(other.record) { other.record = nullptr; }
    RecordView& operator=(RecordView&&) = delete;
    RecordView(const RecordView&) = delete;
    ~RecordView() {
        if (record != nullptr) record->visiting = false;
    }

    RecordKind Kind() const { return record->kind; }
    std::size_t Offset() const { return record->offset; }
    std::int32_t Id() const { return record->id; }

    // Class records: the class's name and library ("" for a system class) and its members.
    const ClassName& Class() const {
        Expect(RecordKind::Class, "a class record");
        return doc->ClassAt(record->classIndex).name;
    }
    std::size_t MemberCount() const {
        Expect(RecordKind::Class, "a class record");
        return record->valueCount;
    }
    const MemberSchema& MemberAt(std::size_t index) const {
        return doc->MembersOf(doc->ClassAt(record->classIndex))[index];
    }
    ValueView ValueAt(std::size_t index) const {
        return ValueView(*doc, doc->ValueAt(record->firstValue + static_cast<std::uint32_t>(index)), *record);
    }
    // The named member; an error when the record has none of that name.
    [[gnu::always_inline]] ValueView Member(std::string_view name) const {
        const std::uint32_t index = Find(name);
        if (index == NoIndex) [[unlikely]]
            NoMember(name);
        return ValueAt(index);
    }
    std::optional<ValueView> FindMember(std::string_view name) const {
        const std::uint32_t index = Find(name);
        if (index == NoIndex) return std::nullopt;
        return ValueAt(index);
    }

    // String records.
    std::string_view Text() const;

    // Arrays: slot count, declared element type, and the non-null elements in slot order.
    std::int32_t Length() const;
    const MemberType& ElementType() const { return record->element; }
    std::size_t ItemCount() const;
    ValueView Item(std::size_t index) const;

    [[noreturn]] void Fail(const std::string& reason) const;

private:
    void Expect(RecordKind kind, const char* what) const {
        if (record->kind != kind) [[unlikely]]
            NotA(what);
    }
    static constexpr std::uint32_t NoIndex = UINT32_MAX;
    // The index of the first member of that name, or NoIndex.
    [[gnu::always_inline]] std::uint32_t Find(std::string_view name) const {
        Expect(RecordKind::Class, "a class record");
        const MemberSchema* members = doc->MembersOf(doc->ClassAt(record->classIndex));
        for (std::uint32_t i = 0; i < record->valueCount; ++i)
            if (SameText(members[i].name, name)) return i;
        return NoIndex;
    }
    [[noreturn, gnu::cold]] void NotA(const char* what) const;
    [[noreturn, gnu::cold]] void NoMember(std::string_view name) const;
    [[noreturn, gnu::cold]] void Cycle(std::size_t referencedAt) const;

    const NrbfDocument* doc;
    const NrbfRecord* record;
};

inline RecordView ValueView::Record() const {
    if (value->kind == ValueKind::Record) [[likely]]
        return RecordView(*doc, static_cast<std::uint32_t>(value->bits), value->offset);
    if (value->kind != ValueKind::Reference) [[unlikely]]
        NotAnObject();
    return RecordView(*doc, doc->Resolve(static_cast<std::int32_t>(value->bits)), value->offset);
}

inline std::optional<RecordView> ValueView::OptionalRecord() const {
    if (value->kind == ValueKind::Null) return std::nullopt;
    return Record();
}

} // namespace Assets::Common::Scripts::Serialization
