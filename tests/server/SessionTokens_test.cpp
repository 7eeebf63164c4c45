/*
 * Checks that a session token gives back the player it was issued for until its lifetime ends, and
 * that altered, foreign or malformed tokens throw. The Base64 test covers the text coding beneath,
 * where each byte string may have only one accepted spelling.
 */
#include "server/Base64.h"
#include "server/SessionTokens.h"

#include <gtest/gtest.h>

namespace {

using Gamed::SessionTokens;
using Gamed::TokenError;

constexpr std::int64_t Now = 1'700'000'000'000;
const std::string Secret = "server-secret-0123456789abcdef0123";

TEST(SessionTokens, IssuedTokenVerifiesUntilItExpires) {
    SessionTokens tokens(Secret, std::chrono::seconds(60));
    std::string token = tokens.Issue("p1", "Ann", Now);
    // The lifetime of 60 s is 60'000 ms: the last millisecond before it passes, and the exact end
    // already counts as expired.
    auto session = tokens.Verify(token, Now + 59'999);
    EXPECT_EQ(session.PlayerId, "p1");
    EXPECT_EQ(session.Name, "Ann");
    EXPECT_THROW(tokens.Verify(token, Now + 60'000), TokenError);
    EXPECT_EQ(token.find(Secret), std::string::npos);
}

TEST(SessionTokens, RejectsForgedAndDamagedTokens) {
    SessionTokens tokens(Secret, std::chrono::seconds(60));
    std::string good = tokens.Issue("p1", "Ann", Now);
    std::string otherKey =
        SessionTokens("another-secret-0123456789abcdef01", std::chrono::seconds(60)).Issue("p1", "Ann", Now);

    // Same signature over a payload naming someone else.
    std::size_t dot = good.rfind('.');
    std::string payload = R"({"exp":1800000000000,"iat":1700000000000,"name":"Ann","sub":"p2"})";
    // The substring starts at the last dot, so it brings the separator and the signature made for
    // p1.
    std::string swapped = "v1." + Gamed::Base64::EncodeUrl(payload) + good.substr(dot);

    std::string flipped = good;
    // Picks a letter that is sure to differ from the one replaced.
    flipped.back() = flipped.back() == 'A' ? 'B' : 'A';

    for (const std::string& bad : {otherKey, swapped, flipped, std::string("v1.x"), std::string(""), good.substr(3),
                                   good + "A", std::string(2000, 'a')})
        EXPECT_THROW(tokens.Verify(bad, Now), TokenError) << bad;
}

TEST(Base64, DecodesOnlyCanonicalText) {
    EXPECT_EQ(Gamed::Base64::Decode("AAEC").value(), std::string("\0\1\2", 3));
    EXPECT_EQ(Gamed::Base64::Decode(Gamed::Base64::Encode("hello!?")).value(), "hello!?");
    // "AB==" is refused because B leaves a set bit among the four that one byte does not use.
    for (const char* bad : {"AAE", "AA=C", "A===", "AB==", "AA*C", " AAA", "AAAA\n", "-_8="})
        EXPECT_FALSE(Gamed::Base64::Decode(bad)) << '"' << bad << '"';
    // The URL form: unpadded, with - and _ for + and /.
    EXPECT_EQ(Gamed::Base64::Encode("\xfb\xff"), "+/8=");
    EXPECT_EQ(Gamed::Base64::EncodeUrl("\xfb\xff"), "-_8");
    EXPECT_EQ(Gamed::Base64::DecodeUrl("-_8").value(), "\xfb\xff");
    EXPECT_EQ(Gamed::Base64::DecodeUrl("").value(), "");
    // "-_9" fails likewise: 9 is 111101, and its last two bits must be zero.
    for (const char* bad : {"+/8", "-_8=", "-_9", "A"}) EXPECT_FALSE(Gamed::Base64::DecodeUrl(bad)) << bad;
}

} // namespace
