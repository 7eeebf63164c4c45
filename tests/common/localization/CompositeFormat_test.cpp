/*
 * Checks how numbered placeholders are replaced by arguments, which formats are rejected, and that
 * a reused output buffer holds only the new text. Tables of cases run against one shared argument
 * list, so the index in braces picks the value.
 */
#include "common/localization/CompositeFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

using Assets::Common::Scripts::Helpers::CompositeFormat;
using Assets::Common::Scripts::Helpers::FormatArgument;

TEST(CompositeFormat, ShowsArgumentsInTheirPlainForm) {
    // The second value is the largest 64-bit unsigned number, which would not fit a signed one.
    const std::vector<FormatArgument> args{std::int64_t{-1234}, std::uint64_t{18446744073709551615u}, 0.5,
                                           std::string("x")};
    struct Case {
        const char* format;
        const char* shown;
    };
    // A positive width pads on the left and a negative one on the right. In "{{{3}}}" the outer
    // pairs are literal braces around placeholder 3.
    const Case cases[] = {
        {"Players: {0}", "Players: -1234"},
        {"{1}", "18446744073709551615"},
        {"{2}|{3}|{0}", "0.5|x|-1234"},
        {"{3,3}|{3,-3}|", "  x|x  |"},
        {"{0:N0}", "-1234"},
        {"{{0}} {{{3}}}", "{0} {x}"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CompositeFormat::Format(c.format, args), c.shown) << c.format;
}

TEST(CompositeFormat, MalformedTextOrAMissingArgumentRaises) {
    const std::vector<FormatArgument> one{std::int64_t{1}};
    EXPECT_THROW(CompositeFormat::Format("{1}", one), std::out_of_range);
    EXPECT_THROW(CompositeFormat::Format("{0}", {}), std::out_of_range);
    for (const char* bad : {"{", "}", "{x}", "{0", "{0,}", "a } b", "{-1}"})
        EXPECT_THROW(CompositeFormat::Format(bad, one), std::invalid_argument) << bad;
}

TEST(CompositeFormat, FormatToReusesTheBufferWithoutKeepingOldText) {
    std::string out = "previous text that is long";
    const std::vector<FormatArgument> args{std::uint64_t{7}};
    CompositeFormat::FormatTo(out, "{0}", args);
    EXPECT_EQ(out, "7");
}

} // namespace
