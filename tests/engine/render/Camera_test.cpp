#include "support/EngineHarness.h"

#include "engine/render/Camera.h"

#include <gtest/gtest.h>

namespace {

using namespace Engine;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Camera, ScreenAndWorldRoundTripInBothProjections) {
    TestSupport::EngineHarness harness;
    harness.platform.SetScreenSize(800, 600);
    GameObject& o = harness.runtime.ActiveScene().CreateObject("Camera");
    o.GetTransform().SetPosition({1, 2, -10});
    o.GetTransform().SetRotation(Quaternion::Euler(10, 30, 0));
    Camera& camera = o.AddComponent<Camera>();
    // The same camera is switched over, so the projection has to be read at each call.
    for (bool ortho : {false, true}) {
        camera.orthographic = ortho;
        for (Vector3 screen : {Vector3{400, 300, 5}, Vector3{0, 0, 12}, Vector3{799, 10, 1}}) {
            Vector3 world = camera.ScreenToWorldPoint(screen);
            ExpectNear(camera.WorldToScreenPoint(world), screen);
            // The ray through the point passes through the world point.
            Ray ray = camera.ScreenPointToRay(screen);
            Vector3 toPoint = world - ray.origin;
            // The cross product is zero when two vectors are parallel, so this checks that the
            // world point lies on the ray's line without needing its distance.
            ExpectNear(Vector3::Cross(toPoint, ray.direction), {});
        }
    }
}

TEST(Camera, PerspectiveEdgesFollowTheFieldOfView) {
    TestSupport::EngineHarness harness;
    harness.platform.SetScreenSize(1000, 1000);
    Camera& camera = harness.runtime.ActiveScene().CreateObject("Camera").AddComponent<Camera>();
    camera.fieldOfView = 90;
    // At 90 degrees half the view height equals the depth, as tan 45° is 1, so the top edge at
    // depth 3 is y = 3. The screen is square, so the left edge is x = -3.
    ExpectNear(camera.ScreenToWorldPoint({500, 1000, 3}), {0, 3, 3});
    ExpectNear(camera.ScreenToWorldPoint({0, 500, 3}), {-3, 0, 3});
    EXPECT_LT(camera.WorldToScreenPoint({0, 0, -1}).z, 0);
}

// Composed for a 1:2 portrait: a point on the view's side edge there stays on it on any taller
// screen (the view grows above and below), and a point on the top edge stays on it on any wider one.
TEST(Camera, AReferenceAspectKeepsTheComposedViewWholeOnEveryScreen) {
    TestSupport::EngineHarness harness;
    Camera& camera = harness.runtime.ActiveScene().CreateObject("Camera").AddComponent<Camera>();
    camera.fieldOfView = 90; // at aspect 1:2 and depth 10 the view is 10 wide and 20 high
    camera.referenceAspect = 0.5f;
    struct Case {
        int width, height;
        float sideX, topY; // screen x of the point (5, 0, 10), screen y of the point (0, 10, 10)
    } cases[] = {
        {500, 1000, 500, 1000},   // as composed
        {450, 1000, 450, 950},    // taller: the side stays, the top edge moves in
        {1000, 1000, 750, 1000},  // wider: the top stays, the sides show more
        {2000, 1000, 1250, 1000}, // landscape
    };
    for (const Case& c : cases) {
        harness.platform.SetScreenSize(c.width, c.height);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_NEAR(camera.WorldToScreenPoint({5, 0, 10}).x, c.sideX, 0.01f);
        EXPECT_NEAR(camera.WorldToScreenPoint({0, 10, 10}).y, c.topY, 0.01f);
        const Vector3 back = camera.ScreenToWorldPoint({c.sideX, 0, 10});
        EXPECT_NEAR(back.x, 5, 1e-3f);
    }
}

TEST(Camera, MainIsTheFirstActiveMarkedCamera) {
    TestSupport::EngineHarness harness;
    EXPECT_EQ(Camera::Main(), nullptr);
    GameObject& off = harness.runtime.ActiveScene().CreateObject("Off");
    off.AddComponent<Camera>();
    off.SetActive(false);
    // Off comes first but is inactive, and this one is active but not marked, so both must be
    // passed over.
    harness.runtime.ActiveScene().CreateObject("Side").AddComponent<Camera>().mainCamera = false;
    Camera& main = harness.runtime.ActiveScene().CreateObject("Main").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), &main);
}

} // namespace
