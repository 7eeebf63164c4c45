/*
 * Evaluates gradients between, at and beyond their keys; colour and alpha have separate key lists
 * that are blended independently.
 */
#include "engine/render/Gradient.h"

#include <gtest/gtest.h>

namespace {

using Engine::Color;
using Engine::Gradient;

void ExpectColor(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
    EXPECT_NEAR(a.a, b.a, 1e-5f);
}

TEST(Gradient, BlendsBetweenKeysAndClampsOutsideTheRange) {
    // Keys given out of order are sorted.
    Gradient g({{Color::Blue(), 1.0f}, {Color::Red(), 0.0f}, {Color::Green(), 0.5f}}, {{1, 0}, {0, 1}});
    struct Case {
        float at;
        Color expected;
    };
    // At 0.25 the colour is halfway from red at 0 to green at 0.5, while alpha has gone a quarter
    // of the way from 1 to 0, giving 0.75.
    for (const Case& c : {Case{0, {1, 0, 0, 1}}, Case{0.25f, {0.5f, 0.5f, 0, 0.75f}}, Case{0.5f, {0, 1, 0, 0.5f}},
                          Case{1, {0, 0, 1, 0}}, Case{-3, {1, 0, 0, 1}}, Case{7, {0, 0, 1, 0}}})
        ExpectColor(g.Evaluate(c.at), c.expected);
}

TEST(Gradient, HoldsEndKeysAndDefaultsToOpaqueWhite) {
    // With no alpha keys given, the result stays opaque.
    Gradient g({{Color::Red(), 0.3f}, {Color::Blue(), 0.6f}});
    ExpectColor(g.Evaluate(0.1f), Color::Red());
    ExpectColor(g.Evaluate(0.9f), Color::Blue());
    ExpectColor(Gradient{}.Evaluate(0.5f), Color::White());
}

} // namespace
