/*
 * Feeds configuration texts to the parser and checks both outcomes: a mistaken text must raise an
 * error that begins with the expected words, and a good one must yield its values, those of a
 * board included. ErrorOf turns the outcome of a parse into a string, so refusals can be compared
 * in one loop.
 */
#include "server/ServerConfig.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Gamed::ServerConfig;

std::string ErrorOf(const std::string& text) {
    try {
        ServerConfig::Parse(text);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Doubles as a failure marker: it begins with none of the expected messages, so a mistake that
    // parses fails its case.
    return "accepted";
}

TEST(ServerConfig, MistakesAreRefusedNamingTheFieldOrThePlace) {
    struct Case {
        const char* Text;
        const char* Error;
    };
    const Case cases[] = {
        {R"({"requestsPerMinite": 5})", R"(config: unknown field "requestsPerMinite")"},
        {R"({"boards": {"b": {"pointsPerAdd": 3}}})", R"(config: board "b": unknown field "pointsPerAdd")"},
        {"{\n  \"threads\": 2,\n  \"idleTimeoutMs\": 10,,\n}", "config: line 3, column 23: "},
        {"{\"threads\": 2", "config: line 1, column 14: "},
        {"[1, 2]", "config: the file must hold one JSON object"},
        {R"({"trustProxyHeader": "yes"})", R"(config: "trustProxyHeader" must be true or false)"},
        {R"({"tokenTtlSeconds": 7200, "unscoredAccountTtlSeconds": 3600})",
         R"(config: "unscoredAccountTtlSeconds" must be at least "tokenTtlSeconds")"},
        {R"({"signInFailuresPerMinute": 0})", R"(config: "signInFailuresPerMinute" must be between 1 and )"},
    };
    // Finding the text at position 0 makes this a prefix match, so an expected message ending in
    // ": " or "and " leaves the parser's own wording or upper limit open.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.Text).rfind(c.Error, 0), 0u) << c.Text << "\n" << ErrorOf(c.Text);

    ServerConfig config = ServerConfig::Parse(
        R"({"trustProxyHeader": true, "newAccountsPerAddressPerHour": 5, "boards": {"b": {"burstAds": 4}}})");
    EXPECT_TRUE(config.TrustProxyHeader);
    EXPECT_EQ(config.NewAccountsPerAddressPerHour, 5);
    EXPECT_EQ(config.LimitsFor("b")->BurstAds, 4);
}

} // namespace
