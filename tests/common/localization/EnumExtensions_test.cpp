/*
 * Checks how enum values are turned into display names and how members are looked up. Two sample
 * enums are described by hand in specializations of EnumDescription, one with plain names and one
 * with descriptions. A name comes from a non-empty description, else from the member's own name,
 * else from the number.
 */
#include "common/localization/EnumExtensions.h"

#include <gtest/gtest.h>

namespace Sample {
enum class Plain { First, Second };
// Values start at 1, so they differ from the positions in the member list, and a lookup by
// position would give the wrong member.
enum class Named { Small = 1, Large = 2, Huge = 3 };
} // namespace Sample

namespace Assets::Common::Scripts::Extensions {
template <>
struct EnumDescription<Sample::Plain> {
    static constexpr std::string_view FullName = "Sample.Plain";
    static constexpr EnumMember<Sample::Plain> Members[] = {{Sample::Plain::First, "First"},
                                                            {Sample::Plain::Second, "Second"}};
};
template <>
struct EnumDescription<Sample::Named> {
    static constexpr std::string_view FullName = "Sample.Named";
    // Large has an empty description on purpose, to show that its name is used instead.
    static constexpr EnumMember<Sample::Named> Members[] = {
        {Sample::Named::Small, "Small", EnumNameAttribute("Little one")},
        {Sample::Named::Large, "Large", EnumNameAttribute("")},
        {Sample::Named::Huge, "Huge", EnumNameAttribute("Giant")}};
};
} // namespace Assets::Common::Scripts::Extensions

namespace {

using Assets::Common::Scripts::Extensions::EnumExtensions;

TEST(EnumExtensions, NamesValuesAndServesRepeatsFromTheCache) {
    // The cache is shared by the whole process, so only its growth is compared, not its size.
    const std::size_t before = EnumExtensions::CacheSize();
    EXPECT_EQ(EnumExtensions::GetName(Sample::Plain::First), "First");
    EXPECT_EQ(EnumExtensions::GetName(Sample::Plain::Second), "Second");
    EXPECT_EQ(EnumExtensions::CacheSize(), before + 2);

    const std::string* cached = &EnumExtensions::GetName(Sample::Plain::First);
    // The same address means that the stored string was returned, not an equal copy.
    EXPECT_EQ(cached, &EnumExtensions::GetName(Sample::Plain::First));
    EXPECT_EQ(EnumExtensions::CacheSize(), before + 2);
}

TEST(EnumExtensions, DescriptionOfTheValueWinsUnlessEmpty) {
    EXPECT_EQ(EnumExtensions::GetName(Sample::Named::Small), "Little one");
    EXPECT_EQ(EnumExtensions::GetName(Sample::Named::Huge), "Giant"); // each value its own, not the type's
    EXPECT_EQ(EnumExtensions::GetName(Sample::Named::Large), "Large");
    // 7 is not in the member list, so the number itself becomes the text.
    EXPECT_EQ(EnumExtensions::GetName(static_cast<Sample::Named>(7)), "7");
}

TEST(EnumExtensions, MembersAreFoundByValueAndByTheirOwnNameNeverByTheDescription) {
    ASSERT_NE(EnumExtensions::MemberOf(Sample::Named::Small), nullptr);
    EXPECT_EQ(EnumExtensions::MemberOf(Sample::Named::Small)->name, "Small");
    EXPECT_EQ(EnumExtensions::MemberOf(static_cast<Sample::Named>(7)), nullptr);
    ASSERT_NE(EnumExtensions::MemberNamed<Sample::Named>("Large"), nullptr);
    EXPECT_EQ(EnumExtensions::MemberNamed<Sample::Named>("Large")->value, Sample::Named::Large);
    EXPECT_EQ(EnumExtensions::MemberNamed<Sample::Named>("Little one"), nullptr);
    // The lookup by name is case-sensitive.
    EXPECT_EQ(EnumExtensions::MemberNamed<Sample::Named>("large"), nullptr);
}

} // namespace
