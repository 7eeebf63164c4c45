/*
 * Serializes small hand-made object descriptions and checks the output both as raw bytes and by
 * reading it back. Each test wraps its subject in a Root with a single member, whose value is
 * written by a callback the test supplies. Write runs the serializer over that Root and returns
 * the bytes, which then go to a byte search, to NrbfDocument, or nowhere when an exception is
 * expected. Object and library ids are handed out in writing order, so the expected numbers depend
 * on which libraries the descriptions name.
 */
#include "common/persistence/NrbfWriter.h"

#include "common/persistence/NrbfDocument.h"
#include "common/persistence/RecordView.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Assets::Common::Scripts::Serialization;

namespace {

// The first test uses this one library for the root, the array and the leaves, so it takes a
// single id. That fixes the later ids: root 1, library 2, array 3, leaves 4 and 5.
constexpr std::string_view Lib = "Lib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// An array of `length` slots whose first `filled` slots reference `element`.
struct Slots {
    std::int32_t length;
    std::int32_t filled;
};

class Leaf final : public RecordClass {
public:
    ClassName Name(const void*) const override { return {"Leaf", Lib}; }
    std::span<const MemberSchema> Members(const void*) const override { return {}; }
    void WriteMembers(const void*, NrbfWriter&) const override {}
};

class SlotArray final : public RecordArrayClass {
public:
    MemberType ElementType(const void*) const override { return MemberType::Class("Leaf", Lib); }
    std::int32_t Length(const void* object) const override { return static_cast<const Slots*>(object)->length; }
    void WriteElements(const void* object, NrbfWriter& writer) const override {
        const auto& slots = *static_cast<const Slots*>(object);
        // Nulls are handed over one at a time. Joining them into a run is left to the writer,
        // which is what the byte tails check. The two addresses alternate, so with two filled
        // slots each leaf is referenced once and gets its own id.
        for (std::int32_t i = 0; i < slots.length; ++i) {
            if (i < slots.filled) writer.Reference(&leaves[i % 2], leaf);
            else writer.Null();
        }
    }
    Leaf leaf;
    // Just the addresses matter, as identities for two distinct objects; Leaf never reads the
    // values.
    int leaves[2] = {};
};

// A root of one member "m" declared `type`, whose value `write` writes.
class Root final : public RecordClass {
public:
    Root(MemberType type, std::function<void(NrbfWriter&)> write) : members{{{"m", type}}}, write(std::move(write)) {}
    ClassName Name(const void*) const override { return {"Root", Lib}; }
    // The span points into this Root, so the Root must stay alive while it is being serialized.
    std::span<const MemberSchema> Members(const void*) const override { return members; }
    void WriteMembers(const void*, NrbfWriter& writer) const override { write(writer); }

private:
    std::array<MemberSchema, 1> members;
    std::function<void(NrbfWriter&)> write;
};

std::vector<std::uint8_t> Write(const Root& root) {
    std::vector<std::uint8_t> out;
    // A placeholder for the root's address. Root ignores the object pointer and its callback
    // captures what it needs, so the value is not read.
    const int object = 0;
    NrbfWriter::Serialize(&object, root, out);
    return out;
}

} // namespace

TEST(NrbfWriter, WritesNullRunsInTheirThreeForms) {
    struct Case {
        Slots slots;
        std::vector<std::uint8_t> tail; // the array's element bytes before the leaf records and MessageEnd
    };
    // Record type 9 is a reference followed by a little-endian id, here 4 and then 5. One null is
    // a bare 10. Two to 255 nulls are 13 with a one-byte count, so length 257 leaves 255. Length
    // 258 leaves 256, which no longer fits a byte and becomes 14 with the 32-bit count 0, 1, 0, 0.
    const Case cases[] = {
        {{3, 2}, {9, 4, 0, 0, 0, 9, 5, 0, 0, 0, 10}},
        {{4, 2}, {9, 4, 0, 0, 0, 9, 5, 0, 0, 0, 13, 2}},
        {{257, 2}, {9, 4, 0, 0, 0, 9, 5, 0, 0, 0, 13, 255}},
        {{258, 2}, {9, 4, 0, 0, 0, 9, 5, 0, 0, 0, 14, 0, 1, 0, 0}},
    };
    SlotArray array;
    for (const Case& c : cases) {
        const Root root(MemberType::Class("Leaf[]", Lib), [&](NrbfWriter& w) { w.Reference(&c.slots, array); });
        const auto bytes = Write(root);
        // The tail is searched for rather than compared at a fixed offset, so the header and class
        // records in front of it can have any length.
        const auto at = std::search(bytes.begin(), bytes.end(), c.tail.begin(), c.tail.end());
        EXPECT_NE(at, bytes.end()) << c.slots.length;
        // Reads back with the same slots filled.
        const NrbfDocument document(bytes);
        const RecordView slots = document.Root().Member("m").Record();
        EXPECT_EQ(slots.Length(), c.slots.length);
        // Length counts the null slots too, while ItemCount counts the two filled ones. The
        // assertion stops the test before Item(1) is read from a shorter list.
        ASSERT_EQ(slots.ItemCount(), 2u);
        EXPECT_EQ(slots.Item(1).Slot(), 1u);
        // The second leaf of the same class is a ClassWithId naming the first.
        EXPECT_EQ(slots.Item(1).Record().Class().name, "Leaf");
    }
}

TEST(NrbfWriter, NumbersNestedRecordsNegativelyFromTheSameCounter) {
    std::int32_t value = 5;
    // A library name different from Lib, so it needs an id of its own and moves the nested record
    // on to number 4.
    const ClassName type{"E", "Other, Version=1.0.0.0"};
    // Describes an enum as a record with one Int32 member, value__, read through the object
    // pointer.
    class Enum final : public RecordClass {
    public:
        explicit Enum(ClassName type) : type(type) {}
        ClassName Name(const void*) const override { return type; }
        std::span<const MemberSchema> Members(const void*) const override { return members; }
        void WriteMembers(const void* v, NrbfWriter& w) const override {
            w.Int32(*static_cast<const std::int32_t*>(v));
        }
        ClassName type;
        std::array<MemberSchema, 1> members{{{"value__", MemberType::Primitive(PrimitiveType::Int32)}}};
    } enumeration(type);
    const Root root(MemberType::Class("E", type.library), [&](NrbfWriter& w) { w.Nested(&value, enumeration); });
    const auto bytes = Write(root);
    const NrbfDocument document(bytes);
    const RecordView nested = document.Root().Member("m").Record();
    EXPECT_EQ(nested.Id(), -4) << "root 1, its library 2, the member's library 3";
    EXPECT_EQ(nested.Class().library, type.library);
    EXPECT_EQ(nested.Member("value__").Int32(), 5);
}

TEST(NrbfWriter, ADescriptionThatBreaksItsOwnMemberListIsAFault) {
    // The member is declared Int32 and expects exactly one value. The empty callback differs from
    // the others in that its fault can show only after the callback has returned.
    const std::function<void(NrbfWriter&)> faults[] = {
        [](NrbfWriter& w) { w.Int64(1); },             // declared Int32
        [](NrbfWriter&) {},                            // no value
        [](NrbfWriter& w) { w.Int32(1), w.Int32(2); }, // one too many
        [](NrbfWriter& w) { w.Null(); },               // null for a primitive
        [](NrbfWriter& w) { w.String("x"); },          // string for a primitive
    };
    for (const auto& fault : faults) {
        const Root root(MemberType::Primitive(PrimitiveType::Int32), fault);
        EXPECT_THROW(Write(root), std::logic_error);
    }
}
