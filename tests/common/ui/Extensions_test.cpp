/*
 * Checks small helpers for random picks, maps, ranges, colours and object lookup. Most tests call
 * a static helper on plain values; the colour and lookup tests build an engine harness, because
 * they need live components in a scene. The random picks come from a generator that can be seeded,
 * which allows one test to expect an exact sequence.
 */
#include "common/ui/ColorExtensions.h"
#include "common/ui/DictionaryExtensions.h"
#include "common/ui/IEnumerableExtensions.h"
#include "common/ui/ObjectsHelper.h"
#include "common/ui/PositionHelper.h"
#include "common/ui/TextMeshExtensions.h"

#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Assets::Common::Scripts::Extensions;
using namespace Assets::Common::Scripts::Helpers;

namespace {

class Marker : public Engine::Cloneable<Marker> {};

} // namespace

TEST(IEnumerableExtensions, PicksEveryElementAndNothingFromAnEmptySequence) {
    EXPECT_EQ(IEnumerableExtensions::GetRandom(std::vector<int>{}), std::nullopt);
    EXPECT_EQ(IEnumerableExtensions::GetRandom(std::vector<int>{7}), 7);
    std::set<int> seen;
    const std::vector<int> four{1, 2, 3, 4};
    // Stops as soon as the four values have been seen. With even picks, missing one of them
    // through 400 draws is practically impossible.
    for (int i = 0; i < 400 && seen.size() < 4; ++i) seen.insert(*IEnumerableExtensions::GetRandom(four));
    EXPECT_EQ(seen.size(), 4u);
}

TEST(IEnumerableExtensions, ASeedGivesTheSamePicksWhateverTheStandardLibrary) {
    // The same numbers come out of libc++ in the browser build: mt19937_64's bits and our mapping.
    const std::vector<int> three{0, 1, 2};
    // Must come before the first pick, since the expected sequence starts from the freshly seeded
    // state.
    IEnumerableExtensions::Seed(42);
    std::vector<int> picks;
    for (int i = 0; i < 12; ++i) picks.push_back(*IEnumerableExtensions::GetRandom(three));
    EXPECT_EQ(picks, (std::vector<int>{0, 2, 1, 0, 2, 2, 1, 0, 1, 1, 1, 0}));
}

TEST(DictionaryExtensions, AddsOrReplaces) {
    std::map<std::string, int> dictionary{{"a", 1}};
    DictionaryExtensions::AddOrReplace(dictionary, "b", 2);
    EXPECT_EQ(dictionary.size(), 2u);
    DictionaryExtensions::AddOrReplace(dictionary, "a", 3);
    EXPECT_EQ(dictionary.size(), 2u);
    EXPECT_EQ(dictionary.at("a"), 3);
}

TEST(PositionHelper, RangeBoundsAreExclusive) {
    // 10.5, 9.5 and 0.5 are exact as floats, so these distances are exactly 0.5 and test the bound
    // itself, free of rounding.
    EXPECT_FALSE(PositionHelper::IsInRange(10, 10.5f, 0.5f));
    EXPECT_TRUE(PositionHelper::IsInRange(10, 10.4f, 0.5f));
    EXPECT_FALSE(PositionHelper::IsInRange(10, 9.5f, 0.5f));
}

TEST(ColorExtensions, ChangeAlphaKeepsTheOtherChannels) {
    TestSupport::EngineHarness engine;
    auto& text = engine.runtime.ActiveScene().CreateObject("Text").AddComponent<Engine::TextMesh>();
    text.SetColor({0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(ColorExtensions::ChangeAlpha(text, 0.5f), (Engine::Color{0.1f, 0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(text.Alpha(), 1) << "the graphic itself is unchanged";
    // An empty optional keeps its channel: red and blue stay, green becomes 1 and alpha 0. Unlike
    // ChangeAlpha, this writes to the text itself.
    TextMeshExtensions::ChangeColor(text, std::nullopt, 1.0f, std::nullopt, 0.0f);
    EXPECT_EQ(text.GetColor(), (Engine::Color{0.1f, 1, 0.3f, 0}));
}

TEST(ObjectsHelper, FindsInactiveObjectsAndListsARootsComponentTwice) {
    TestSupport::EngineHarness engine;
    auto& root = engine.runtime.ActiveScene().CreateObject("Root");
    auto* onRoot = &root.AddComponent<Marker>();
    auto& hidden = root.CreateChild("Hidden");
    hidden.SetActive(false);
    auto* below = &hidden.AddComponent<Marker>();
    auto& kept = engine.runtime.ActiveScene().CreateObject("Kept");
    kept.AddComponent<Marker>();
    engine.runtime.DontDestroyOnLoad(kept);
    // The root's own marker is listed twice and the inactive child's once. The marker on the
    // object kept across scene loads is absent.
    EXPECT_EQ(ObjectsHelper::FindObjectsOfTypeAll<Marker>(), (std::vector<Marker*>{onRoot, onRoot, below}));
}
