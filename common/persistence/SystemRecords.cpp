/*
 * Writes and reads the system-library shapes nested in stored records: a date-time with offset, an
 * enumeration value and a generic list. The write side emits bare member values in the order of
 * each class's member table. The read side goes through ValueView and RecordView, finds date-time
 * and list members by name, and turns a bad shape or range into a decoding error. For lists, Read
 * hands back only the checked slot array and counts; decoding the elements is left to the caller.
 */
#include "common/persistence/SystemRecords.h"

#include "common/persistence/NrbfWriter.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Serialization {

// ---- DateTimeOffsetRecord ----

const DateTimeOffsetRecord& DateTimeOffsetRecord::Instance() {
    static const DateTimeOffsetRecord instance;
    return instance;
}

void DateTimeOffsetRecord::WriteMembers(const void* object, NrbfWriter& writer) const {
    const auto& value = *static_cast<const Models::DateTimeOffset*>(object);
    // Same order as the members table: the values carry no names, so swapping these two calls
    // would put each under the other's name and type.
    writer.DateTime(value.UtcTicks());
    writer.Int16(value.OffsetMinutes());
}

Models::DateTimeOffset DateTimeOffsetRecord::Read(const ValueView& value) {
    const RecordView record = value.Record();
    if (record.Kind() != RecordKind::Class || !SameText(record.Class().name, TypeName))
        value.Fail("expected a " + std::string(TypeName) + " record");
    const ValueView dateTime = record.Member("DateTime");
    // The top two bits hold the date's kind and are masked off, leaving the 62-bit tick count.
    const std::int64_t ticks = static_cast<std::int64_t>(dateTime.DateTime() & 0x3FFFFFFFFFFFFFFFull);
    const ValueView offset = record.Member("OffsetMinutes");
    const std::int16_t minutes = offset.Int16();
    try {
        return Models::DateTimeOffset(ticks, minutes);
    } catch (const std::out_of_range& error) {
        // The range check belongs to the DateTimeOffset constructor; its exception is rethrown as
        // a decoding error at the offset member, so callers handle one kind of failure for bad
        // data.
        offset.Fail(error.what());
    }
}

// ---- EnumRecord ----

void EnumRecord::WriteMembers(const void* object, NrbfWriter& writer) const {
    writer.Int32(*static_cast<const std::int32_t*>(object));
}

std::int32_t EnumRecord::Read(const ValueView& value) {
    const RecordView record = value.Record();
    // The class name is deliberately not compared, so a record of another enumeration with this
    // shape is accepted too.
    if (record.Kind() != RecordKind::Class || record.MemberCount() != 1 || record.MemberAt(0).name != "value__")
        value.Fail("expected an enumeration record with the single member value__");
    return record.ValueAt(0).Int32();
}

// ---- ListRecordLayout ----

ListRecordLayout::ListRecordLayout(std::string_view elementClass, std::string_view elementLibrary)
    : elementClass(elementClass), elementLibrary(elementLibrary),
      listName("System.Collections.Generic.List`1[[" + this->elementClass + ", " + this->elementLibrary + "]]"),
      arrayName(this->elementClass + "[]"), members{{
                                                {"_items", MemberType::Class(arrayName, this->elementLibrary)},
                                                {"_size", MemberType::Primitive(PrimitiveType::Int32)},
                                                {"_version", MemberType::Primitive(PrimitiveType::Int32)},
                                            }} {}

ListRecordLayout::Contents ListRecordLayout::Read(const RecordView& list) {
    if (list.Kind() != RecordKind::Class || !list.Class().name.starts_with("System.Collections.Generic.List`1["))
        list.Fail("expected a list record");
    const ValueView sizeValue = list.Member("_size");
    const std::int32_t size = sizeValue.Int32();
    const std::int32_t version = list.Member("_version").Int32();
    const ValueView itemsValue = list.Member("_items");
    RecordView items = itemsValue.Record();
    if (items.Kind() != RecordKind::Array) itemsValue.Fail("the list's _items is not an array of objects");
    // The slot array may be longer than the list: size 3 in 4 slots passes, size 5 does not.
    if (size < 0 || size > items.Length())
        sizeValue.Fail("list size " + std::to_string(size) + " outside its slot array of " +
                       std::to_string(items.Length()));
    // Non-null elements come in slot order: the first `size` slots hold objects when the
    // first `size` elements sit in slots 0 … size-1.
    if (static_cast<std::size_t>(size) > items.ItemCount() ||
        (size > 0 && items.Item(static_cast<std::size_t>(size) - 1).Slot() != static_cast<std::uint32_t>(size) - 1))
        sizeValue.Fail("a list of " + std::to_string(size) + " elements with a null among them");
    // With size 3 and objects in slots 0, 2 and 3, the third element sits in slot 3 instead of 2,
    // so the check above has already failed. Moving the view carries its visiting mark along, so
    // the slot array stays marked until the caller drops the Contents.
    return {std::move(items), size, version};
}

} // namespace Assets::Common::Scripts::Serialization
