/*
 * Writes an object graph as one binary message by working through a list that grows while it is
 * read. Serialize registers the root, and the records it writes call back into descriptions, which
 * hand their values to the public value methods; a reference to an object not met before adds it
 * to the list. The current Frame checks every value against the declared member or element type
 * and count before its bytes are written. Objects, libraries and strings draw ids from one
 * counter, so the order of calls decides the output.
 */
#include "common/persistence/NrbfWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace Assets::Common::Scripts::Serialization {

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void Fault(const std::string& what) {
    throw std::logic_error("record writer: " + what);
}

// What a value call wrote, for faults: its kind, or its primitive type's name.
std::string ValueName(const char* what, PrimitiveType primitive) {
    return what != nullptr ? std::string(what) : std::string(ToString(primitive));
}

// Two spans over the same array differ only if their sizes do. Lists at different addresses are
// compared member by member, so equal layouts held in separate arrays still match.
bool SameMembers(std::span<const MemberSchema> a, std::span<const MemberSchema> b) {
    return a.data() == b.data() ? a.size() == b.size() : std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// Names are short: two overlapping loads and stores of the widest size that fits, or sixteen
// bytes at a time; no call.
void CopyText(std::uint8_t* to, const char* from, std::size_t size) {
    // The chunk argument only chooses the width and serves as scratch space; memcpy keeps loads
    // and stores valid at any alignment.
    const auto copy = [&](std::size_t at, auto chunk) {
        std::memcpy(&chunk, from + at, sizeof chunk);
        std::memcpy(to + at, &chunk, sizeof chunk);
    };
    if (size >= 16) {
        struct Block {
            std::uint64_t a, b;
        };
        // Stops short of the last block, which the copy after the loop takes from the end. For 40
        // bytes the loop copies at 0 and 16, then the last block starts at 24 and overlaps 8 bytes
        // already written.
        for (std::size_t at = 0; at + 16 < size; at += 16) copy(at, Block{});
        copy(size - 16, Block{});
    } else if (size >= 8) {
        copy(0, std::uint64_t{});
        // Overlaps the first load unless the size is 16 or 8 exactly: for 11 bytes the two copies
        // cover 0 to 7 and 3 to 10.
        copy(size - 8, std::uint64_t{});
    } else if (size >= 4) {
        copy(0, std::uint32_t{});
        copy(size - 4, std::uint32_t{});
    } else {
        for (std::size_t at = 0; at < size; ++at) to[at] = static_cast<std::uint8_t>(from[at]);
    }
}

} // namespace

NrbfWriter::NrbfWriter(std::vector<std::uint8_t>& out) : out(out) {
    // Makes the vector's whole capacity writable, at least 1024 bytes, so that values are stored
    // through raw pointers. A reused vector thus keeps its earlier room, and Serialize cuts off
    // the surplus at the end.
    out.resize(std::max(out.capacity(), std::size_t{1024}));
    cursor = out.data();
    limit = out.data() + out.size();
}

void NrbfWriter::Serialize(const void* root, const RecordClass& type, std::vector<std::uint8_t>& out) {
    if (root == nullptr) Fault("the root object is null");
    NrbfWriter writer(out);
    // The first id drawn, hence 1. Registering the root also makes it the first entry the loop
    // below writes.
    const std::int32_t rootId = writer.IdOf(root, &type, false);
    writer.PutByte(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
    writer.PutInt32(rootId);
    writer.PutInt32(-1);
    writer.PutInt32(1);
    writer.PutInt32(0);
    // Objects met while writing are appended and written in that order.
    for (std::size_t i = 0; i < writer.objects.size(); ++i) {
        // A copy, because writing the record can append to objects and move its storage. The size
        // is read again on each turn for the same reason, so the loop ends only when no record has
        // added another object.
        const Known known = writer.objects[i];
        if (known.array)
            writer.WriteArrayRecord(known.id, known.object, *static_cast<const RecordArrayClass*>(known.type));
        else writer.WriteClassRecord(known.id, known.object, *static_cast<const RecordClass*>(known.type));
    }
    writer.PutByte(static_cast<std::uint8_t>(RecordType::MessageEnd));
    out.resize(static_cast<std::size_t>(writer.cursor - out.data()));
}

void NrbfWriter::GrowBuffer(std::size_t count) {
    // The resize may move the bytes, so the position is kept as an offset and both pointers are
    // set again. With 1000 of 1024 bytes used, a request for 100 doubles the buffer to 2048, while
    // one for 3000 gives 4000.
    const auto used = static_cast<std::size_t>(cursor - out.data());
    out.resize(std::max(out.size() * 2, used + count));
    cursor = out.data() + used;
    limit = out.data() + out.size();
}

void NrbfWriter::PutString(std::string_view value) {
    if (value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) Fault("string too long");
    // A length below 2^31 takes at most five groups of seven bits, so one reservation covers
    // prefix and text, and the stores below need no further check.
    Reserve(5 + value.size());
    auto length = static_cast<std::uint32_t>(value.size());
    // Seven bits at a time, lowest first, the high bit marking that more follow. A length of 300
    // gives 0xAC, then 300 >> 7 = 2 ends the loop and is written as 0x02.
    while (length >= 0x80) {
        *cursor++ = static_cast<std::uint8_t>(length | 0x80);
        length >>= 7;
    }
    *cursor++ = static_cast<std::uint8_t>(length);
    CopyText(cursor, value.data(), value.size());
    cursor += value.size();
}

void NrbfWriter::PutMemberTypeInfo(const MemberType& type) {
    switch (type.binary) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: PutByte(static_cast<std::uint8_t>(type.primitive)); break;
    case BinaryType::SystemClass: PutString(type.type.name); break;
    case BinaryType::Class:
        PutString(type.type.name);
        // The library must already be known here: a new one would put its own record in the middle
        // of the class record. WriteClassRecord looks up every member library beforehand to ensure
        // this.
        PutInt32(LibraryId(type.type.library));
        break;
    default: break;
    }
}

// A name met for the first time writes a BinaryLibrary record at the cursor, so new names may be
// looked up only between records. The table keeps a view of the name, whose text has to last until
// the message is complete.
std::int32_t NrbfWriter::LibraryId(std::string_view name) {
    // Names usually come from the same constant: the same pointer settles it.
    for (const Library& library : libraries)
        if (library.name.size() == name.size() &&
            (library.name.data() == name.data() || std::memcmp(library.name.data(), name.data(), name.size()) == 0))
            return library.id;
    const std::int32_t id = ++lastId;
    libraries.push_back({name, id});
    PutByte(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
    PutInt32(id);
    PutString(name);
    return id;
}

// Adding an entry is also what schedules the object's record. The key holds the type as well as
// the address, since an object and its first member can share an address.
std::int32_t NrbfWriter::IdOf(const void* object, const void* type, bool array) {
    for (const Known& known : objects)
        if (known.object == object && known.type == type) return known.id;
    const std::int32_t id = ++lastId;
    objects.push_back({object, type, array, id});
    return id;
}

void NrbfWriter::WriteClassRecord(std::int32_t id, const void* object, const RecordClass& type) {
    const ClassName name = type.Name(object);
    const std::span<const MemberSchema> members = type.Members(object);
    // Looked up before the first byte of this record, because a new library writes a record of its
    // own.
    const std::int32_t libraryId = name.IsSystem() ? 0 : LibraryId(name.library);
    const auto written = std::find_if(classes.begin(), classes.end(), [&](const WrittenClass& c) {
        return c.name == name && SameMembers(c.members, members);
    });
    // A class with the same name and members was written before, so its record's id stands in for
    // the names and types.
    if (written != classes.end()) {
        PutByte(static_cast<std::uint8_t>(RecordType::ClassWithId));
        PutInt32(id);
        PutInt32(written->id);
    } else {
        // Libraries of member types come before the record that names them.
        for (const MemberSchema& member : members)
            if (member.type.binary == BinaryType::Class) LibraryId(member.type.type.library);
        PutByte(static_cast<std::uint8_t>(name.IsSystem() ? RecordType::SystemClassWithMembersAndTypes
                                                          : RecordType::ClassWithMembersAndTypes));
        PutInt32(id);
        PutString(name.name);
        PutInt32(static_cast<std::int32_t>(members.size()));
        for (const MemberSchema& member : members) PutString(member.name);
        // Separate passes, because the record holds all names, then all type codes, then the extra
        // type details, rather than one group per member.
        for (const MemberSchema& member : members) PutByte(static_cast<std::uint8_t>(member.type.binary));
        for (const MemberSchema& member : members) PutMemberTypeInfo(member.type);
        if (!name.IsSystem()) PutInt32(libraryId);
        // Registered before the values are written, so a nested value of the same class can
        // already refer to this record.
        classes.push_back({name, members, id});
    }
    Frame own;
    own.members = members;
    // Frames live on the stack and nest with the calls: a nested record uses its own, and the
    // outer one then resumes at its next member.
    Frame* outer = std::exchange(frame, &own);
    type.WriteMembers(object, *this);
    frame = outer;
    EndFrame(own);
}

void NrbfWriter::WriteArrayRecord(std::int32_t id, const void* object, const RecordArrayClass& type) {
    const MemberType element = type.ElementType(object);
    // The length precedes the elements in the stream, so it is fixed here, and the frame then
    // holds WriteElements to exactly that many values.
    const std::int32_t length = type.Length(object);
    if (length < 0) Fault("negative array length");
    switch (element.binary) {
    case BinaryType::Object:
        PutByte(static_cast<std::uint8_t>(RecordType::ArraySingleObject));
        PutInt32(id);
        PutInt32(length);
        break;
    case BinaryType::String:
        PutByte(static_cast<std::uint8_t>(RecordType::ArraySingleString));
        PutInt32(id);
        PutInt32(length);
        break;
    case BinaryType::Class:
    case BinaryType::SystemClass: {
        // As in WriteClassRecord, a new library's record has to come before this one begins.
        const std::int32_t libraryId = element.binary == BinaryType::Class ? LibraryId(element.type.library) : 0;
        PutByte(static_cast<std::uint8_t>(RecordType::BinaryArray));
        PutInt32(id);
        PutByte(0); // single-dimensional
        PutInt32(1);
        PutInt32(length);
        PutByte(static_cast<std::uint8_t>(element.binary));
        PutString(element.type.name);
        if (element.binary == BinaryType::Class) PutInt32(libraryId);
        break;
    }
    default: Fault("arrays of " + std::string(ToString(element.binary)) + " elements are not supported");
    }
    Frame own;
    own.array = true;
    own.element = element;
    own.remaining = length;
    Frame* outer = std::exchange(frame, &own);
    type.WriteElements(object, *this);
    frame = outer;
    EndFrame(own);
}

// Takes the next slot and returns its declared type; matching the value against it is left to the
// caller. Nulls take a slot too, even in arrays where their bytes come later.
const MemberType& NrbfWriter::NextValue(const char* what, PrimitiveType primitive) {
    if (frame == nullptr) [[unlikely]]
        Fault(ValueName(what, primitive) + " outside a record");
    if (frame->array) {
        if (frame->remaining <= 0) [[unlikely]]
            Fault("more elements than the array's length at " + ValueName(what, primitive));
        --frame->remaining;
        return frame->element;
    }
    if (frame->next >= frame->members.size()) [[unlikely]]
        Fault("more values than members at " + ValueName(what, primitive));
    return frame->members[frame->next++].type;
}

void NrbfWriter::ExpectPrimitive(PrimitiveType type) {
    const MemberType& member = NextValue(nullptr, type);
    if (member.binary != BinaryType::Primitive || member.primitive != type)
        Fault("a " + std::string(ToString(type)) + " value for a member declared " +
              std::string(ToString(member.binary)) +
              (member.binary == BinaryType::Primitive ? " " + std::string(ToString(member.primitive)) : std::string()));
    FlushNulls(*frame);
}

void NrbfWriter::ExpectReference() {
    const MemberType& member = NextValue("an object");
    if (member.binary == BinaryType::Primitive) Fault("an object for a primitive member");
    FlushNulls(*frame);
}

// Writes the waiting run in its shortest form: one null takes 1 byte, 3 nulls take 2 and 300 take
// 5. The narrowing to 32 bits fits because a run cannot exceed the array's length.
void NrbfWriter::FlushNulls(Frame& pending) {
    if (pending.nulls == 0) return;
    const std::int64_t count = std::exchange(pending.nulls, 0);
    if (count == 1) {
        PutByte(static_cast<std::uint8_t>(RecordType::ObjectNull));
    } else if (count < 256) {
        PutByte(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256));
        PutByte(static_cast<std::uint8_t>(count));
    } else {
        PutByte(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple));
        PutInt32(static_cast<std::int32_t>(count));
    }
}

void NrbfWriter::EndFrame(Frame& ended) {
    if (ended.array ? ended.remaining != 0 : ended.next != ended.members.size())
        Fault(ended.array ? "fewer elements than the array's length" : "fewer values than members");
    // Nulls at the end of an array have no later value to flush them, so they are written here.
    FlushNulls(ended);
}

// The conversion gives a byte of 0 or 1; make_unsigned, used by PutPrimitive, does not accept
// bool.
void NrbfWriter::Boolean(bool value) { PutPrimitive(PrimitiveType::Boolean, std::uint8_t{value}); }
void NrbfWriter::Byte(std::uint8_t value) { PutPrimitive(PrimitiveType::Byte, value); }
void NrbfWriter::Int16(std::int16_t value) { PutPrimitive(PrimitiveType::Int16, value); }
void NrbfWriter::Int32(std::int32_t value) { PutPrimitive(PrimitiveType::Int32, value); }
void NrbfWriter::Int64(std::int64_t value) { PutPrimitive(PrimitiveType::Int64, value); }
void NrbfWriter::UInt16(std::uint16_t value) { PutPrimitive(PrimitiveType::UInt16, value); }
void NrbfWriter::UInt32(std::uint32_t value) { PutPrimitive(PrimitiveType::UInt32, value); }
void NrbfWriter::UInt64(std::uint64_t value) { PutPrimitive(PrimitiveType::UInt64, value); }
void NrbfWriter::Double(double value) {
    std::uint64_t bits; // std::bit_cast, which the browser toolchain's libc++ lacks
    std::memcpy(&bits, &value, sizeof bits);
    PutPrimitive(PrimitiveType::Double, bits);
}
void NrbfWriter::DateTime(std::int64_t ticksAndKind) { PutPrimitive(PrimitiveType::DateTime, ticksAndKind); }

void NrbfWriter::Null() {
    const MemberType& member = NextValue("a null");
    if (member.binary == BinaryType::Primitive) Fault("a null for a primitive member");
    // Array nulls are only counted, until the next value or the end of the array writes them as
    // one run. Class members get one record per null at once.
    if (frame->array) ++frame->nulls;
    else PutByte(static_cast<std::uint8_t>(RecordType::ObjectNull));
}

void NrbfWriter::String(std::string_view value) {
    const MemberType& member = NextValue("a string");
    if (member.binary != BinaryType::String && member.binary != BinaryType::Object)
        Fault("a string for a member declared " + std::string(ToString(member.binary)));
    FlushNulls(*frame);
    PutByte(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
    // Strings use up an id but are not remembered, so the same text met twice is written twice
    // under different ids.
    PutInt32(++lastId);
    PutString(value);
}

void NrbfWriter::Reference(const void* object, const RecordClass& type) { PutReference(object, &type, false); }

void NrbfWriter::Reference(const void* object, const RecordArrayClass& type) { PutReference(object, &type, true); }

void NrbfWriter::PutReference(const void* object, const void* type, bool array) {
    if (object == nullptr) Fault(array ? "a reference to no array" : "a reference to no object");
    ExpectReference();
    // An object met before gives its earlier id and is not scheduled again, which is what lets
    // shared objects and cycles end.
    const std::int32_t id = IdOf(object, type, array);
    PutByte(static_cast<std::uint8_t>(RecordType::MemberReference));
    PutInt32(id);
}

void NrbfWriter::Nested(const void* value, const RecordClass& type) {
    if (value == nullptr) Fault("a nested record of no value");
    ExpectReference();
    // Written in place rather than scheduled, and never entered in objects, so no reference can
    // share it. With lastId at 4 the record gets -5, and the next id drawn is 6.
    WriteClassRecord(-(++lastId), value, type);
}

} // namespace Assets::Common::Scripts::Serialization
