/*
 * Renders small scenes through the real GLES renderer and checks the pixels, along with the
 * renderer's own counters of what it drew. The fixture builds the platform, the surface, a wrapper
 * that can pretend to lose its context, the renderer and the runtime in that order, each relying
 * on the ones before it. A test fills the active scene, takes a shot, which runs exactly one
 * frame, and samples the image either where the camera projects a world point or at a fixed pixel.
 * Fixed positions assume the 540 by 960 picture. Where no GL surface can be made, the tests are
 * skipped.
 */
#include "engine/backend/gles/GlesRenderer.h"
#include "engine/backend/gles/MeshLibrary.h"
#include "engine/backend/sdl/SdlGlSurface.h"
#include "engine/backend/sdl/SdlPlatform.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Animator.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PosedModel.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RollingNumber.h"
#include "engine/ui/ScreenWipe.h"
#include "engine/ui/SpriteLook.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <memory>
#include <vector>

namespace {

using namespace Engine;

// The window's surface, whose context the test can report lost as a browser does.
class LosableSurface : public IGlSurface {
public:
    explicit LosableSurface(IGlSurface& window) : inner(window) {}
    const ScreenView& View() const override { return inner.View(); }
    void Present() override { inner.Present(); }
    bool ContextLost() const override { return lost; }
    // Tests switch this directly, and the renderer learns of it when it asks the surface. The real
    // context underneath stays alive throughout.
    bool lost = false;

private:
    // Not owned: the window's surface has to outlive this wrapper, which is why the fixture
    // destroys the wrapper first.
    IGlSurface& inner;
};

// A real window and GL context; on a machine without a display SDL draws off screen.
class GlesRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 leaves a driver that is already set in the environment untouched.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SdlPlatform::Options o;
        o.title = "renderer test";
        // A fixed step makes frame counts stand for time: 60 frames are one second, however long
        // the rendering takes.
        o.fixedDeltaTime = 1.0f / 60.0f;
        try {
            platform = std::make_unique<SdlPlatform>(o);
            surface = std::make_unique<SdlGlSurface>(*platform, false);
            losable = std::make_unique<LosableSurface>(*surface);
            renderer = std::make_unique<GlesRenderer>(*losable);
        } catch (const std::exception& e) {
            // This only returns from SetUp. The test framework then leaves out the test body, but
            // a test that calls SetUp itself has to check for a missing renderer. What was created
            // before the exception is released in TearDown.
            GTEST_SKIP() << "no GL surface here: " << e.what();
        }
        runtime = std::make_unique<Runtime>(*platform, renderer.get());
        // The scene is registered empty, so everything in a picture beyond the camera's view of
        // the sky comes from the test itself.
        runtime->RegisterScene(0, "Demo", [](Engine::Scene&) {});
        runtime->LoadScene(0);
        GameObject& cam = Scene().CreateObject("Camera");
        // The camera looks along positive z, so a larger z is farther away, and a unit box at the
        // origin shows it the face at z = -0.5.
        cam.GetTransform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<Camera>();
    }
    void TearDown() override {
        // Released in the reverse of the order of creation, because the runtime points to the
        // renderer, the renderer to the wrapper and the wrapper to the surface. The pointers may
        // be empty, so this also works after a skipped SetUp and can be called twice.
        runtime.reset();
        renderer.reset();
        losable.reset();
        surface.reset();
        platform.reset();
    }

    Engine::Scene& Scene() { return runtime->ActiveScene(); }

    PngImage Shot() {
        PngImage image;
        // The renderer gets only a reference, which the frame below fills. If that frame is not
        // drawn, the image stays empty. Each shot also advances the scene by one step, which
        // counts in tests that measure time in frames.
        renderer->CaptureNextFrame(image);
        runtime->Frame();
        return image;
    }

    MeshRenderer& Box(Vector3 at, Color color) {
        GameObject& o = Scene().CreateObject("Box");
        o.GetTransform().SetPosition(at);
        // Every box gets a material of its own, so changing one colour cannot change another box.
        auto material = std::make_shared<Material>("Box");
        material->SetColor("_BaseColor", color);
        return o.AddComponent<MeshRenderer>(MeshKind::Box, std::vector<std::shared_ptr<Material>>{material});
    }

    // A root canvas with one image stretched over the whole screen.
    Image& FullScreenImage(Color color, std::shared_ptr<const SpriteLookTable> looks = nullptr) {
        GameObject& root = Scene().CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        root.AddComponent<Canvas>().spriteLooks = std::move(looks);
        GameObject& child = Scene().CreateObject("Image", &root.GetTransform());
        auto& rect = child.AddComponent<RectTransform>();
        // With the anchors in opposite corners the size is relative to the parent: zero fills the
        // screen, and a negative value leaves a margin.
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        Image& image = child.AddComponent<Image>();
        image.SetColor(color);
        return image;
    }

    // The pixel where the engine's own camera math puts a world point.
    const std::uint8_t* PixelAt(const PngImage& image, Vector3 world) {
        Vector3 s = camera->WorldToScreenPoint(world);
        // Screen points count y from the bottom and image rows from the top, hence the flip: y = 0
        // is row 959 of 960.
        int x = static_cast<int>(s.x), y = image.height - 1 - static_cast<int>(s.y);
        // A point outside the picture fails the test, and the clamping below then keeps the read
        // inside the pixel data, since an EXPECT does not stop the function.
        EXPECT_TRUE(x >= 0 && y >= 0 && x < image.width && y < image.height);
        return image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
    }

    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<SdlGlSurface> surface;
    std::unique_ptr<LosableSurface> losable;
    std::unique_ptr<GlesRenderer> renderer;
    std::unique_ptr<Runtime> runtime;
    Camera* camera = nullptr;
};

// True when the channel, 0 to 2 for red, green and blue, exceeds both others by more than 60. The
// margin tells hues apart without depending on how strongly lighting darkens a face.
bool Dominant(const std::uint8_t* p, int channel) {
    int other1 = p[(channel + 1) % 3], other2 = p[(channel + 2) % 3];
    return p[channel] > other1 + 60 && p[channel] > other2 + 60;
}

TEST_F(GlesRendererTest, MeshesLandWhereTheCameraProjectsThemInTheirEffectiveColour) {
    MeshRenderer& right = Box({2.5f, 2, 0}, Color::Red());
    Box({-2.5f, -2, 0}, Color::Blue());
    // The renderer's block wins over the shared material, which stays red.
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", Color::Green());
    right.SetPropertyBlock(block);

    PngImage image = Shot();
    // This is the size the platform gives when the options name none. The pixel coordinates
    // written out in other tests rest on it.
    EXPECT_EQ(image.width, 540);
    EXPECT_EQ(image.height, 960);
    // The probe lies on the face turned to the camera, half a unit in front of the box's centre.
    EXPECT_TRUE(Dominant(PixelAt(image, {2.5f, 2, -0.5f}), 1)) << "override green, upper right";
    EXPECT_TRUE(Dominant(PixelAt(image, {-2.5f, -2, -0.5f}), 2)) << "blue, lower left";
    EXPECT_EQ(right.SharedMaterial()->GetColor("_BaseColor"), Color::Red());
}

// Below full resolution the 3D pass is stretched over the same viewport: things stay where the
// camera puts them, in their colours, while the interface keeps every pixel of its own.
TEST_F(GlesRendererTest, AScaledDownScenePassLandsWhereTheFullOneDoesUnderAFullResolutionInterface) {
    Box({2.5f, 2, 0}, Color::Red());
    Box({-2.5f, -2, 0}, Color::Blue());
    GameObject& root = Scene().CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    GameObject& band = Scene().CreateObject("Band", &root.GetTransform());
    auto& rect = band.AddComponent<RectTransform>();
    rect.anchorMin = {0, 0.5f};
    rect.anchorMax = {1, 0.5f};
    rect.sizeDelta = {0, 3}; // three pixels high across the middle, on an odd row
    band.AddComponent<Image>().SetColor(Color::Green());

    // Pinning the scale for both shots keeps the comparison independent of how fast the machine
    // renders.
    renderer->FixRenderScale(1.0f);
    const PngImage full = Shot();
    EXPECT_FLOAT_EQ(renderer->LastRenderScale(), 1.0f);
    renderer->FixRenderScale(0.5f);
    const PngImage half = Shot();
    EXPECT_FLOAT_EQ(renderer->LastRenderScale(), 0.5f);
    // Asserted because the loop below reads both images with the same row numbers.
    ASSERT_EQ(half.width, full.width);
    ASSERT_EQ(half.height, full.height);
    EXPECT_TRUE(Dominant(PixelAt(half, {2.5f, 2, -0.5f}), 0)) << "red, upper right";
    EXPECT_TRUE(Dominant(PixelAt(half, {-2.5f, -2, -0.5f}), 2)) << "blue, lower left";
    // The band's rows are the same pixels in both, edges included.
    int differing = 0, bandRows = 0;
    for (int y = 0; y < full.height; ++y) {
        // The middle column lies between the two boxes and crosses the green band.
        const std::uint8_t* a = full.At(full.width / 2, y);
        const std::uint8_t* b = half.At(half.width / 2, y);
        const bool green = Dominant(a, 1);
        if (green) {
            ++bandRows;
            EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "band row " << y;
        }
        // Only rows outside the band are counted, and only when the three channels together are
        // off by more than 24. Up to 47 of the 960 rows may differ.
        differing += !green && std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
    }
    // A band three pixels high centred on row boundary 480 covers rows 479 and 480 fully and the
    // rows on either side by half, so two rows are certain.
    EXPECT_GE(bandRows, 2);
    EXPECT_LT(differing, full.height / 20) << "the scene around it differs only at the boxes' edges";
}

// Each channel within `slack` of the colour's.
bool Near(const std::uint8_t* p, Color c, int slack = 24) {
    // Adding 0.5 before the cast rounds to the nearest step: 0.85 * 255 = 216.75 becomes 217.
    const float want[] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(p[i] - static_cast<int>(want[i] * 255 + 0.5f)) > slack) return false;
    return true;
}

TEST_F(GlesRendererTest, AtmosphereGradesTheSkyFromHorizonToZenithAndFadesFarMeshesIntoTheHaze) {
    const Color zenith{0.1f, 0.2f, 0.9f, 1}, horizon{0.9f, 0.85f, 0.3f, 1};
    auto& atmosphere = camera->GetGameObject().AddComponent<Atmosphere>();
    atmosphere.zenithColor = zenith;
    atmosphere.horizonColor = horizon;
    // Between these two distances the haze grows from nothing to full, so one box is placed before
    // the range and the other beyond it.
    atmosphere.fogStart = 12;
    atmosphere.fogEnd = 40;
    Box({-1.5f, -1.5f, 0}, Color::Red());                                   // 9.5 in front: clear of the fog
    // Scaled to 6, the box has its near face at 38 - 3 = 35, which is 45 from the camera at -10.
    Box({6, -6, 38}, Color::Red()).GetTransform().SetLocalScale({6, 6, 6}); // 45 in front: all haze

    // The camera looks level, so the horizon runs across the middle of the view.
    PngImage image = Shot();
    EXPECT_TRUE(Near(image.At(270, 1), zenith)) << "the top is the zenith";
    EXPECT_TRUE(Near(image.At(270, 470), horizon)) << "just above the horizon";
    EXPECT_TRUE(Near(image.At(20, 900), horizon)) << "below it, where nothing stands";
    const std::uint8_t* mid = image.At(270, 240);
    // The unmixed zenith colour would fail both bounds, with its blue of 0.9 and its red of 0.1,
    // so some of the horizon's colour must have been blended in.
    EXPECT_TRUE(mid[2] < 0.85f * 255 && mid[0] > 0.3f * 255) << "half way up, between the two";
    EXPECT_TRUE(Dominant(PixelAt(image, {-1.5f, -1.5f, -0.5f}), 0)) << "the near box keeps its red";
    EXPECT_TRUE(Near(PixelAt(image, {6, -6, 35}), horizon, 40)) << "the far box is lost in the haze";
}

TEST_F(GlesRendererTest, SoftDiscDarkensWhatIsUnderItMostAtItsMiddleAndNothingAtItsRim) {
    // One unit thick around z = 2, the white backdrop has its near face at 1.5, so the disc at 1.4
    // hovers just in front of it.
    Box({0, 0, 2}, Color::White()).GetTransform().SetLocalScale({8, 8, 1});
    GameObject& disc = Scene().CreateObject("Shadow");
    disc.GetTransform().SetPosition({0, 0, 1.4f});
    disc.GetTransform().SetLocalRotation(Quaternion::Euler(-90, 0, 0)); // its face towards the camera
    // Four units across means a radius of 2. The samples at 0, 0.9 and 1.8 are therefore under the
    // disc, those at 2.1 and 3 on the bare backdrop.
    disc.GetTransform().SetLocalScale({4, 1, 4});
    auto material = std::make_shared<Material>("Shadow");
    material->SetColor("_BaseColor", Color{0, 0, 0, 0.8f});
    disc.AddComponent<MeshRenderer>(MeshKind::SoftDisc, std::vector<std::shared_ptr<Material>>{material});

    PngImage image = Shot();
    auto brightness = [&](float x) {
        const std::uint8_t* p = PixelAt(image, {x, 0, 1.4f});
        return p[0] + p[1] + p[2];
    };
    EXPECT_LT(brightness(0), brightness(0.9f));
    EXPECT_LT(brightness(0.9f), brightness(1.8f));
    EXPECT_NEAR(brightness(2.1f), brightness(3), 6) << "nothing past the rim";
    // Black at an opacity of 0.8 leaves at least a fifth of the white, 153 of the summed 765
    // before lighting. The bound of about 115 allows for the shading of the backdrop.
    EXPECT_GT(brightness(0), 0.15f * 3 * 255) << "blended: the white shows through";
}

TEST_F(GlesRendererTest, RoundedBoxShowsItsTopInItsSecondMaterial) {
    GameObject& slab = Scene().CreateObject("Slab");
    slab.GetTransform().SetLocalRotation(Quaternion::Euler(-90, 0, 0)); // its top towards the camera
    slab.GetTransform().SetLocalScale({3, 1, 3});
    auto side = std::make_shared<Material>("Side"), top = std::make_shared<Material>("Top");
    side->SetColor("_BaseColor", Color::Red());
    top->SetColor("_BaseColor", Color::Green());
    // The order matters: the first material colours the sides and the second the top.
    slab.AddComponent<MeshRenderer>(MeshKind::RoundedBox, std::vector<std::shared_ptr<Material>>{side, top});

    PngImage image = Shot();
    EXPECT_TRUE(Dominant(PixelAt(image, {0, 0, -0.5f}), 1)) << "the top, green";
    // The slab reaches 1.5 from its centre, so 1.2 on both axes is close to a corner but still on
    // the top.
    EXPECT_TRUE(Dominant(PixelAt(image, {1.2f, 1.2f, -0.5f}), 1)) << "out to its rounded rim";
}

TEST_F(GlesRendererTest, WipeFollowsThePropertyTheSceneNamesFromNothingToAllCovered) {
    Image& screen = FullScreenImage(Color{1, 0, 1, 1});
    auto material = std::make_shared<Material>("Cover");
    screen.SetMaterial(material);
    // The wipe names the material property to read and the value at which the screen is fully
    // covered, so 1.5 is half way.
    screen.SetWipe({"Cover", 3});
    auto magentaShare = [&](float cover) {
        material->SetFloat("Cover", cover);
        PngImage image = Shot();
        int magenta = 0, total = 0;
        // Every seventh pixel in both directions gives 78 * 138 = 10764 samples, enough for a
        // share and far quicker than reading them all.
        for (int y = 0; y < image.height; y += 7)
            for (int x = 0; x < image.width; x += 7, ++total) {
                const std::uint8_t* p = image.At(x, y);
                if (p[0] > 150 && p[2] > 150 && p[1] < 90) ++magenta;
            }
        return static_cast<double>(magenta) / total;
    };
    EXPECT_EQ(magentaShare(0), 0.0);
    double half = magentaShare(1.5f);
    // The bounds are wide on purpose: half way the cover must be partial, but the exact share
    // depends on the wipe's shape.
    EXPECT_GT(half, 0.1);
    EXPECT_LT(half, 0.9);
    // Exact equality, so not one sample may be left uncovered at the end, just as none may be
    // covered at 0.
    EXPECT_EQ(magentaShare(3), 1.0);
    // Any other property leaves the wipe where it is.
    material->SetFloat("Shift", 3);
    EXPECT_EQ(magentaShare(0), 0.0);
}

TEST_F(GlesRendererTest, SpritesTakeTheLookTheirCanvasGivesTheirExactName) {
    auto looks = std::make_shared<SpriteLookTable>();
    // The canvas shares this table rather than a copy of it, so an entry set later shows in the
    // next picture.
    looks->Set("Dot", SpriteLook{SpriteLook::Shape::Ellipse, {}, 0});
    Image& image = FullScreenImage(Color{0, 1, 0, 1}, looks);
    auto green = [](const std::uint8_t* p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; };
    auto cornerAndCentre = [&](const char* sprite) {
        // A new sprite with the wanted name is set for each shot, as the look is found by that
        // name.
        image.SetSprite(std::make_shared<Sprite>(Sprite{sprite, {64, 64}}));
        PngImage shot = Shot();
        // The first probe sits three pixels from the upper left corner, where shapes differ, and
        // the second in the middle, which all of them cover.
        return std::pair{green(shot.At(3, 3)), green(shot.At(270, 480))};
    };
    // The ellipse leaves the corners bare; a name the table lacks (even one that contains "Dot")
    // gets the default rounded rectangle, whose corner is round too; the flat look fills them.
    EXPECT_EQ(cornerAndCentre("Dot"), std::pair(false, true));
    looks->Set("Dot", SpriteLook{SpriteLook::Shape::Flat, {}, 0});
    EXPECT_EQ(cornerAndCentre("Dot"), std::pair(true, true));
    EXPECT_EQ(cornerAndCentre("Dotted"), std::pair(false, true));
}

TEST_F(GlesRendererTest, FilledImageShowsItsFillFromTheLeft) {
    Image& bar = FullScreenImage(Color{1, 1, 0, 1});
    bar.SetType(Image::Type::Filled);
    bar.SetFillAmount(0.25f);
    PngImage image = Shot();
    auto yellow = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; };
    // A quarter of 540 is 135, so x = 100 lies in the filled part and 170 just beyond it.
    EXPECT_TRUE(yellow(image.At(100, 480)));
    EXPECT_FALSE(yellow(image.At(170, 480)));
    EXPECT_FALSE(yellow(image.At(500, 480)));
}

// The first frame skips what an opaque cover over the whole viewport hides (its programs and
// texts would only delay the first picture); from the second frame on everything is drawn again.
TEST_F(GlesRendererTest, FirstFrameDrawsOnlyWhatAFullOpaqueCoverLeavesInSight) {
    struct Case {
        const char* name;
        Color cover;
        Vector2 inset; // pixels the cover falls short of the screen on each side
        bool hides;
    };
    const Case cases[] = {
        {"opaque, whole screen", {0.1f, 0.1f, 0.3f, 1}, {0, 0}, true},
        {"a little translucent", {0.1f, 0.1f, 0.3f, 0.98f}, {0, 0}, false},
        {"a pixel short of the edges", {0.1f, 0.1f, 0.3f, 1}, {1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first frame happens once per renderer, so every case rebuilds the whole fixture. The
        // framework's own TearDown then cleans up after the last one.
        TearDown();
        SetUp();
        // Needed because a skip inside the direct SetUp call above does not end this function.
        if (!renderer) return;
        Box({0, 0, 0}, Color::Red());
        Image& cover = FullScreenImage(c.cover);
        // The size is relative to the parent here, so an inset of 1 gives -2, one pixel of gap on
        // each side.
        cover.GetRectTransform()->sizeDelta = {-2 * c.inset.x, -2 * c.inset.y};
        GameObject& canvas = *cover.GetGameObject().Parent();
        for (const char* name : {"Behind", "Front"}) {
            GameObject& label = Scene().CreateObject(name, &canvas.GetTransform());
            label.AddComponent<RectTransform>().sizeDelta = {400, 100};
            label.AddComponent<TextLabel>().SetText(name);
            // Siblings are drawn in order. Moving this label to the front of the list puts it
            // under the cover, while the other stays after it and remains visible.
            if (std::string_view(name) == "Behind") label.GetTransform().SetSiblingIndex(0);
        }

        PngImage first = Shot();
        EXPECT_EQ(renderer->LastCounts().meshes, c.hides ? 0 : 1);
        EXPECT_EQ(renderer->LastCounts().labels, c.hides ? 1 : 2) << "the label after the cover is drawn";
        // A skipped label costs no text rendering at all; its texture is made only when the second
        // frame draws it.
        EXPECT_EQ(renderer->Texts().Renders(), c.hides ? 1u : 2u);
        PngImage second = Shot();
        EXPECT_EQ(renderer->LastCounts().meshes, 1);
        EXPECT_EQ(renderer->LastCounts().labels, 2);
        // Byte equality shows that skipping changes the work and not the picture, since all that
        // was left out is hidden by the cover.
        EXPECT_EQ(std::memcmp(first.pixels.data(), second.pixels.data(), first.pixels.size()), 0)
            << "both frames look the same";
    }
}

TEST_F(GlesRendererTest, TextIsRenderedOncePerContent) {
    GameObject& root = Scene().CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    GameObject& child = Scene().CreateObject("Label", &root.GetTransform());
    child.AddComponent<RectTransform>().sizeDelta = {400, 100};
    TextLabel& label = child.AddComponent<TextLabel>();
    label.SetText("Привет, 42");
    for (int i = 0; i < 5; ++i) runtime->Frame();
    const std::uint64_t once = renderer->Texts().Renders();
    EXPECT_EQ(once, 1u);
    // The new content costs one more rendering. Going back to the first text costs none, because
    // its texture was kept, so the total ends at one above the first count.
    label.SetText("43");
    runtime->Frame();
    label.SetText("Привет, 42");
    for (int i = 0; i < 5; ++i) runtime->Frame();
    EXPECT_EQ(renderer->Texts().Renders(), once + 1);
    EXPECT_EQ(renderer->LastCounts().labels, 1);
}

TEST_F(GlesRendererTest, PosedModelHoldsItsPoseAtSpeedZeroAndMovesInTheStateTheSceneMapped) {
    // One box that stands in the rest pose and rises in the "Up" pose.
    auto poses = std::make_shared<PoseSet>();
    poses->parts = {{MeshKind::Box, 0}};
    // Each pose moves the box between its keys at 0 and 1: by 0.2 in the rest pose, which repeats,
    // and by 1.5 in the other, which does not.
    poses->poses = {{"Rest", true, {{0, {{{0, 0, 0}, {}, {1, 1, 1}}}}, {1, {{{0, 0.2f, 0}, {}, {1, 1, 1}}}}}},
                    {"Up", false, {{0, {{{0, 0, 0}, {}, {1, 1, 1}}}}, {1, {{{0, 1.5f, 0}, {}, {1, 1, 1}}}}}}};
    auto controller = std::make_shared<AnimatorController>();
    controller->states = {{"Idle", 2.0f, true, ""}, {"Jump", 1.0f, false, ""}};
    controller->transitions = {{"", "Jump", "Jump"}};
    GameObject& figure = Scene().CreateObject("Figure");
    // The scale also applies to the poses, so the rise of 1.5 becomes 3 in the world and the box's
    // near face lies at z = -1. The probes below use these numbers.
    figure.GetTransform().SetLocalScale({2, 2, 2});
    auto material = std::make_shared<Material>("Figure");
    material->SetColor("_BaseColor", Color::Red());
    auto& model = figure.AddComponent<PosedModel>(poses, std::vector<std::shared_ptr<Material>>{material});
    // Ties a state of the animator to a pose with a different name. The idle state is not mapped,
    // and the figure shows the rest pose in it.
    model.MapState("Jump", "Up");
    Animator& animator = figure.AddComponent<Animator>(controller);
    animator.SetSpeed(0);

    PngImage a = Shot();
    EXPECT_TRUE(Dominant(PixelAt(a, {0, 0, -1}), 0)) << "the box at rest, red";
    // A third of a second would visibly move the box within the rest pose if the speed of 0 did
    // not hold it.
    for (int i = 0; i < 20; ++i) runtime->Frame();
    PngImage b = Shot();
    EXPECT_EQ(a.pixels, b.pixels) << "speed 0 holds the pose";

    animator.SetSpeed(1);
    animator.SetTrigger("Jump");
    // Eighty frames are 1.33 seconds, longer than the one-second jump state, so the box has
    // reached the top of its rise and stays there.
    for (int i = 0; i < 80; ++i) runtime->Frame();
    PngImage c = Shot();
    EXPECT_TRUE(Dominant(PixelAt(c, {0, 3, -1}), 0)) << "risen by the mapped pose";
    // At rest the box spans -1 to 1 and covers this point; after the rise it spans 2 to 4.
    EXPECT_FALSE(Dominant(PixelAt(c, {0, -0.8f, -1}), 0)) << "and gone from where it stood";
}

TEST_F(GlesRendererTest, PosedMeshesAreOnePerListOfPartsWhateverSetAsksAndWhereItLives) {
    MeshLibrary library; // on the renderer's context
    auto parts = [](std::vector<MeshKind> kinds) {
        auto set = std::make_unique<PoseSet>();
        for (MeshKind kind : kinds) set->parts.push_back({kind, 0});
        return set;
    };
    auto boxAndSphere = parts({MeshKind::Box, MeshKind::Sphere});
    auto sameParts = parts({MeshKind::Box, MeshKind::Sphere});
    auto otherOrder = parts({MeshKind::Sphere, MeshKind::Box});
    const MeshLibrary::Mesh* shared = library.Posed(*boxAndSphere);
    ASSERT_NE(shared, nullptr);
    // A different set object with an equal list of parts gets the very same mesh, so meshes are
    // found by content and not by address.
    EXPECT_EQ(library.Posed(*sameParts), shared);
    // The order of the parts belongs to that content, so the same kinds in reverse make another
    // mesh.
    EXPECT_NE(library.Posed(*otherOrder), shared);

    // A set whose parts change under the same address gets the mesh of its new parts, and the
    // mesh it had stays with the sets that still have those.
    const MeshLibrary::Mesh* cylinder = library.Posed(*parts({MeshKind::Cylinder}));
    sameParts->parts = {{MeshKind::Cylinder, 0}};
    EXPECT_EQ(library.Posed(*sameParts), cylinder);
    EXPECT_EQ(library.Posed(*boxAndSphere), shared);
    EXPECT_EQ(shared->subMeshCount, 1);
}

} // namespace

namespace {

// A root canvas over the screen with one label in the middle.
TextLabel& CentredLabel(Engine::Scene& scene, std::string_view text, float fontSize) {
    GameObject& root = scene.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    GameObject& child = scene.CreateObject("Label", &root.GetTransform());
    child.AddComponent<RectTransform>().sizeDelta = {500, 300};
    TextLabel& label = child.AddComponent<TextLabel>();
    label.SetFontSize(fontSize);
    label.SetText(text);
    // The label belongs to the scene, so the reference is good for as long as its object exists
    // there.
    return label;
}

// Rows run from the first bound up to but not including the second, and a negative second bound
// means down to the bottom.
int CountPixels(const PngImage& image, bool (*wanted)(const std::uint8_t*), int fromRow = 0, int toRow = -1) {
    int n = 0;
    for (int y = fromRow; y < (toRow < 0 ? image.height : toRow); ++y)
        for (int x = 0; x < image.width; ++x) n += wanted(image.At(x, y)) ? 1 : 0;
    return n;
}

// The upper limits on the other channels keep white glyphs out of both counts, so only the
// effects' colours are found.
bool Reddish(const std::uint8_t* p) { return p[0] > 180 && p[1] < 70 && p[2] < 70; }
bool Greenish(const std::uint8_t* p) { return p[1] > 180 && p[0] < 70 && p[2] < 70; }

} // namespace

TEST_F(GlesRendererTest, TextEffectsDrawAnOutlineAroundTheGlyphsAndAShadowWhereItPoints) {
    TextLabel& label = CentredLabel(Scene(), "H", 200);
    label.SetColor(Color::White());
    TextEffects outline;
    outline.outlineColor = Color::Red();
    outline.outlineWidth = 0.06f;
    TextEffects shadow;
    shadow.shadowColor = Color::Green();
    // A negative y points down the screen, which is why the green is expected in the lower half.
    shadow.shadowOffset = {0, -0.25f};
    struct Case {
        const char* name;
        TextEffects effects;
        bool red, greenBelow;
    };
    const Case cases[] = {
        {"none", {}, false, false}, {"outline", outline, true, false}, {"shadow", shadow, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.SetEffects(c.effects);
        PngImage image = Shot();
        // Comparing against 200 pixels turns the count into a yes or no, so a few blended edge
        // pixels do not pass for an effect.
        EXPECT_EQ(CountPixels(image, Reddish) > 200, c.red);
        // The shadow falls down: green below the middle of the screen only.
        EXPECT_EQ(CountPixels(image, Greenish, image.height / 2) > 200, c.greenBelow);
        // Stopping 80 rows above the middle leaves out the part around the glyph's centre, where a
        // shadow that has been moved down can still show.
        EXPECT_LT(CountPixels(image, Greenish, 0, image.height / 2 - 80), 10);
    }
}

TEST_F(GlesRendererTest, ARollingNumberTurnsItsWheelsThenLooksLikeThePlainNumber) {
    TextLabel& label = CentredLabel(Scene(), "Score 7", 120);
    // Both plain pictures are taken before the rolling component is added, so they show how the
    // label looks without it.
    PngImage plain = Shot();
    label.SetText("Score 9");
    PngImage plainNine = Shot();
    label.SetText("Score 7");
    auto& roll = label.GetGameObject().AddComponent<RollingNumber>();
    runtime->Frame(); // the roll takes the value it starts from
    label.SetText("Score 9");
    runtime->Frame();
    EXPECT_TRUE(roll.Rolling());
    // With the frame above and the shot below, the wheels have turned for 14 frames, about 0.23
    // seconds, and the picture matches neither number.
    for (int i = 0; i < 12; ++i) runtime->Frame();
    PngImage turning = Shot();
    EXPECT_NE(std::memcmp(turning.pixels.data(), plainNine.pixels.data(), plainNine.pixels.size()), 0);
    EXPECT_NE(std::memcmp(turning.pixels.data(), plain.pixels.data(), plain.pixels.size()), 0);
    // Waits until the roll ends by itself, but for at most a second, so that a roll that never
    // ends fails the comparison instead of looping on.
    for (int i = 0; i < 60 && roll.Rolling(); ++i) runtime->Frame();
    PngImage settled = Shot();
    // Equal byte for byte: a finished roll must leave no trace, such as a digit that is off by a
    // fraction of a pixel.
    EXPECT_EQ(std::memcmp(settled.pixels.data(), plainNine.pixels.data(), plainNine.pixels.size()), 0);
}

TEST_F(GlesRendererTest, ARoundedLookCastsItsShadowBelowAndShadesFromTopToBottom) {
    auto looks = std::make_shared<SpriteLookTable>();
    Image& image = FullScreenImage(Color{0.2f, 0.4f, 0.9f, 1}, looks);
    RectTransform& rect = *image.GetRectTransform();
    rect.anchorMin = rect.anchorMax = {0.5f, 0.5f};
    // Centred at row 480, the card covers rows 380 to 580 and columns 120 to 420.
    rect.sizeDelta = {300, 200};
    image.SetSprite(std::make_shared<Sprite>(Sprite{"Card", {}}));
    // The shadow is the card's shape moved 40 down, to rows 420 to 620, with soft edges of 20. Row
    // 600 is thus in the shadow only, and row 360 is clear of both.
    looks->Set("Card", SpriteLook::Rounded(0.1f, 0.2f).WithShadow(Color{0, 0, 0, 0.8f}, {0, -40}, 20));
    PngImage shaded = Shot();
    // The same corners without shading or shadow give the picture to compare with. Replacing the
    // table's entry is enough, as the canvas reads the shared table again for the next frame.
    looks->Set("Card", SpriteLook::Rounded(0.1f));
    PngImage plain = Shot();
    auto luma = [](const std::uint8_t* p) { return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]; };
    // Under the card's bottom edge (row 580 of 960) the shadow darkens the sky; above it nothing.
    EXPECT_LT(luma(shaded.At(270, 600)), luma(plain.At(270, 600)) - 40);
    EXPECT_EQ(luma(shaded.At(270, 360)), luma(plain.At(270, 360)));
    // Both rows are inside the card, 20 from its top and 20 from its bottom, so the difference is
    // the card's own shading.
    EXPECT_GT(luma(shaded.At(270, 400)), luma(shaded.At(270, 560)) + 10) << "lighter at the top";
}

TEST_F(GlesRendererTest, ABurstThrowsItsParticlesOutInItsColoursAndIsGoneAfterItsLifetime) {
    GameObject& emitter = Scene().CreateObject("Burst");
    auto& burst = emitter.AddComponent<ParticleSystem>();
    burst.looping = false;
    // With no steady emission and no looping, the 60 particles of the burst are all there will
    // ever be.
    burst.rate = 0;
    burst.burst = 60;
    burst.lifetime = burst.duration = 1;
    burst.size = 0.6f;
    burst.colors = {Color::Red()};
    // Sparks add their light: pixels whose red rose over the empty picture while green stayed.
    const PngImage empty = Shot();
    auto lit = [&](const PngImage& image) {
        int n = 0;
        // Three bytes make a pixel, and the bound keeps the last step from reading past the end.
        // Judging by the increase keeps the sky's own colours out of the count.
        for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            n += image.pixels[i] > empty.pixels[i] + 20 && image.pixels[i + 1] <= empty.pixels[i + 1] + 4 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(lit(Shot()), 0) << "not before it plays";
    burst.Play();
    for (int i = 0; i < 10; ++i) runtime->Frame();
    EXPECT_GT(lit(Shot()), 100);
    // With the 10 frames and the shot before them, the next picture comes 72 frames after the
    // start, 1.2 seconds, and the particles live for one.
    for (int i = 0; i < 60; ++i) runtime->Frame();
    EXPECT_EQ(lit(Shot()), 0);
}

// A lost context takes every GPU object with it: frames meanwhile draw nothing, and once the
// context is back the renderer makes its meshes, programs, buffers, text textures and the scaled
// 3D pass's target again, so the picture is the same as before the loss (here on a live context,
// whose old objects the renderer deleted: any name used from before would draw wrong).
TEST_F(GlesRendererTest, AfterALostContextComesBackThePictureIsTheSameAsBefore) {
    Box({1.5f, 1, 0}, Color::Red());
    GameObject& root = Scene().CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>();
    GameObject& child = Scene().CreateObject("Label", &root.GetTransform());
    child.AddComponent<RectTransform>().sizeDelta = {400, 100};
    child.AddComponent<TextLabel>().SetText("Привет, 42");
    // Full scale comes first, and the half scale then puts the scaled pass through the same loss
    // and recovery.
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        renderer->FixRenderScale(scale);
        // Gets past the first frame, which may leave things out, so the reference picture comes
        // from ordinary drawing.
        for (int i = 0; i < 3; ++i) runtime->Frame();
        const PngImage before = Shot();
        ASSERT_FLOAT_EQ(renderer->LastRenderScale(), scale);
        const std::uint64_t renders = renderer->Texts().Renders();
        const std::uint64_t presented = renderer->FramesPresented();

        losable->lost = true;
        PngImage unused;
        // Requested on purpose while the context is lost: the image must stay empty. It is
        // declared in the loop body so that it outlives the frames that hold a reference to it.
        renderer->CaptureNextFrame(unused);
        for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(runtime->Frame());
        EXPECT_EQ(renderer->FramesPresented(), presented) << "nothing is drawn on a lost context";
        EXPECT_EQ(unused.width, 0);
        // The cached textures went with the context, so the cache has to be empty for the label to
        // be rendered again.
        EXPECT_EQ(renderer->Texts().Size(), 0u);

        losable->lost = false;
        // A single frame has to be enough to rebuild everything and draw the complete picture.
        const PngImage after = Shot();
        EXPECT_FLOAT_EQ(renderer->LastRenderScale(), scale);
        EXPECT_EQ(renderer->Texts().Renders(), renders + 1) << "the label's texture is made again";
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
        std::size_t differing = 0;
        // A channel may be off by two steps, which allows for rounding but not for anything
        // missing or misplaced.
        for (std::size_t i = 0; i < before.pixels.size(); ++i)
            if (std::abs(before.pixels[i] - after.pixels[i]) > 2) ++differing;
        EXPECT_EQ(differing, 0u) << "of " << before.pixels.size() << " channel values";
        // Equal pictures could also both be blank, so this makes sure the box is really there.
        EXPECT_TRUE(Dominant(PixelAt(after, {1.5f, 1, -0.5f}), 0)) << "the box again";
    }
}
