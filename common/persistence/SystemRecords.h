#pragma once

#include "common/persistence/DateTimeOffset.h"
#include "common/persistence/RecordSchema.h"
#include "common/persistence/RecordView.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The system library's record shapes that stored classes use as member types: the date-time
// with offset, enumeration values and the generic list of class references.
namespace Assets::Common::Scripts::Serialization {

// System.DateTimeOffset as a nested value record: "DateTime" (UTC ticks) and "OffsetMinutes".
class DateTimeOffsetRecord final : public RecordClass {
public:
    static constexpr std::string_view TypeName = "System.DateTimeOffset";
    static constexpr MemberType Type = MemberType::SystemClass(TypeName);

    static const DateTimeOffsetRecord& Instance();
    // The value a member holds: a nested or referenced DateTimeOffset record.
    static Models::DateTimeOffset Read(const ValueView& value);

    ClassName Name(const void*) const override { return {TypeName, {}}; }
    std::span<const MemberSchema> Members(const void*) const override { return members; }
    // `object` is a Models::DateTimeOffset.
    void WriteMembers(const void* object, NrbfWriter& writer) const override;

private:
    static constexpr std::array<MemberSchema, 2> members{{
        {"DateTime", MemberType::Primitive(PrimitiveType::DateTime)},
        {"OffsetMinutes", MemberType::Primitive(PrimitiveType::Int16)},
    }};
};

// An enumeration value as a nested record of the enumeration's class with one member
// "value__" of Int32. Written under the given names; read from any such record.
class EnumRecord final : public RecordClass {
public:
    constexpr explicit EnumRecord(ClassName type) : type(type) {}

    MemberType AsMemberType() const { return MemberType::Class(type.name, type.library); }
    // The value a member holds: a nested or referenced record whose single member is value__ Int32.
    static std::int32_t Read(const ValueView& value);

    ClassName Name(const void*) const override { return type; }
    std::span<const MemberSchema> Members(const void*) const override { return members; }
    // `object` is a std::int32_t.
    void WriteMembers(const void* object, NrbfWriter& writer) const override;

private:
    static constexpr std::array<MemberSchema, 1> members{{{"value__", MemberType::Primitive(PrimitiveType::Int32)}}};
    ClassName type;
};

// System.Collections.Generic.List`1 of one class: its class name, its members (_items, _size,
// _version) and the element type of its slot array.
class ListRecordLayout {
public:
    ListRecordLayout(std::string_view elementClass, std::string_view elementLibrary);
    ListRecordLayout(const ListRecordLayout&) = delete;
    ListRecordLayout& operator=(const ListRecordLayout&) = delete;

    ClassName Name() const { return {listName, {}}; }
    MemberType AsMemberType() const { return MemberType::SystemClass(listName); }
    std::span<const MemberSchema> Members() const { return members; }
    MemberType ElementType() const { return MemberType::Class(elementClass, elementLibrary); }

    // The slot array and the element count of a list record; the first `size` slots are
    // checked to hold objects. The caller reads elements 0 … size-1 with items.Item(i).
    struct Contents {
        RecordView items;
        std::int32_t size;
        std::int32_t version;
    };
    static Contents Read(const RecordView& list);

private:
    std::string elementClass;
    std::string elementLibrary;
    std::string listName;
    std::string arrayName;
    std::array<MemberSchema, 3> members;
};

} // namespace Assets::Common::Scripts::Serialization
