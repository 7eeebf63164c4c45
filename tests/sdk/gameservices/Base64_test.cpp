/*
 * Checks Base64 encoding and strict decoding against fixed texts.
 */
#include "sdk/gameservices/Base64.h"

#include "sdk/gameservices/HttpClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sdk::GameServices::Base64;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro in the test body.
#define REQUIRE_OPENSSL()                                                                                              \
    if (!Sdk::GameServices::HttpClient::Available()) GTEST_SKIP() << "built without the network client"

TEST(Base64, EveryLengthRoundTripsWithItsPadding) {
    REQUIRE_OPENSSL();
    const std::vector<std::string> texts = {"", "AA==", "AP8=", "AP8A", "AP8A/w==", "AP8A/wA=", "AP8A/wD/"};
    const std::vector<std::uint8_t> all = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
    // The index doubles as the byte count: texts[4] is 00 FF 00 FF.
    for (std::size_t length = 0; length < texts.size(); ++length) {
        const std::vector<std::uint8_t> bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(Base64::Encode(bytes), texts[length]);
        EXPECT_EQ(Base64::Decode(texts[length]), bytes) << texts[length];
    }
}

TEST(Base64, RefusesAnythingButTheOneEncoding) {
    REQUIRE_OPENSSL();
    // AB== has a valid length and alphabet but leaves spare bits set: B is 000001, and its low
    // four bits belong to no byte.
    for (const char* bad :
         {"AAE", "AA=C", "A===", "AB==", "AP9=", "AA*C", " AAA", "AAAA\n", "AA==AAAA", "====", "-_8="})
        EXPECT_FALSE(Base64::Decode(bad).has_value()) << '"' << bad << '"';
}

} // namespace
