/*
 * Builds small scenes of box colliders and casts rays at them, checking distance limits, layer
 * masks, transforms and rays made from a camera. The fixture owns an engine harness, and its Box
 * helper puts colliders in the active scene, where the static Physics calls find them. Layer names
 * are static state too, so the fixture resets them before and after each test.
 */
#include "support/EngineHarness.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Engine;

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        LayerMask::ResetNames();
        LayerMask::SetLayerName(8, "Buttons");
        harness.platform.SetScreenSize(1080, 1920);
    }
    ~PhysicsTest() override { LayerMask::ResetNames(); }

    BoxCollider& Box(const char* name, Vector3 at, int layer = 0) {
        GameObject& o = harness.runtime.ActiveScene().CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto& c = o.AddComponent<BoxCollider>();
        c.layer = layer;
        return c;
    }

    TestSupport::EngineHarness harness;
};

TEST_F(PhysicsTest, NearestHitWithinDistanceOnTheMaskedLayers) {
    BoxCollider& near = Box("Near", {0, 0, 5});
    BoxCollider& far = Box("Far", {0, 0, 10}, 8);
    Ray ray{{0, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, &near);
    // The default box is one unit deep, so the near face of a box centred at z = 5 lies at 4.5.
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_EQ(hit.normal, (Vector3{0, 0, -1}));

    int buttons = LayerMask::GetMask({"Buttons"});
    EXPECT_EQ(buttons, 1 << 8);
    ASSERT_TRUE(Physics::Raycast(ray, hit, 200, buttons));
    EXPECT_EQ(hit.collider, &far);
    EXPECT_EQ(hit.point, (Vector3{0, 0, 9.5f}));
    // Far's front face is at 9.5, just past this limit.
    EXPECT_FALSE(Physics::Raycast(ray, 9.0f, buttons));
    // A name no layer carries adds nothing to the mask, so neither box can match.
    EXPECT_FALSE(Physics::Raycast(ray, 200, LayerMask::GetMask({"Nobody"})));

    far.GetGameObject().SetActive(false);
    EXPECT_FALSE(Physics::Raycast(ray, 200, buttons));
}

TEST_F(PhysicsTest, BoxesTurnAndScaleWithTheirTransform) {
    BoxCollider& box = Box("Slab", {0, 0, 10});
    box.size = {4, 1, 1};
    // The slab reaches from x = -2 to 2, so a ray at 1.5 meets it.
    Ray sideways{{1.5f, 0, 0}, {0, 0, 1}};
    EXPECT_TRUE(Physics::Raycast(sideways));
    // The quarter turn lays the long side along z and leaves only 0.5 on each side of x = 0, so
    // the same ray misses.
    box.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_FALSE(Physics::Raycast(sideways));
    // Scale applies in the box's own axes, before the turn. Local z becomes 4 long and ends up
    // along world x, which brings the ray back inside; along world z the box spans 8 to 12, hence
    // the distance of 8.
    box.GetTransform().SetLocalScale({1, 1, 4});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(sideways, hit));
    EXPECT_NEAR(hit.distance, 8.0f, 1e-4f);
    // From inside the box there is no hit.
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 10}, {0, 0, 1}}));
}

TEST_F(PhysicsTest, MainCameraRayThroughTheScreenCentreHitsWhatItLooksAt) {
    GameObject& cam = harness.runtime.ActiveScene().CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 10, -20});
    Camera& camera = cam.AddComponent<Camera>();
    ASSERT_EQ(Camera::Main(), &camera);
    Box("Button", {0, 10, 0}, 8);
    // Half of the 1080 by 1920 screen set in the fixture, so the ray runs straight along the
    // camera's forward axis.
    Ray ray = camera.ScreenPointToRay({540, 960, 0});
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-6f);
    EXPECT_TRUE(Physics::Raycast(ray, 200, LayerMask::GetMask({"Buttons"})));
    EXPECT_FALSE(Physics::Raycast(camera.ScreenPointToRay({0, 0, 0}), 200, LayerMask::GetMask({"Buttons"})));
}

TEST(LayerMask, RejectsLayersOutOfRangeAndEmptyNames) {
    EXPECT_THROW(LayerMask::SetLayerName(32, "X"), std::out_of_range);
    EXPECT_THROW(LayerMask::SetLayerName(3, ""), std::invalid_argument);
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("Missing"), -1);
}

} // namespace
