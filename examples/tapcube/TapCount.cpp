/*
 * Stores a tap count as a class record with a single integer member and reads it back. Writing
 * goes through a schema that names the class and its member; reading finds the member by that same
 * name and checks the record before handing out a count.
 */
#include "TapCount.h"

#include "common/persistence/NrbfDocument.h"
#include "common/persistence/NrbfWriter.h"
#include "common/persistence/RecordSchema.h"
#include "common/persistence/RecordView.h"

#include <array>

namespace {

using namespace Assets::Common::Scripts::Serialization;

constexpr std::string_view ClassNameText = "TapCube.TapCount";
constexpr std::string_view Library = "TapCube, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
// The name C# gives the backing field of an auto-property Taps. Writer and reader share it, so
// changing it makes existing saves unreadable.
constexpr std::string_view TapsMember = "<Taps>k__BackingField";

class TapCountRecord final : public RecordClass {
public:
    ClassName Name(const void*) const override { return {ClassNameText, Library}; }
    std::span<const MemberSchema> Members(const void*) const override { return members; }
    // Values must go out in the order and with the types that `members` declares.
    void WriteMembers(const void* object, NrbfWriter& writer) const override {
        writer.Int32(static_cast<const TapCube::TapCount*>(object)->Taps);
    }

private:
    static constexpr std::array<MemberSchema, 1> members{{{TapsMember, MemberType::Primitive(PrimitiveType::Int32)}}};
};

} // namespace

void RecordFormat<TapCube::TapCount>::Write(const TapCube::TapCount& count, std::vector<std::uint8_t>& out) {
    // The schema holds no per-object state, so one instance serves every call.
    static const TapCountRecord schema;
    NrbfWriter::Serialize(&count, schema, out);
}

std::shared_ptr<TapCube::TapCount> RecordFormat<TapCube::TapCount>::Read(std::span<const std::uint8_t> bytes) {
    const NrbfDocument document(bytes);
    const RecordView root = document.Root();
    // A record of another class yields null; the library name is not compared.
    if (!SameText(root.Class().name, ClassNameText)) return nullptr;
    auto count = std::make_shared<TapCube::TapCount>();
    count->Taps = root.Member(TapsMember).Int32();
    // Zero is a valid count; a negative one is reported against the member that holds it.
    if (count->Taps < 0) root.Member(TapsMember).Fail("a tap count below zero");
    return count;
}
