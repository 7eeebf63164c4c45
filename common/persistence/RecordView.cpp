#include "common/persistence/RecordView.h"

#include "common/persistence/RecordDecodingError.h"

#include <utility>

namespace Assets::Common::Scripts::Serialization {

// ---- ValueView ----

void ValueView::Fail(const std::string& reason) const { throw RecordDecodingError(value->offset, reason); }

std::string ValueView::Describe() const {
    switch (value->kind) {
    case ValueKind::Null: return "null";
    case ValueKind::Primitive: return "a " + std::string(ToString(value->primitive));
    case ValueKind::Reference: return "a reference";
    case ValueKind::Record: break;
    }
    switch (doc->RecordAt(static_cast<std::uint32_t>(value->bits)).kind) {
    case RecordKind::String: return "a string";
    case RecordKind::Class: return "a class record";
    default: return "an array";
    }
}

std::uint64_t ValueView::Bits(PrimitiveType type) const {
    if (value->kind != ValueKind::Primitive || value->primitive != type)
        Fail("'" + std::string(name) + "' holds " + Describe() + ", expected a " + std::string(ToString(type)));
    return value->bits;
}

std::optional<std::string_view> ValueView::OptionalString() const {
    if (value->kind == ValueKind::Null) return std::nullopt;
    if (value->kind == ValueKind::Record || value->kind == ValueKind::Reference) {
        const std::uint32_t index = value->kind == ValueKind::Record
                                        ? static_cast<std::uint32_t>(value->bits)
                                        : doc->Resolve(static_cast<std::int32_t>(value->bits));
        const NrbfRecord& record = doc->RecordAt(index);
        if (record.kind == RecordKind::String) return record.text;
    }
    Fail("'" + std::string(name) + "' holds " + Describe() + ", expected a string");
}

RecordView ValueView::Record() const {
    if (value->kind == ValueKind::Record) return RecordView(*doc, static_cast<std::uint32_t>(value->bits), value->offset);
    if (value->kind == ValueKind::Reference)
        return RecordView(*doc, doc->Resolve(static_cast<std::int32_t>(value->bits)), value->offset);
    Fail("'" + std::string(name) + "' holds " + Describe() + ", expected an object");
}

std::optional<RecordView> ValueView::OptionalRecord() const {
    if (value->kind == ValueKind::Null) return std::nullopt;
    return Record();
}

// ---- RecordView ----

RecordView::RecordView(const NrbfDocument& doc, std::uint32_t index, std::size_t referencedAt)
    : doc(&doc), record(&doc.RecordAt(index)) {
    if (record->visiting)
        throw RecordDecodingError(referencedAt, "cyclic reference to object " + std::to_string(record->id));
    record->visiting = true;
}

RecordView::RecordView(RecordView&& other) noexcept : doc(other.doc), record(std::exchange(other.record, nullptr)) {}

RecordView::~RecordView() {
    if (record != nullptr) record->visiting = false;
}

void RecordView::Fail(const std::string& reason) const { throw RecordDecodingError(record->offset, reason); }

void RecordView::Expect(RecordKind kind, const char* what) const {
    if (record->kind != kind) Fail(std::string("object ") + std::to_string(record->id) + " is not " + what);
}

const ClassName& RecordView::Class() const {
    Expect(RecordKind::Class, "a class record");
    return doc->ClassAt(record->classIndex).name;
}

std::size_t RecordView::MemberCount() const {
    Expect(RecordKind::Class, "a class record");
    return record->valueCount;
}

const MemberSchema& RecordView::MemberAt(std::size_t index) const {
    return doc->MemberAt(doc->ClassAt(record->classIndex).firstMember + static_cast<std::uint32_t>(index));
}

ValueView RecordView::ValueAt(std::size_t index) const {
    return ValueView(*doc, doc->ValueAt(record->firstValue + static_cast<std::uint32_t>(index)), MemberAt(index).name);
}

std::optional<ValueView> RecordView::FindMember(std::string_view name) const {
    const std::size_t count = MemberCount();
    for (std::size_t i = 0; i < count; ++i)
        if (MemberAt(i).name == name) return ValueAt(i);
    return std::nullopt;
}

ValueView RecordView::Member(std::string_view name) const {
    if (auto value = FindMember(name)) return *value;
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

ValueView RecordView::Item(std::size_t index) const {
    return ValueView(*doc, doc->ValueAt(record->firstValue + static_cast<std::uint32_t>(index)), "array element");
}

} // namespace Assets::Common::Scripts::Serialization
