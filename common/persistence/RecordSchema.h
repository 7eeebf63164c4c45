#pragma once

#include "common/persistence/NrbfFormat.h"

#include <cstdint>
#include <span>
#include <string_view>

// How a stored class describes itself to the record writer. The codec knows no stored class:
// every class of a stored graph is one of these descriptions, declared beside the class.
namespace Assets::Common::Scripts::Serialization {

class NrbfWriter;

// A class's full name and its library's full display name; no library means the system library.
struct ClassName {
    std::string_view name;
    std::string_view library;

    bool IsSystem() const { return library.empty(); }
    friend bool operator==(const ClassName&, const ClassName&) = default;
};

// A member's declared type as the class record states it.
struct MemberType {
    BinaryType binary = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None; // Primitive and PrimitiveArray
    ClassName type;                                // SystemClass (no library) and Class

    static constexpr MemberType Primitive(PrimitiveType primitive) { return {BinaryType::Primitive, primitive, {}}; }
    static constexpr MemberType String() { return {BinaryType::String, PrimitiveType::None, {}}; }
    static constexpr MemberType Object() { return {BinaryType::Object, PrimitiveType::None, {}}; }
    static constexpr MemberType SystemClass(std::string_view name) {
        return {BinaryType::SystemClass, PrimitiveType::None, {name, {}}};
    }
    static constexpr MemberType Class(std::string_view name, std::string_view library) {
        return {BinaryType::Class, PrimitiveType::None, {name, library}};
    }
    friend bool operator==(const MemberType&, const MemberType&) = default;
};

struct MemberSchema {
    std::string_view name;
    MemberType type;
    friend bool operator==(const MemberSchema&, const MemberSchema&) = default;
};

// A class whose objects are written as class records: names, members, then member values in
// member order through the writer's value calls.
class RecordClass {
public:
    virtual ~RecordClass() = default;
    virtual ClassName Name(const void* object) const = 0;
    virtual std::span<const MemberSchema> Members(const void* object) const = 0;
    virtual void WriteMembers(const void* object, NrbfWriter& writer) const = 0;
};

// A single-dimensional array written as a BinaryArray record: exactly Length element values.
class RecordArrayClass {
public:
    virtual ~RecordArrayClass() = default;
    virtual MemberType ElementType(const void* object) const = 0;
    virtual std::int32_t Length(const void* object) const = 0;
    virtual void WriteElements(const void* object, NrbfWriter& writer) const = 0;
};

} // namespace Assets::Common::Scripts::Serialization
