/*
 * Builds binary record streams byte by byte and checks that NrbfDocument decodes the good ones and
 * refuses the bad ones with a RecordDecodingError that gives the reason and offset. RecordBytes
 * appends the fields, and two helpers wrap a single value in a minimal class record, so that its
 * offset is known. Decoded data is read through RecordView, starting at the document's Root. The
 * byte vector is kept in a local variable that outlives the document and its views.
 */
#include "common/persistence/NrbfDocument.h"

#include "common/persistence/RecordDecodingError.h"
#include "common/persistence/RecordView.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Assets::Common::Scripts::Serialization;
using TestSupport::RecordBytes;

namespace {

// 58 characters, so the library record takes 64 bytes: type, 4-byte id, 1-byte length and this
// text. After the 17-byte header, the next record starts at 81. Changing this text shifts the
// offsets expected below.
const char* const Lib = "Lib, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Header, library 2, then a class record 1 "A" with one member of the given type whose value
// the callback writes, then MessageEnd.
RecordBytes OneMember(std::uint8_t binaryType, const std::function<void(RecordBytes&)>& info,
                      const std::function<void(RecordBytes&)>& value) {
    // With the one-letter names, the class record's type byte is at 81, its id at 82, the member
    // count at 88, the member's type code at 94 and the extra type information at 95.
    RecordBytes b;
    b.Header().Library(2, Lib).U8(5).I32(1).Text("A").I32(1).Text("m").U8(binaryType);
    info(b);
    // The class's library id follows the type information. With no such information it fills bytes
    // 95 to 98, and the value starts at 99; one byte of information moves the value to 100.
    b.I32(2);
    value(b);
    b.U8(11);
    return b;
}

// The member is of the general object type, which needs no extra information, so any record can
// stand as its value and starts at offset 99.
RecordBytes ObjectMember(const std::function<void(RecordBytes&)>& value) {
    return OneMember(
        2, [](RecordBytes&) {}, value);
}

// One bad stream with the part of the message that must appear. An offset of 0 means that the
// offset is not checked, except for the two cases named in the loop below.
struct Hostile {
    const char* name;
    std::function<RecordBytes()> make;
    std::size_t offset;
    const char* reason;
};

// Only construction is tried here, so "decoded" says that the whole stream was accepted, not that
// the root can be viewed.
std::string Describe(const std::vector<std::uint8_t>& bytes) {
    try {
        NrbfDocument document(bytes);
        return "decoded";
    } catch (const RecordDecodingError& error) {
        return error.what();
    }
}

} // namespace

TEST(NrbfDocument, RefusesHostileStreamsWithTheOffset) {
    const Hostile cases[] = {
        {"empty", [] { return RecordBytes(); }, 0, "empty"},
        {"no header", [] { return RecordBytes().U8(5).I32(1); }, 0, "does not start with a SerializationHeader"},
        {"format 2.0", [] { return RecordBytes().U8(0).I32(1).I32(-1).I32(2).I32(0).U8(11); }, 9,
         "unsupported format version 2.0"},
        {"no MessageEnd", [] { return RecordBytes().Header(); }, 17, "ends before MessageEnd"},
        {"unknown record", [] { return RecordBytes().Header().U8(0x20); }, 17, "unknown record type 32"},
        {"method call", [] { return RecordBytes().Header().U8(21); }, 17, "unsupported record MethodCall"},
        {"null between records", [] { return RecordBytes().Header().U8(10).U8(11); }, 17, "cannot stand between"},
        {"second header", [] { return RecordBytes().Header().Header(); }, 17, "cannot stand between"},
        {"string longer than the bytes",
         [] {
             // Each length byte carries 7 bits, lowest first, with the top bit set if more follow.
             // Four FF bytes and 07 give 2147483647. The length must be compared with the 2 bytes
             // left before anything is allocated or read.
             return RecordBytes().Header().U8(12).I32(2).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).Raw({'a', 'b'});
         },
         22, "length 2147483647 of a library name exceeds the 2 bytes left"},
        {"bad 7-bit length, fifth byte too big",
         [] {
             // The fifth byte supplies bits 28 and up. 0F would need 32 bits, beyond the largest
             // positive 32-bit length, whereas 07 just fits.
             return RecordBytes().Header().U8(12).I32(2).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
         },
         22, "bad 7-bit length"},
        {"bad 7-bit length, sixth byte",
         [] {
             // The fifth byte still announces another one. A 32-bit length never needs six, so the
             // reader must stop there.
             return RecordBytes().Header().U8(12).I32(2).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
         },
         22, "bad 7-bit length"},
        {"invalid UTF-8", [] { return RecordBytes().Header().U8(12).I32(2).Text("ab\xC3\x28").U8(11); }, 25,
         "invalid UTF-8"},
        {"overlong UTF-8", [] { return RecordBytes().Header().U8(12).I32(2).Text("\xC0\x80").U8(11); }, 23,
         "invalid UTF-8"},
        {"UTF-8 surrogate", [] { return RecordBytes().Header().U8(12).I32(2).Text("\xED\xA0\x80").U8(11); }, 23,
         "invalid UTF-8"},
        {"UTF-8 cut inside a character", [] { return RecordBytes().Header().U8(12).I32(2).Text("x\xE2\x9C").U8(11); },
         24, "invalid UTF-8"},
        {"library id 0", [] { return RecordBytes().Header().Library(0, Lib).U8(11); }, 18, "invalid library id 0"},
        {"library defined twice", [] { return RecordBytes().Header().Library(2, Lib).Library(2, Lib).U8(11); }, 82,
         "library id 2 is defined twice"},
        {"member count past the bytes",
         [] { return RecordBytes().Header().Library(2, Lib).U8(5).I32(1).Text("A").I32(1000000).U8(11); }, 88,
         "member count 1000000 exceeds"},
        {"negative member count",
         [] { return RecordBytes().Header().Library(2, Lib).U8(5).I32(1).Text("A").I32(-1).U8(11); }, 88,
         "negative member count"},
        {"unknown binary type",
         [] {
             // The code itself sits at 94, which is the offset expected for the error.
             return OneMember(
                 9, [](RecordBytes&) {}, [](RecordBytes&) {});
         },
         94, "unknown binary type code 9"},
        {"unknown primitive type 4",
         [] {
             // The primitive's code is the extra information after the member's type, hence offset
             // 95.
             return OneMember(
                 0, [](RecordBytes& b) { b.U8(4); }, [](RecordBytes&) {});
         },
         95, "unknown primitive type code 4"},
        {"String is no member primitive",
         [] {
             return OneMember(
                 0, [](RecordBytes& b) { b.U8(18); }, [](RecordBytes&) {});
         },
         95, "unknown primitive type code 18"},
        {"library used before it is defined",
         [] {
             // The text "B" takes bytes 95 and 96, so the unknown library id is reported at 97.
             return OneMember(
                 4, [](RecordBytes& b) { b.Text("B").I32(7); }, [](RecordBytes& b) { b.U8(10); });
         },
         97, "library 7 is not defined before its use"},
        {"object id 0", [] { return RecordBytes().Header().U8(6).I32(0).Text("x").U8(11); }, 18, "invalid object id 0"},
        {"object defined twice",
         [] { return RecordBytes().Header().U8(6).I32(1).Text("x").U8(6).I32(1).Text("y").U8(11); }, 25,
         "object id 1 is defined twice"},
        {"dangling reference", [] { return ObjectMember([](RecordBytes& b) { b.U8(9).I32(9); }); }, 99,
         "reference to object 9, which the stream does not define"},
        {"reference to a negative id", [] { return ObjectMember([](RecordBytes& b) { b.U8(9).I32(-4); }); }, 99,
         "reference to invalid id -4"},
        {"ClassWithId without its class", [] { return RecordBytes().Header().U8(1).I32(3).I32(8).U8(11); }, 22,
         "ClassWithId names object 8"},
        {"null run outside an array", [] { return ObjectMember([](RecordBytes& b) { b.U8(13).U8(3); }); }, 99,
         "ObjectNullMultiple256 outside an array"},
        {"null run past the array's end",
         [] { return RecordBytes().Header().U8(16).I32(1).I32(3).U8(10).U8(13).U8(5).U8(11); }, 27,
         "a run of 5 nulls passes the end of the array of 3"},
        {"empty null run", [] { return RecordBytes().Header().U8(16).I32(1).I32(3).U8(14).I32(0).U8(11); }, 26,
         "a null run of 0"},
        {"negative array length", [] { return RecordBytes().Header().U8(16).I32(1).I32(-1).U8(11); }, 22,
         "negative array length"},
        {"primitive array past the bytes",
         [] { return RecordBytes().Header().U8(15).I32(1).I32(0x7FFFFFFF).U8(9).I64(1).U8(11); }, 22,
         "array of 2147483647 values exceeds"},
        {"unsupported array shape",
         [] { return RecordBytes().Header().U8(7).I32(1).U8(2).I32(2).I32(1).I32(1).U8(2).U8(10).U8(11); }, 22,
         "unsupported array shape 2 of rank 2"},
        {"unknown array shape", [] { return RecordBytes().Header().U8(7).I32(1).U8(9).I32(1).U8(11); }, 22,
         "unknown array type code 9"},
        {"DateTime past the last tick",
         [] {
             // One tick past the last valid DateTime. The extra type byte moves the value from 99
             // to 100.
             return OneMember(
                 0, [](RecordBytes& b) { b.U8(13); }, [](RecordBytes& b) { b.I64(3155378976000000000); });
         },
         100, "DateTime ticks out of range"},
        {"root not in the stream", [] { return RecordBytes().Header(5).U8(6).I32(1).Text("x").U8(11); }, 1,
         "the root object 5 is not in the stream"},
        {"root is a string", [] { return RecordBytes().Header(1).U8(6).I32(1).Text("x").U8(11); }, 17,
         "the root object is not a class record"},
        {"values past the bytes",
         [] {
             // A class of 50 members, then a ClassWithId of it with 3 bytes left.
             RecordBytes b;
             // Names, type codes and the first record's 50 nulls are all complete, so nothing
             // before the second record can fail.
             b.Header().Library(2, Lib).U8(5).I32(1).Text("A").I32(50);
             for (int i = 0; i < 50; ++i) b.Text("m" + std::to_string(i));
             for (int i = 0; i < 50; ++i) b.U8(1);
             b.I32(2);
             for (int i = 0; i < 50; ++i) b.U8(10);
             // The second record reuses the class and repeats no member list. Even at one byte for
             // each value, 50 values can't fit in 3 bytes, so the count is refused before the
             // values are read.
             b.U8(1).I32(3).I32(1).Raw({10, 10, 10});
             return b;
         },
         0, "50 member values exceed the 3 bytes left"},
    };
    for (const Hostile& c : cases) {
        // Copied into a local, because make() returns a temporary that is gone at the end of this
        // statement.
        const auto bytes = c.make().bytes;
        try {
            NrbfDocument document(bytes);
            // Some faults concern only the root, so Root() is called as well and either step may
            // refuse the stream.
            document.Root();
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const RecordDecodingError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
            // Only these two cases really expect offset 0; elsewhere 0 switches the check off.
            if (c.offset != 0 || std::string_view(c.name) == "empty" || std::string_view(c.name) == "no header") {
                EXPECT_EQ(error.Offset(), c.offset) << c.name << ": " << error.what();
            }
        }
    }
}

TEST(NrbfDocument, BoundsNestingInsteadOfRecursingWithoutLimit) {
    RecordBytes b;
    b.Header().Library(2, Lib);
    // Each record is the value of the previous one's only member, which gives 200 levels against a
    // limit of 64. The distinct negative ids keep the duplicate check from firing first.
    for (int i = 1; i <= 200; ++i) b.U8(5).I32(-i).Text("N").I32(1).Text("next").U8(2).I32(2);
    b.U8(10);
    b.U8(11);
    EXPECT_NE(Describe(b.bytes).find("records nested deeper than 64"), std::string::npos) << Describe(b.bytes);
}

TEST(NrbfDocument, AHugeArrayOfNullsCostsNoMemory) {
    // A few bytes claim 2147483647 nulls. The error names the missing root, so the array itself
    // was accepted.
    const auto bytes = RecordBytes().Header().U8(16).I32(2).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).U8(11).bytes;
    EXPECT_EQ(Describe(bytes), "offset 1: the root object 1 is not in the stream");
    const auto rooted = ObjectMember([](RecordBytes& b) { b.U8(16).I32(3).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF); });
    const NrbfDocument document(rooted.bytes);
    const RecordView root = document.Root();
    const RecordView array = root.Member("m").Record();
    EXPECT_EQ(array.Length(), 0x7FFFFFFF);
    // Length is the declared size, while ItemCount counts the stored items. A run of nulls stores
    // none, so code that loops over the items must not use Length as its bound.
    EXPECT_EQ(array.ItemCount(), 0u);
}

TEST(NrbfDocument, IgnoresBytesAfterMessageEnd) {
    auto bytes = ObjectMember([](RecordBytes& b) { b.U8(6).I32(3).Text("kept"); }).bytes;
    // Taken before the junk is added, so it is the position just after MessageEnd.
    const std::size_t end = bytes.size();
    for (std::uint8_t junk : {0xFF, 0x00, 0x05}) bytes.push_back(junk);
    const NrbfDocument document(bytes);
    EXPECT_EQ(document.EndOffset(), end);
    EXPECT_EQ(document.Root().Member("m").OptionalString(), "kept");
}

TEST(NrbfDocument, ViewingARecordInsideItselfIsACycle) {
    // A.m references A.
    const auto bytes = ObjectMember([](RecordBytes& b) { b.U8(9).I32(1); }).bytes;
    const NrbfDocument document(bytes);
    {
        // This view stays alive while the member is followed back to object 1, and that is what
        // makes the second view a cycle. The inner scope ends it before the check after the block.
        const RecordView root = document.Root();
        try {
            root.Member("m").Record();
            ADD_FAILURE() << "cycle not noticed";
        } catch (const RecordDecodingError& error) {
            // The error points at the reference record, not at the object it names.
            EXPECT_EQ(error.Offset(), 99u);
            EXPECT_NE(std::string(error.what()).find("cyclic reference to object 1"), std::string::npos);
        }
    }
    // Viewing a record again once its view is gone is no cycle.
    EXPECT_EQ(document.Root().Id(), 1);
}

TEST(NrbfDocument, TypedAccessChecksTheStoredType) {
    // Type code 0 with primitive code 8 stores an Int32.
    const auto bytes = OneMember(
                           0, [](RecordBytes& b) { b.U8(8); }, [](RecordBytes& b) { b.I32(-7); })
                           .bytes;
    const NrbfDocument document(bytes);
    const RecordView root = document.Root();
    EXPECT_EQ(root.Member("m").Int32(), -7);
    // A stored Int32 is not widened: asking for Int64 is an error although the value would fit.
    EXPECT_THROW(root.Member("m").Int64(), RecordDecodingError);
    EXPECT_THROW(root.Member("m").OptionalString(), RecordDecodingError);
    EXPECT_THROW(root.Member("missing"), RecordDecodingError);
}

TEST(NrbfDocument, FindsAnInvalidByteAnywhereInTextsOfEveryLength) {
    // The string record's text starts at offset 105; bytes after MessageEnd may be read along
    // with a short text and must change nothing.
    for (const std::size_t length : {1u, 7u, 15u, 16u, 17u, 31u, 32u, 40u, 127u}) {
        for (const bool trailer : {false, true}) {
            const auto make = [&](const std::string& text) {
                auto bytes = ObjectMember([&](RecordBytes& b) { b.U8(6).I32(3).Text(text); }).bytes;
                // The added bytes are invalid UTF-8 themselves. If they were judged along with the
                // text, a good text would be refused.
                if (trailer) bytes.insert(bytes.end(), 20, 0xFF);
                return bytes;
            };
            const std::string plain(length, 'a');
            const auto good = make(plain);
            const NrbfDocument document(good);
            EXPECT_EQ(document.Root().Member("m").OptionalString(), plain) << length;
            // First, middle and last byte; for length 1 all three are index 0.
            for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
                std::string bad = plain;
                bad[at] = '\xFF';
                // For length 16 and the middle byte, the expected offset is 105 + 8 = 113.
                EXPECT_EQ(Describe(make(bad)), "offset " + std::to_string(105 + at) + ": invalid UTF-8")
                    << "length " << length << ", byte " << at << (trailer ? ", trailer" : "");
            }
        }
    }
}

TEST(NrbfDocument, ResolvesAndRefusesIdsOfAnySize) {
    // Small, neighbouring and very large ids are mixed, so that neither a lookup table indexed by
    // id nor its fallback can pass alone. The largest must not cause an allocation of that size.
    for (const std::int32_t id : {3, 47, 48, 63, 64, 100000, 0x7FFFFFFF}) {
        // A.m references a string record defined after A, then possibly a second record of that id.
        const auto stream = [&](bool twice) {
            RecordBytes b;
            // The reference comes before the record it names, so it can be resolved only once the
            // later records have been read.
            b.Header().Library(2, Lib).U8(5).I32(1).Text("A").I32(1).Text("m").U8(2).I32(2).U8(9).I32(id);
            b.U8(6).I32(id).Text("s");
            if (twice) b.U8(6).I32(id).Text("t");
            return b.U8(11).bytes;
        };
        const auto once = stream(false);
        const NrbfDocument document(once);
        EXPECT_EQ(document.Root().Member("m").OptionalString(), "s") << id;
        // The reference itself is valid here; the second definition alone must cause the refusal.
        EXPECT_NE(Describe(stream(true)).find("object id " + std::to_string(id) + " is defined twice"),
                  std::string::npos)
            << id;
    }
    // 0x80000001 is -2147483647, one above the lowest 32-bit value. Negating it still fits in 32
    // bits.
    for (const std::int32_t id : {-1, -16, -17, -100000, static_cast<std::int32_t>(0x80000001)}) {
        // A.n is a nested record of class N with a negative id; A.k is a second N by ClassWithId.
        RecordBytes b;
        b.Header().Library(2, Lib).U8(5).I32(1).Text("A").I32(2).Text("n").Text("k").U8(2).U8(2).I32(2);
        // N has no members, so its record ends with the library id and the second N needs no
        // values.
        b.U8(5).I32(id).Text("N").I32(0).I32(2);
        // The first number is the new record's own id, the second names the record whose class it
        // shares. For -1, adding one would give the invalid id 0, so -2 is used.
        b.U8(1).I32(id == -1 ? -2 : id + 1).I32(id);
        b.U8(11);
        const NrbfDocument document(b.bytes);
        EXPECT_EQ(document.Root().Member("k").Record().Class().name, "N") << id;
    }
}

TEST(NrbfDocument, KeepsEveryRecordMemberAndValueOfALargeGraph) {
    // A root of 60 Int32 members and one object member holding an array of 40 strings.
    constexpr int Members = 60, Strings = 40;
    RecordBytes b;
    // The count includes the object member added after the 60 numbers, 61 in all.
    b.Header().Library(2, Lib).U8(5).I32(1).Text("Big").I32(Members + 1);
    for (int i = 0; i < Members; ++i) b.Text("m" + std::to_string(i));
    b.Text("list");
    // All type codes come first, in member order. Then follows the extra information, which only
    // the 60 primitives have, and then the library id and the values.
    for (int i = 0; i < Members; ++i) b.U8(0);
    b.U8(2);
    for (int i = 0; i < Members; ++i) b.U8(8);
    b.I32(2);
    for (int i = 0; i < Members; ++i) b.I32(i * 3);
    // The list is given as a reference to object 3, which is defined right after the root. The
    // strings take ids 10 to 49, clear of 1 and 3.
    b.U8(9).I32(3);
    b.U8(17).I32(3).I32(Strings);
    for (int i = 0; i < Strings; ++i) b.U8(6).I32(10 + i).Text("s" + std::to_string(i));
    b.U8(11);
    const NrbfDocument document(b.bytes);
    const RecordView root = document.Root();
    // Each number is three times its index, so m7 must read 21; a value shifted by one member
    // would show up.
    for (int i = 0; i < Members; ++i) EXPECT_EQ(root.Member("m" + std::to_string(i)).Int32(), i * 3);
    const RecordView list = root.Member("list").Record();
    ASSERT_EQ(list.ItemCount(), static_cast<std::size_t>(Strings));
    for (int i = 0; i < Strings; ++i) EXPECT_EQ(list.Item(i).OptionalString(), "s" + std::to_string(i));
}
