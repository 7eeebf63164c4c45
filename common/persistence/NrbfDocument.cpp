/*
 * Decodes a .NET binary formatter stream in one forward pass into flat tables of records, classes,
 * members and values that point to each other by index. The document's constructor runs
 * NrbfParser: Parse checks the header and reads records up to MessageEnd, while ObjectRecord,
 * ClassRecord, ArrayRecord and Value call one another for nested ones. Names and strings are views
 * into the input, which must outlive the document. Nested records may grow the tables, so indexes,
 * not references, are held across such calls. Malformed input throws RecordDecodingError out of
 * the constructor.
 */
#include "common/persistence/NrbfDocument.h"

#include "common/persistence/RecordDecodingError.h"
#include "common/persistence/RecordView.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <string>

namespace Assets::Common::Scripts::Serialization {

// ---- NrbfIdMap ----

NrbfIdMap::Slot* NrbfIdMap::Locate(std::int32_t id) {
    // The mask stands in for a modulo, so the table size must be a power of two, and the table
    // must not be empty. The probe below ends because InsertSlot leaves at least half of the slots
    // free.
    const std::size_t mask = slots.size() - 1;
    // The id is made unsigned first, so negative ids hash too and the product wraps instead of
    // overflowing. With 16 slots, ids 1 and 17 both start at slot 1; the later one moves on to
    // slot 2 if that is free.
    std::size_t at = (static_cast<std::uint32_t>(id) * 2654435761u) & mask;
    while (slots[at].id != Empty && slots[at].id != id) at = (at + 1) & mask;
    // Either the slot that holds the id or the empty one where it belongs. Growing the table
    // invalidates the pointer.
    return &slots[at];
}

void NrbfIdMap::Grow() {
    // The same allocator is passed on because swapping pmr vectors whose allocators differ is
    // undefined.
    std::pmr::vector<Slot> old(slots.get_allocator());
    old.swap(slots);
    // Starting at 16 and doubling keeps the size a power of two. A slot's position depends on the
    // mask, so the old entries are located anew below rather than copied across.
    slots.assign(old.empty() ? 16 : old.size() * 2, Slot{Empty, 0});
    for (const Slot& slot : old)
        if (slot.id != Empty) *Locate(slot.id) = slot;
}

bool NrbfIdMap::InsertSlot(std::int32_t id, std::uint32_t value) {
    // Growing comes before Locate, which needs a free slot to stop at and whose pointer a later
    // resize would break. A table of 16 takes 8 ids: the ninth gives 18 > 16 and doubles it to 32.
    if ((used + 1) * 2 > slots.size()) Grow();
    Slot* slot = Locate(id);
    // An id already present keeps its old value, and false tells the caller so.
    if (slot->id == id) return false;
    *slot = {id, value};
    ++used;
    return true;
}

std::uint32_t NrbfIdMap::FindSlot(std::int32_t id) const {
    // Without slots, size minus one would wrap round to a huge mask and the probe would read
    // outside the table.
    if (slots.empty()) return Absent;
    const std::size_t mask = slots.size() - 1;
    std::size_t at = (static_cast<std::uint32_t>(id) * 2654435761u) & mask;
    // Hash and step must stay the same as in Locate, or stored ids would be missed. The first
    // empty slot proves the id absent, which relies on no single slot ever being emptied again.
    while (slots[at].id != Empty) {
        if (slots[at].id == id) return slots[at].value;
        at = (at + 1) & mask;
    }
    return Absent;
}

// ---- parsing ----

namespace {

// These types carry an object id and become an NrbfRecord. Parse accepts them between records, and
// Value accepts them in place of a member or element.
bool IsObjectRecord(std::uint8_t type) {
    switch (static_cast<RecordType>(type)) {
    case RecordType::ClassWithId:
    case RecordType::SystemClassWithMembers:
    case RecordType::ClassWithMembers:
    case RecordType::SystemClassWithMembersAndTypes:
    case RecordType::ClassWithMembersAndTypes:
    case RecordType::BinaryObjectString:
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return true;
    default: return false;
    }
}

bool IsKnownRecord(std::uint8_t type) {
    // Relies on the codes from zero to ArraySingleString having no gaps; the two method records
    // lie beyond that range and are tested one by one.
    return type <= static_cast<std::uint8_t>(RecordType::ArraySingleString) ||
           type == static_cast<std::uint8_t>(RecordType::MethodCall) ||
           type == static_cast<std::uint8_t>(RecordType::MethodReturn);
}

std::string RecordName(std::uint8_t type) {
    // ToString is asked for a name only when the code is a known one; other codes appear in the
    // message as a number.
    if (IsKnownRecord(type)) return std::string(ToString(static_cast<RecordType>(type)));
    return "unknown record type " + std::to_string(type);
}

// Zero passes, as it stands for the types whose length is read from the bytes (see TextPrimitive);
// a negative size marks a code to refuse.
bool IsMemberPrimitive(std::uint8_t code) { return PrimitiveSize(static_cast<PrimitiveType>(code)) >= 0; }

} // namespace

// Works for the length of one Parse call and writes straight into the document's tables. Its own
// state is just the read position and the bounds of the input.
class NrbfParser {
public:
    explicit NrbfParser(NrbfDocument& doc)
        : doc(doc), begin(doc.bytes.data()), at(begin), end(begin + doc.bytes.size()) {}

    void Parse();

private:
    // Being cold and never inlined, the throwing code stays out of the parsing functions, and
    // noreturn lets a check end a function without a dummy return value.
    [[noreturn, gnu::cold, gnu::noinline]] void Fail(std::size_t offset, const std::string& reason) const {
        throw RecordDecodingError(offset, reason);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void Fail(std::size_t offset, const char* reason) const {
        throw RecordDecodingError(offset, reason);
    }
    // The reason is built only on failure, out of the parsing functions' way.
    template <class Reason>
    [[noreturn, gnu::cold, gnu::noinline]] void FailLazy(std::size_t offset, Reason reason) const {
        throw RecordDecodingError(offset, reason());
    }
    std::size_t Offset() const { return static_cast<std::size_t>(at - begin); }
    std::size_t Left() const { return static_cast<std::size_t>(end - at); }

    // Compares the count with the bytes left, so that no pointer past the end is ever formed. It
    // must run before the position moves: Truncated then reports the offset where the item starts.
    // The text in `what` completes the phrase "the stream ends inside".
    void Need(std::size_t count, const char* what) const {
        if (Left() < count) [[unlikely]]
            Truncated(count, what);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void Truncated(std::size_t count, const char* what) const {
        Fail(Offset(), std::string("the stream ends inside ") + what + " (" + std::to_string(count) +
                           " bytes needed, " + std::to_string(Left()) + " left)");
    }
    std::uint8_t U8(const char* what) {
        Need(1, what);
        return *at++;
    }
    template <class T>
    T Fixed(const char* what) {
        // The input has no alignment, so the value is copied out bytewise instead of being read
        // through a cast pointer.
        Need(sizeof(T), what);
        T value;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&value, at, sizeof(T));
        } else {
            value = 0;
            // The stream is little-endian: byte i is shifted up by 8 * i bits, so the bytes 2C 01
            // give 0x012C, which is 300, on a big-endian host too.
            for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(at[i]) << (8 * i));
        }
        at += sizeof(T);
        return value;
    }
    // Takes the widths PrimitiveSize gives; a count other than 1, 2 or 4 reads eight bytes. Narrow
    // values are zero-extended, so a two-byte -1 arrives as 0xFFFF and whoever reads the bits must
    // narrow them before using the sign.
    std::uint64_t Little(std::size_t count, const char* what) {
        switch (count) {
        case 1: return U8(what);
        case 2: return Fixed<std::uint16_t>(what);
        case 4: return Fixed<std::uint32_t>(what);
        default: return Fixed<std::uint64_t>(what);
        }
    }
    std::int32_t I32(const char* what) { return static_cast<std::int32_t>(Fixed<std::uint32_t>(what)); }

    // Negative ids are accepted here. NewRecord stores them without an entry in recordIds, and a
    // MemberReference cannot name them because Value demands a positive id.
    std::int32_t ObjectId(const char* what) {
        const std::size_t offset = Offset();
        const std::int32_t id = I32(what);
        if (id == 0 || id == std::numeric_limits<std::int32_t>::min())
            FailLazy(offset, [&] { return "invalid object id " + std::to_string(id); });
        return id;
    }

    [[gnu::always_inline]] std::string_view Text(const char* what);
    std::uint32_t LongLength(const char* what, std::size_t offset);
    [[gnu::always_inline]] bool IsAscii(const std::uint8_t* text, std::size_t length) const;
    void CheckUtf8(const std::uint8_t* text, std::size_t length, std::size_t offset) const;
    // Values are written field by field where they stay: a value built aside and copied whole
    // makes the copy wait on the narrow stores that built it.
    static void Put(NrbfValue& value, ValueKind kind, PrimitiveType primitive, std::size_t offset, std::uint32_t slot,
                    std::uint32_t length, std::uint64_t bits) {
        value.kind = kind;
        value.primitive = primitive;
        value.offset = static_cast<std::uint32_t>(offset);
        value.slot = slot;
        value.length = length;
        value.bits = bits;
    }
    [[gnu::always_inline]] void RawPrimitive(PrimitiveType type, std::size_t offset, std::uint32_t slot,
                                             NrbfValue& value) {
        // The fixed-size types go on to Little; zero and negative sizes go to TextPrimitive, which
        // either reads a variable-length value or reports the code.
        const int size = PrimitiveSize(type);
        if (size <= 0) [[unlikely]]
            return TextPrimitive(type, offset, slot, value);
        const std::uint64_t bits = Little(static_cast<std::size_t>(size), "a primitive value");
        // The top two bits of a DateTime hold its kind, not ticks. They are masked off for the
        // range check but stay in the stored bits.
        if (type == PrimitiveType::DateTime &&
            (bits & 0x3FFFFFFFFFFFFFFFull) > static_cast<std::uint64_t>(MaxDateTimeTicks)) [[unlikely]]
            Fail(offset, "DateTime ticks out of range");
        Put(value, ValueKind::Primitive, type, offset, slot, 0, bits);
    }
    // Char and Decimal values, and codes that are no primitive.
    void TextPrimitive(PrimitiveType type, std::size_t offset, std::uint32_t slot, NrbfValue& value);
    void TypeInfo(MemberType& type, BinaryType binary);
    std::string_view LibraryName(std::int32_t id, std::size_t offset) const;
    void Library();
    std::uint32_t ObjectRecord(std::uint8_t type, std::size_t offset, int depth);
    std::uint32_t ClassRecord(std::uint8_t type, std::size_t offset, int depth);
    // A class's name, members and member types; its index among the classes.
    std::uint32_t ClassMetadata(RecordType recordType);
    std::uint32_t ArrayRecord(std::uint8_t type, std::size_t offset, int depth);
    // Reads one member or element value into `into()`, asked for only once nested records are
    // read (they may move the value table); `nullRun` receives the slots a null run covers.
    template <class Into>
    void Value(BinaryType binary, PrimitiveType primitive, std::uint32_t slot, int depth, bool inArray,
               std::int64_t& nullRun, Into into);
    std::uint32_t AddRecord(const NrbfRecord& record);
    // A new record of that id at that offset; a positive id may be defined once.
    std::uint32_t NewRecord(std::int32_t id, std::size_t offset);
    void CheckReferences() const;

    NrbfDocument& doc;
    const std::uint8_t* begin;
    // Stays between begin and end: wherever it advances, the bytes left have been checked first.
    const std::uint8_t* at;
    const std::uint8_t* end;
};

void NrbfParser::Parse() {
    // Records and values keep their offsets in 32 bits; this limit is what lets the casts further
    // down lose nothing.
    if (doc.bytes.size() > std::numeric_limits<std::uint32_t>::max()) Fail(0, "the stream is larger than 4 GiB");
    if (doc.bytes.empty()) Fail(0, "the stream is empty");
    const std::uint8_t first = U8("the header");
    if (first != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
        FailLazy(0, [&] { return "the stream does not start with a SerializationHeader (" + RecordName(first) + ")"; });
    // The root can be looked up only after all records are read, so its id is kept until then. It
    // lies at offset 1, right after the type byte, which is the offset reported if the root is
    // missing.
    const std::int32_t rootId = I32("the header");
    // The second header field is not used, but its four bytes must be consumed to reach the
    // version.
    I32("the header");
    const std::size_t versionOffset = Offset();
    const std::int32_t major = I32("the header");
    const std::int32_t minor = I32("the header");
    if (major != 1 || minor != 0)
        FailLazy(versionOffset,
                 [&] { return "unsupported format version " + std::to_string(major) + "." + std::to_string(minor); });
    for (;;) {
        // Taken before the type byte, so a record's offset is that of its type, with the object id
        // one byte later.
        const std::size_t offset = Offset();
        if (at == end) Fail(offset, "the stream ends before MessageEnd");
        const std::uint8_t type = *at++;
        // MessageEnd alone ends the loop without an error. Running out of bytes first is a
        // failure, even when the last record was complete.
        if (type == static_cast<std::uint8_t>(RecordType::MessageEnd)) break;
        if (type == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
            Library();
        } else if (IsObjectRecord(type)) {
            ObjectRecord(type, offset, 1);
        } else if (!IsKnownRecord(type)) {
            FailLazy(offset, [&] { return RecordName(type); });
        } else if (type == static_cast<std::uint8_t>(RecordType::MethodCall) ||
                   type == static_cast<std::uint8_t>(RecordType::MethodReturn)) {
            FailLazy(offset, [&] { return "unsupported record " + RecordName(type); });
        } else {
            FailLazy(offset, [&] { return RecordName(type) + " cannot stand between records"; });
        }
    }
    // One past the MessageEnd byte; whatever follows in the input is not looked at.
    doc.endOffset = Offset();
    // A reference may name an object that comes later in the stream, so the check has to wait
    // until recordIds is complete.
    CheckReferences();
    std::uint32_t root = rootId > 0 ? doc.recordIds.Find(rootId) : NrbfIdMap::Absent;
    // Negative ids are not in recordIds, so they take a scan, which stops at the first match. A
    // root id of zero finds nothing in either way and fails below.
    if (rootId < 0) {
        for (std::uint32_t i = 0; i < doc.records.size() && root == NrbfIdMap::Absent; ++i)
            if (doc.records[i].id == rootId) root = i;
    }
    if (root == NrbfIdMap::Absent)
        FailLazy(1, [&] { return "the root object " + std::to_string(rootId) + " is not in the stream"; });
    // Set before the check on the kind, which reads it. Once Parse returns, the index is sure to
    // name a class record.
    doc.rootIndex = root;
    if (doc.records[doc.rootIndex].kind != RecordKind::Class)
        Fail(doc.records[doc.rootIndex].offset, "the root object is not a class record");
}

inline std::string_view NrbfParser::Text(const char* what) {
    const std::size_t offset = Offset();
    std::uint32_t length;
    // Lengths below 128 fit in one byte. At the end of the input LongLength is called instead, and
    // its first read reports the truncation.
    if (at != end && *at < 0x80) [[likely]] {
        length = *at++;
    } else {
        length = LongLength(what, offset);
    }
    // Must come before IsAscii, which reads the whole length without checking it. The error points
    // at the length prefix, whereas a UTF-8 error points at the offending character.
    if (length > Left()) [[unlikely]]
        FailLazy(offset, [&] {
            return std::string("length ") + std::to_string(length) + " of " + what + " exceeds the " +
                   std::to_string(Left()) + " bytes left";
        });
    if (!IsAscii(at, length)) [[unlikely]]
        CheckUtf8(at, length, Offset());
    // The view refers to the input bytes and copies nothing.
    std::string_view text(reinterpret_cast<const char*>(at), length);
    at += length;
    return text;
}

std::uint32_t NrbfParser::LongLength(const char* what, std::size_t offset) {
    std::uint32_t length = 0;
    // Seven bits come from each byte, lowest first, and the high bit says that more follow: AC 02
    // gives 0x2C + (2 << 7) = 300.
    for (int shift = 0;; shift += 7) {
        const std::uint8_t part = U8(what);
        // The fifth byte may add just three bits, which keeps the result within 31 bits. The test
        // also covers the continuation bit, so the loop never reaches a shift of 35.
        if (shift == 28 && (part & 0xF8) != 0)
            FailLazy(offset, [&] { return std::string("bad 7-bit length of ") + what; });
        length |= static_cast<std::uint32_t>(part & 0x7F) << shift;
        if ((part & 0x80) == 0) break;
    }
    if (length > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        FailLazy(offset, [&] { return std::string("bad 7-bit length of ") + what; });
    return length;
}

inline bool NrbfParser::IsAscii(const std::uint8_t* text, std::size_t length) const {
#if defined(__SSE2__)
    // Sixteen bytes at a time, the last block overlapping; a short text reads the bytes after it
    // when the stream has them, and ignores them.
    if (length >= 16) {
        // The first and last blocks cover texts up to 32 bytes, most names, with no loop.
        __m128i high = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length - 16)));
        // Fills the gap between the first and last block. For 40 bytes those cover 0-15 and 24-39,
        // and one turn at i = 16 covers 16-31; for 32 bytes or fewer there is no turn.
        for (std::size_t i = 16; i + 16 < length; i += 16)
            high = _mm_or_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        // The mask collects the top bit of all sixteen bytes, and that bit is clear in ASCII.
        return _mm_movemask_epi8(high) == 0;
    }
    if (static_cast<std::size_t>(end - text) >= 16) {
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text))));
        // The length is below 16 here, so the shift is in range. A length of 3 gives the mask
        // 0b111, which drops the bytes after the text; a length of 0 gives an empty mask and
        // passes.
        return (mask & ((1u << length) - 1)) == 0;
    }
#endif
    // Reached for short texts near the end of the input, where a 16-byte load would run past it,
    // and on builds without SSE2.
    std::uint8_t high = 0;
    for (std::size_t i = 0; i < length; ++i) high |= text[i];
    return (high & 0x80) == 0;
}

void NrbfParser::CheckUtf8(const std::uint8_t* text, std::size_t length, std::size_t offset) const {
    std::size_t i = 0;
    while (i < length) {
        // Runs of ASCII eight at a time.
        if (i + 8 <= length) {
            std::uint64_t chunk;
            // memcpy again because the text can start at any address. The test on the top bits
            // does not depend on byte order.
            std::memcpy(&chunk, text + i, 8);
            if ((chunk & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const std::uint8_t lead = text[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t point;
        // C0 and C1 could only begin an overlong form, and leads above F4 lie beyond U+10FFFF.
        // Bytes 80 to BF are continuations and cannot lead.
        if (lead >= 0xC2 && lead <= 0xDF) extra = 1, point = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, point = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, point = lead & 0x07;
        else Fail(offset + i, "invalid UTF-8");
        // The last continuation byte is at i + extra and must lie inside the text, or the loop
        // below would read beyond it.
        if (i + extra >= length) Fail(offset + i, "invalid UTF-8");
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) Fail(offset + i, "invalid UTF-8");
            // Each continuation adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            point = (point << 6) | (text[i + k] & 0x3F);
        }
        // Refuses characters written longer than needed, such as E0 80 80, then the surrogates
        // D800 to DFFF, and points above 10FFFF. Two-byte forms need no test here, since their
        // lead byte already rules out overlong ones.
        if ((extra == 2 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) ||
            (extra == 3 && (point < 0x10000 || point > 0x10FFFF)))
            Fail(offset + i, "invalid UTF-8");
        i += extra + 1;
    }
}

void NrbfParser::TextPrimitive(PrimitiveType type, std::size_t offset, std::uint32_t slot, NrbfValue& value) {
    if (type == PrimitiveType::Char) {
        Need(1, "a Char value");
        const std::uint8_t lead = *at;
        // A rough length taken from the lead byte alone. A stray continuation such as 0x85 counts
        // as 2 and is then refused by CheckUtf8, which needs the whole length to be present.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        Need(length, "a Char value");
        CheckUtf8(at, length, offset);
        // Four bytes encode a point above U+FFFF, which takes two UTF-16 units, while a Char holds
        // one.
        if (length == 4) Fail(offset, "a Char value outside the basic plane");
        // The bits hold the position of the character's bytes, not the character. That position
        // survives when Value later moves the value's offset back to the start of its record.
        Put(value, ValueKind::Primitive, type, offset, slot, static_cast<std::uint32_t>(length), offset);
        at += length;
        return;
    }
    if (type == PrimitiveType::Decimal) {
        const std::string_view text = Text("a Decimal value");
        // A minus sign is allowed in first place only; with the loop starting after it, a second
        // one fails. "-12.5", "5." and ".5" pass, while "-", "." and the empty text fail for lack
        // of a digit.
        std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
        bool digits = false, point = false;
        for (; i < text.size(); ++i) {
            if (text[i] >= '0' && text[i] <= '9') digits = true;
            else if (text[i] == '.' && !point) point = true;
            else Fail(offset, "a Decimal value that is not a number");
        }
        if (!digits) Fail(offset, "a Decimal value that is not a number");
        // Length and bits locate the digits in the stream, past the length prefix. With the prefix
        // at offset 100 and the text "12.5", the length is 4 and the bits are 101.
        Put(value, ValueKind::Primitive, type, offset, slot, static_cast<std::uint32_t>(text.size()),
            static_cast<std::uint64_t>(text.data() - reinterpret_cast<const char*>(begin)));
        return;
    }
    FailLazy(offset, [&] { return "unknown primitive type code " + std::to_string(static_cast<int>(type)); });
}

std::string_view NrbfParser::LibraryName(std::int32_t id, std::size_t offset) const {
    const std::uint32_t index = doc.libraryIds.Find(id);
    // The library must already have been read when a class names it; unlike object references, a
    // library id cannot point forward.
    if (index == NrbfIdMap::Absent) [[unlikely]]
        FailLazy(offset, [&] { return "library " + std::to_string(id) + " is not defined before its use"; });
    return doc.libraries[index];
}

void NrbfParser::TypeInfo(MemberType& type, BinaryType binary) {
    type.binary = binary;
    const std::size_t offset = Offset();
    // Reads the extra bytes that follow from the type code: one byte for the primitive kinds, a
    // name for a system class, a name and a library id for other classes, and nothing for the
    // rest.
    switch (binary) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: {
        const std::uint8_t code = U8("member type information");
        if (!IsMemberPrimitive(code))
            FailLazy(offset, [&] { return "unknown primitive type code " + std::to_string(code); });
        type.primitive = static_cast<PrimitiveType>(code);
        break;
    }
    case BinaryType::SystemClass: type.type.name = Text("a class name"); break;
    case BinaryType::Class: {
        type.type.name = Text("a class name");
        const std::size_t libraryOffset = Offset();
        type.type.library = LibraryName(I32("a library id"), libraryOffset);
        break;
    }
    default: break;
    }
}

void NrbfParser::Library() {
    const std::size_t offset = Offset();
    const std::int32_t id = I32("a BinaryLibrary record");
    if (id <= 0) FailLazy(offset, [&] { return "invalid library id " + std::to_string(id); });
    const std::string_view name = Text("a library name");
    // The index is the size before the push, so the insert and the push must stay together for
    // libraryIds to match the list. Inserting first also means a duplicate id never adds a name.
    if (!doc.libraryIds.Insert(id, static_cast<std::uint32_t>(doc.libraries.size())))
        FailLazy(offset, [&] { return "library id " + std::to_string(id) + " is defined twice"; });
    doc.libraries.push_back(name);
}

std::uint32_t NrbfParser::AddRecord(const NrbfRecord& record) {
    const std::uint32_t index = NewRecord(record.id, record.offset);
    // Overwrites everything NewRecord has set, including id and offset, which are the same values
    // because they came from this record.
    doc.records[index] = record;
    return index;
}

std::uint32_t NrbfParser::NewRecord(std::int32_t id, std::size_t offset) {
    const auto index = static_cast<std::uint32_t>(doc.records.size());
    // The index is registered before the record is pushed, so it must equal the size at this
    // point. Negative ids skip the map and may repeat. The error points past the type byte, at the
    // id itself.
    if (id > 0 && !doc.recordIds.Insert(id, index))
        FailLazy(offset + 1, [&] { return "object id " + std::to_string(id) + " is defined twice"; });
    // The new entry holds no defined values until the assignments below, so a field added to
    // NrbfRecord needs a line here too.
    NrbfRecord& record = doc.records.push_uninitialized();
    record.kind = RecordKind::Class;
    record.visiting = false;
    record.id = id;
    record.offset = static_cast<std::uint32_t>(offset);
    record.classIndex = 0;
    record.firstValue = 0;
    record.valueCount = 0;
    record.length = 0;
    record.element = MemberType::Object();
    record.text = {};
    return index;
}

std::uint32_t NrbfParser::ObjectRecord(std::uint8_t type, std::size_t offset, int depth) {
    // Value calls back with depth + 1 for each nested record, so this limit bounds the recursion
    // and with it the stack a hostile or damaged stream can use.
    if (depth > NrbfDocument::MaxNesting)
        FailLazy(offset, [&] { return "records nested deeper than " + std::to_string(NrbfDocument::MaxNesting); });
    switch (static_cast<RecordType>(type)) {
    case RecordType::BinaryObjectString: {
        const std::int32_t id = ObjectId("a BinaryObjectString record");
        const std::string_view text = Text("a string");
        // The id and the text are read first, since both precede anything that could be stored;
        // the record is then added and completed with no parsing in between.
        const std::uint32_t index = NewRecord(id, offset);
        NrbfRecord& record = doc.records[index];
        record.kind = RecordKind::String;
        record.text = text;
        return index;
    }
    case RecordType::BinaryArray:
    case RecordType::ArraySinglePrimitive:
    case RecordType::ArraySingleObject:
    case RecordType::ArraySingleString: return ArrayRecord(type, offset, depth);
    default: return ClassRecord(type, offset, depth);
    }
}

std::uint32_t NrbfParser::ClassRecord(std::uint8_t type, std::size_t offset, int depth) {
    const auto recordType = static_cast<RecordType>(type);
    const std::int32_t id = ObjectId("a class record");
    std::uint32_t classIndex;
    if (recordType == RecordType::ClassWithId) {
        const std::size_t metadataOffset = Offset();
        const std::int32_t metadataId = I32("a ClassWithId record");
        // A ClassWithId carries no names or types of its own but borrows those of an earlier
        // object. Only records that spelled out their metadata are entered in classIds, so it
        // cannot name another ClassWithId.
        classIndex = doc.classIds.Find(metadataId);
        if (classIndex == NrbfIdMap::Absent)
            FailLazy(metadataOffset, [&] {
                return "ClassWithId names object " + std::to_string(metadataId) +
                       ", which has no class record before it";
            });
    } else {
        classIndex = ClassMetadata(recordType);
        // Entered before the member values are read, so an object nested in this one can already
        // reuse its class.
        doc.classIds.Assign(id, classIndex);
    }
    const NrbfClass& info = doc.classes[classIndex];
    // Copied out because nested records can add classes and move the table that `info` refers to.
    const std::uint32_t count = info.memberCount;
    const std::uint32_t firstMember = info.firstMember;
    // Every value takes at least one byte: no allocation beyond what the bytes left can hold.
    if (count > Left())
        FailLazy(offset, [&] {
            return std::to_string(count) + " member values exceed the " + std::to_string(Left()) + " bytes left";
        });
    const auto firstValue = static_cast<std::uint32_t>(doc.values.size());
    const std::uint32_t index = NewRecord(id, offset);
    {
        // Built in place; nested records may move the table, so the reference ends here.
        NrbfRecord& record = doc.records[index];
        record.kind = RecordKind::Class;
        record.classIndex = classIndex;
        record.firstValue = firstValue;
        record.valueCount = count;
    }
    // Reserves the whole run before any nested record appends its own values, which keeps this
    // object's members side by side at firstValue + i. The entries are undefined until the loop
    // fills them in order.
    doc.values.resize_uninitialized(firstValue + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Nested records append members and values: index, never hold references.
        const MemberType& member = doc.members[firstMember + i].type;
        // Primitives, most members, nest nothing: read here, without the call.
        if (member.binary == BinaryType::Primitive) {
            RawPrimitive(member.primitive, Offset(), i, doc.values[firstValue + i]);
            continue;
        }
        // Not read afterwards: with inArray false, Value refuses null runs and leaves this at
        // zero.
        std::int64_t nullRun = 0;
        // The types go in by value because `member` may dangle once a nested record adds members.
        // The lambda looks the slot up by index at the moment of writing, for the same reason.
        Value(member.binary, member.primitive, i, depth, false, nullRun,
              [this, at = firstValue + i]() -> NrbfValue& { return doc.values[at]; });
    }
    return index;
}

std::uint32_t NrbfParser::ClassMetadata(RecordType recordType) {
    const auto classIndex = static_cast<std::uint32_t>(doc.classes.size());
    // The reference stays valid through this function, as reading names and types adds no classes.
    NrbfClass& info = doc.classes.emplace_back();
    info.name.name = Text("a class name");
    const std::size_t countOffset = Offset();
    const std::int32_t count = I32("a member count");
    if (count < 0) FailLazy(countOffset, [&] { return "negative member count " + std::to_string(count); });
    // A member name takes at least its length byte, so a larger count cannot be honest; checking
    // it here keeps the resize below in proportion to the input.
    if (static_cast<std::size_t>(count) > Left())
        FailLazy(countOffset, [&] {
            return "member count " + std::to_string(count) + " exceeds the " + std::to_string(Left()) + " bytes left";
        });
    const auto firstMember = static_cast<std::uint32_t>(doc.members.size());
    info.firstMember = firstMember;
    info.memberCount = static_cast<std::uint32_t>(count);
    doc.members.resize(firstMember + static_cast<std::uint32_t>(count));
    // A plain pointer is fine here because nothing else in this function grows the member table.
    MemberSchema* members = doc.members.data() + firstMember;
    for (std::int32_t i = 0; i < count; ++i) members[i].name = Text("a member name");
    if (recordType == RecordType::ClassWithMembersAndTypes ||
        recordType == RecordType::SystemClassWithMembersAndTypes) {
        Need(static_cast<std::size_t>(count), "member types");
        for (std::int32_t i = 0; i < count; ++i) {
            // All type codes are checked before any of them is used, and `at` has not moved yet,
            // so the offset of a bad one is Offset() + i.
            const std::uint8_t code = at[i];
            if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
                FailLazy(Offset() + static_cast<std::size_t>(i),
                         [&] { return "unknown binary type code " + std::to_string(code); });
        }
        // The codes come first as one block and their details follow in the same order, so two
        // positions are needed: this pointer walks the codes while `at` walks the details.
        // Primitive, String, Class is followed by one primitive code, nothing, then a name and a
        // library id.
        const std::uint8_t* codes = at;
        at += count;
        for (std::int32_t i = 0; i < count; ++i) {
            const auto binary = static_cast<BinaryType>(codes[i]);
            // Most members are primitives or need no type information.
            if (binary == BinaryType::Primitive) {
                const std::size_t offset = Offset();
                const std::uint8_t code = U8("member type information");
                if (!IsMemberPrimitive(code)) [[unlikely]]
                    FailLazy(offset, [&] { return "unknown primitive type code " + std::to_string(code); });
                members[i].type.binary = binary;
                members[i].type.primitive = static_cast<PrimitiveType>(code);
            } else if (binary == BinaryType::String || binary == BinaryType::Object) {
                members[i].type.binary = binary;
            } else {
                TypeInfo(members[i].type, binary);
            }
        }
    }
    // The library id stands last, after any type details. System classes have none, so their
    // library name stays unset.
    if (recordType == RecordType::ClassWithMembersAndTypes || recordType == RecordType::ClassWithMembers) {
        const std::size_t libraryOffset = Offset();
        doc.classes[classIndex].name.library = LibraryName(I32("a library id"), libraryOffset);
    }
    return classIndex;
}

std::uint32_t NrbfParser::ArrayRecord(std::uint8_t type, std::size_t offset, int depth) {
    const auto recordType = static_cast<RecordType>(type);
    // Built aside and added at the end, because nested records are added to the table while the
    // elements are read.
    NrbfRecord record;
    record.kind = RecordKind::Array;
    record.offset = static_cast<std::uint32_t>(offset);
    record.id = ObjectId("an array record");
    std::size_t lengthOffset;
    if (recordType == RecordType::BinaryArray) {
        const std::size_t shapeOffset = Offset();
        const std::uint8_t shape = U8("a BinaryArray record");
        if (shape > 5) FailLazy(shapeOffset, [&] { return "unknown array type code " + std::to_string(shape); });
        const std::int32_t rank = I32("a BinaryArray record");
        // Only a plain one-dimensional array is read. Codes 1 to 5, or another rank, are reported
        // as unsupported, and higher codes as unknown.
        if (shape != 0 || rank != 1)
            FailLazy(shapeOffset, [&] {
                return "unsupported array shape " + std::to_string(shape) + " of rank " + std::to_string(rank);
            });
        lengthOffset = Offset();
        record.length = I32("an array length");
        const std::size_t typeOffset = Offset();
        const std::uint8_t code = U8("an array element type");
        if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            FailLazy(typeOffset, [&] { return "unknown binary type code " + std::to_string(code); });
        TypeInfo(record.element, static_cast<BinaryType>(code));
    } else {
        lengthOffset = Offset();
        record.length = I32("an array length");
        if (recordType == RecordType::ArraySinglePrimitive) {
            const std::size_t typeOffset = Offset();
            const std::uint8_t code = U8("an array element type");
            if (!IsMemberPrimitive(code))
                FailLazy(typeOffset, [&] { return "unknown primitive type code " + std::to_string(code); });
            record.element = MemberType::Primitive(static_cast<PrimitiveType>(code));
        } else {
            record.element = recordType == RecordType::ArraySingleString ? MemberType::String() : MemberType::Object();
        }
    }
    // Checked after the element type has been read, hence the saved offset of the length field.
    if (record.length < 0)
        FailLazy(lengthOffset, [&] { return "negative array length " + std::to_string(record.length); });
    if (record.element.binary == BinaryType::Primitive) {
        // Raw values; kept as bytes, never as one entry per element.
        record.kind = RecordKind::PrimitiveArray;
        const int size = PrimitiveSize(record.element.primitive);
        // The product is taken in 64 bits and cannot overflow: 1000 eight-byte values need 8000
        // bytes left. For size 0 nothing is known in advance, and the reads in the loop below stop
        // at the end of the input instead.
        if (size > 0 && static_cast<std::uint64_t>(record.length) * static_cast<std::uint64_t>(size) > Left())
            FailLazy(lengthOffset, [&] {
                return "array of " + std::to_string(record.length) + " values exceeds the " + std::to_string(Left()) +
                       " bytes left";
            });
        NrbfValue scratch;
        // Decodes the elements one by one to validate them and to move the position past them; the
        // decoded values are dropped.
        for (std::int32_t i = 0; i < record.length; ++i) RawPrimitive(record.element.primitive, Offset(), 0, scratch);
        return AddRecord(record);
    }
    // Elements are sparse: only non-null ones are kept, so a long null run costs nothing.
    std::pmr::vector<NrbfValue> items(&doc.arena);
    std::int64_t slot = 0;
    // The length is not held against the bytes left, since one short null-run record can cover any
    // number of elements. In an array of 5, an item, a run of 3 nulls and an item leave two values
    // with slots 0 and 4.
    while (slot < record.length) {
        const std::size_t itemOffset = Offset();
        std::int64_t nullRun = 0;
        NrbfValue value;
        Value(record.element.binary, record.element.primitive, static_cast<std::uint32_t>(slot), depth, true, nullRun,
              [&value]() -> NrbfValue& { return value; });
        if (nullRun > 0) {
            // With a length of 5, a run of 4 starting at slot 2 would reach 6 and is refused;
            // without this check the loop would simply end.
            if (slot + nullRun > record.length)
                FailLazy(itemOffset, [&] {
                    return "a run of " + std::to_string(nullRun) + " nulls passes the end of the array of " +
                           std::to_string(record.length);
                });
            slot += nullRun;
            continue;
        }
        if (value.kind != ValueKind::Null) items.push_back(value);
        ++slot;
    }
    // Read after the loop, when nested records have stopped adding values, so the run starts
    // exactly here.
    record.firstValue = static_cast<std::uint32_t>(doc.values.size());
    record.valueCount = static_cast<std::uint32_t>(items.size());
    doc.values.append(items.data(), items.size());
    // The array gets its index after the records nested in it, whereas a class record precedes its
    // own. A duplicate array id is therefore noticed only after the elements.
    return AddRecord(record);
}

template <class Into>
void NrbfParser::Value(BinaryType binary, PrimitiveType primitive, std::uint32_t slot, int depth, bool inArray,
                       std::int64_t& nullRun, Into into) {
    std::size_t offset = Offset();
    if (binary == BinaryType::Primitive) return RawPrimitive(primitive, offset, slot, into());
    std::uint8_t recordType = U8("a member value");
    // Library definitions may stand directly before a value. They are taken in first, and the
    // offset moves on so that it names the record that holds the value.
    while (recordType == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
        Library();
        offset = Offset();
        recordType = U8("a member value");
    }
    switch (static_cast<RecordType>(recordType)) {
    case RecordType::ObjectNull:
        // In an array a single null counts as a run of one, so ArrayRecord handles all nulls in
        // the same way and stores none.
        if (inArray) nullRun = 1;
        return Put(into(), ValueKind::Null, PrimitiveType::None, offset, slot, 0, 0);
    case RecordType::ObjectNullMultiple256:
    case RecordType::ObjectNullMultiple: {
        if (!inArray) FailLazy(offset, [&] { return RecordName(recordType) + " outside an array"; });
        // The short form holds its count in one byte, the other in four.
        const std::int64_t count = recordType == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)
                                       ? U8("a null run")
                                       : I32("a null run");
        // A run of zero would leave nullRun at 0, which ArrayRecord takes to mean that a single
        // item was read.
        if (count < 1) FailLazy(offset, [&] { return "a null run of " + std::to_string(count); });
        nullRun = count;
        return Put(into(), ValueKind::Null, PrimitiveType::None, offset, slot, 0, 0);
    }
    case RecordType::MemberReference: {
        const std::int32_t id = I32("a MemberReference record");
        if (id <= 0) FailLazy(offset, [&] { return "reference to invalid id " + std::to_string(id); });
        // The bits keep the object id, not a record index, because the target may not have been
        // read yet.
        return Put(into(), ValueKind::Reference, PrimitiveType::None, offset, slot, 0, static_cast<std::uint32_t>(id));
    }
    case RecordType::MemberPrimitiveTyped: {
        const std::size_t codeOffset = Offset();
        const std::uint8_t code = U8("a MemberPrimitiveTyped record");
        if (!IsMemberPrimitive(code))
            FailLazy(codeOffset, [&] { return "unknown primitive type code " + std::to_string(code); });
        // Holding the reference is fine here: RawPrimitive adds no records, so the table cannot
        // move.
        NrbfValue& value = into();
        RawPrimitive(static_cast<PrimitiveType>(code), Offset(), slot, value);
        // RawPrimitive recorded where the raw value starts; the offset is put back to the type
        // byte of the enclosing record, as for the other kinds.
        value.offset = static_cast<std::uint32_t>(offset);
        return;
    }
    default: break;
    }
    if (IsObjectRecord(recordType)) {
        // Must finish before into() is called, since reading the nested record can move the table
        // that into() points into. The bits then hold the index of the new record.
        const std::uint32_t record = ObjectRecord(recordType, offset, depth + 1);
        return Put(into(), ValueKind::Record, PrimitiveType::None, offset, slot, 0, record);
    }
    // Reached by types that are neither objects nor handled above. An unknown code and a known but
    // misplaced record get different messages.
    if (!IsKnownRecord(recordType)) FailLazy(offset, [&] { return RecordName(recordType); });
    FailLazy(offset, [&] { return RecordName(recordType) + " cannot stand for a value"; });
}

void NrbfParser::CheckReferences() const {
    for (const NrbfValue& value : doc.values)
        if (value.kind == ValueKind::Reference &&
            doc.recordIds.Find(static_cast<std::int32_t>(value.bits)) == NrbfIdMap::Absent)
            FailLazy(value.offset, [&] {
                return "reference to object " + std::to_string(value.bits) + ", which the stream does not define";
            });
}

// ---- NrbfDocument ----

NrbfDocument::NrbfDocument(std::span<const std::uint8_t> bytes)
    : bytes(bytes), arena(inlineArena.data(), inlineArena.size()), records(&arena), classes(&arena), members(&arena),
      values(&arena), recordIds(&arena), classIds(&arena), libraryIds(&arena), libraries(&arena) {
    // Parse fills the tables initialised above or throws, in which case construction fails and no
    // half-read document can be used.
    NrbfParser(*this).Parse();
}

// The index needs no check, as Parse has either set it to a class record or thrown.
RecordView NrbfDocument::Root() const { return RecordView(*this, rootIndex, records[rootIndex].offset); }

} // namespace Assets::Common::Scripts::Serialization
