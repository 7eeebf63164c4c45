#include "engine/render/PosedModel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>

namespace {

using namespace Engine;

PartTransform At(float y) { return {{0, y, 0}, {}, {1, 1, 1}}; }

// One part; "Bob" loops 0 → 1 → 0 over its time, "Rise" goes 0 → 4 and holds.
std::shared_ptr<const PoseSet> TwoPoses() {
    auto set = std::make_shared<PoseSet>();
    set->parts = {{MeshKind::Box, 0}};
    set->poses = {{"Bob", true, {{0, {At(0)}}, {0.5f, {At(1)}}, {1, {At(0)}}}},
                  {"Rise", false, {{0.25f, {At(0)}}, {0.75f, {At(4)}}}}};
    return set;
}

float HeightOf(const PosedModel& model, std::string_view state, float time) {
    std::vector<PartTransform> parts;
    model.Evaluate(state, time, parts);
    EXPECT_EQ(parts.size(), 1u);
    return parts.empty() ? -1 : parts[0].position.y;
}

TEST(PosedModel, StatesPlayTheirMappedPoseByExactNameAndEverythingElseTheRestPose) {
    PosedModel model(TwoPoses(), {});
    model.MapState("Jump", "Rise");
    struct Case {
        const char* state;
        float time;
        float height;
    } cases[] = {
        {"Jump", 0.5f, 2},     // halfway between Rise's keys
        {"Jump", 0.1f, 0},     // before the first key: held
        {"Jump", 3.0f, 4},     // after the last: held, it does not loop
        {"Idle", 0.25f, 0.5f}, // unmapped: the rest pose
        {"Idle", 1.25f, 0.5f}, // which loops
        {"Jumping", 0.5f, 1},  // a name that only contains the mapped one is not it
        {"jump", 0.5f, 1},     {"Jump", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(HeightOf(model, c.state, c.time), c.height) << c.state << " " << c.time;

    // A copy (templates are instantiated by copying) keeps the mapping.
    auto copy = model.Clone();
    EXPECT_FLOAT_EQ(HeightOf(static_cast<const PosedModel&>(*copy), "Jump", 0.5f), 2);
}

TEST(PosedModel, RefusesModelsItCouldNotPose) {
    EXPECT_THROW(PosedModel(nullptr, {}), std::invalid_argument);
    auto empty = std::make_shared<PoseSet>();
    EXPECT_THROW(PosedModel(empty, {}), std::invalid_argument);
    auto missingPart = std::make_shared<PoseSet>(*TwoPoses());
    missingPart->parts.push_back({MeshKind::Sphere, 1});
    EXPECT_THROW(PosedModel(missingPart, {}), std::invalid_argument);

    PosedModel model(TwoPoses(), {});
    EXPECT_THROW(model.MapState("Jump", "Fly"), std::invalid_argument);
}

} // namespace
