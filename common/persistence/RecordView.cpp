/*
 * Holds the out-of-line half of the typed views over a decoded document: error reporting, string
 * access and array access. A value or record of the wrong kind ends in a Fail, which throws
 * RecordDecodingError with the offset of the value or record concerned. The error texts are built
 * from Name and Describe only once a check has failed.
 */
#include "common/persistence/RecordView.h"

#include "common/persistence/RecordDecodingError.h"

namespace Assets::Common::Scripts::Serialization {

// ---- ValueView ----

void ValueView::Fail(const std::string& reason) const { throw RecordDecodingError(value->offset, reason); }

std::string_view ValueView::Name() const {
    if (owner->kind == RecordKind::Class) return doc->MembersOf(doc->ClassAt(owner->classIndex))[value->slot].name;
    return "array element";
}

std::string ValueView::Describe() const {
    switch (value->kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Primitive: return "a " + std::string(ToString(value->primitive));
    case ValueKind::Reference: return "a reference";
    case ValueKind::Record: break;
    }
    // For an inline record the bits are the record's index in the document, so its kind can be
    // looked up directly.
    switch (doc->RecordAt(static_cast<std::uint32_t>(value->bits)).kind) {
    case RecordKind::String: return "a string";
    case RecordKind::Class: return "a class record";
    default: return "an array";
    }
}

void ValueView::NotA(PrimitiveType type) const {
    Fail("'" + std::string(Name()) + "' holds " + Describe() + ", expected a " + std::string(ToString(type)));
}

// Reads the string record directly instead of through a RecordView, so the visiting mark is
// neither tested nor set and one string may be referenced many times.
std::optional<std::string_view> ValueView::OptionalString() const {
    if (value->kind == ValueKind::Null) return std::nullopt;
    if (value->kind == ValueKind::Record || value->kind == ValueKind::Reference) {
        // A reference carries an object id, which Resolve turns into a record index; an inline
        // record already carries the index.
        const std::uint32_t index = value->kind == ValueKind::Record
                                        ? static_cast<std::uint32_t>(value->bits)
                                        : doc->Resolve(static_cast<std::int32_t>(value->bits));
        const NrbfRecord& record = doc->RecordAt(index);
        if (record.kind == RecordKind::String) return record.text;
    }
    Fail("'" + std::string(Name()) + "' holds " + Describe() + ", expected a string");
}

void ValueView::NotAnObject() const {
    Fail("'" + std::string(Name()) + "' holds " + Describe() + ", expected an object");
}

// ---- RecordView ----

void RecordView::Cycle(std::size_t referencedAt) const {
    // Thrown from the constructor before this view takes the mark, so the outer view still clears
    // it when it ends. The offset is that of the referring value.
    throw RecordDecodingError(referencedAt, "cyclic reference to object " + std::to_string(record->id));
}

void RecordView::Fail(const std::string& reason) const { throw RecordDecodingError(record->offset, reason); }

void RecordView::NotA(const char* what) const {
    Fail(std::string("object ") + std::to_string(record->id) + " is not " + what);
}

void RecordView::NoMember(std::string_view name) const {
    Fail(std::string(Class().name) + " has no member '" + std::string(name) + "'");
}

std::string_view RecordView::Text() const {
    Expect(RecordKind::String, "a string");
    return record->text;
}

std::int32_t RecordView::Length() const {
    if (record->kind != RecordKind::Array && record->kind != RecordKind::PrimitiveArray)
        Fail("object " + std::to_string(record->id) + " is not an array");
    return record->length;
}

std::size_t RecordView::ItemCount() const {
    Expect(RecordKind::Array, "an array of objects");
    return record->valueCount;
}

// The index counts stored elements, not slots, and is not checked here: with objects in slots 0
// and 2 only, Item(1) is the one whose Slot is 2. Callers stay below ItemCount.
ValueView RecordView::Item(std::size_t index) const {
    return ValueView(*doc, doc->ValueAt(record->firstValue + static_cast<std::uint32_t>(index)), *record);
}

} // namespace Assets::Common::Scripts::Serialization
