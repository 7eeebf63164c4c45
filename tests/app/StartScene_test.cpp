// The start scene's data as the game session loads it.

#include "support/EngineHarness.h"
#include "support/TempFolder.h"

#include "app/ControlBoxes.h"
#include "app/GameSession.h"
#include "app/StartScene.h"
#include "common/core/DiContainer.h"
#include "common/core/IMessagingSubscriber.h"
#include "common/core/LoadingManager.h"
#include "common/core/MessagingHub.h"
#include "engine/backend/null/NullPlatform.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/render/TextMesh.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarsContainer.h"
#include "sdk/gameservices/FaultPlan.h"
#include "sdk/gameservices/IGameServicesBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Assets::Common::Scripts::Components::LoadingManager;

// Climbs from the object through its parents, so an object counts as within itself. The climb ends
// with false at a root that is not the one asked for.
bool Within(const Engine::GameObject& object, const Engine::GameObject& root) {
    for (const Engine::GameObject* o = &object; o; o = o->Parent())
        if (o == &root) return true;
    return false;
}

TEST(StartScene, AReloadIsCoveredInFrontOfEverythingWithTheCaptionUntilHalfASecondAfterTheLoad) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    App::GameSession::Options options;
    options.dataDir = folder.Path() / "data";
    App::GameSession session(options);
    Engine::NullPlatform platform(1.0f / 60.0f, options.dataDir, 10);
    Engine::Runtime& runtime = session.Start(platform);
    for (int i = 0; i < 30; ++i) session.Frame();

    LoadingManager::Instance().ReloadScene(); // outside a frame: the scene is replaced at once
    // The pointer is kept through all the frames below, so the test relies on the cover being
    // hidden, not destroyed, when the load is done.
    Engine::GameObject* cover = LoadingManager::Instance().LoadingScreen();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->GetName(), App::StartSceneNames::LoadingScreen);
    session.Frame();
    EXPECT_TRUE(cover->ActiveInHierarchy());

    // Everywhere on the screen the cover is what a touch finds first.
    for (Engine::Vector2 at : {Engine::Vector2{540, 960}, Engine::Vector2{5, 5}, Engine::Vector2{1075, 1915}}) {
        // The points are the middle of a 1080 × 1920 screen and two opposite corners, five pixels
        // in.
        auto hits = Engine::EventSystem::RaycastAll(at);
        ASSERT_FALSE(hits.empty()) << at.x << ", " << at.y;
        // The front hit may be a child of the cover, such as its caption, so ancestry is tested
        // and not equality.
        EXPECT_TRUE(Within(*hits.front().gameObject, *cover)) << at.x << ", " << at.y;
    }
    auto* caption = cover->FindInChildren("Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<Engine::TextLabel>()->Text(), "Loading...");

    // Done with the load at once, then half a second: 30 frames.
    int covered = 1;
    // The count starts at 1 for the frame run before the touches; thirty more give the 31
    // expected, with one frame of slack. The limit of 100 ends the loop if the cover stays.
    while (cover->ActiveInHierarchy() && covered < 100) {
        session.Frame();
        ++covered;
    }
    EXPECT_NEAR(covered, 31, 1);
    for (const auto& hit : Engine::EventSystem::RaycastAll({540, 960}))
        EXPECT_FALSE(Within(*hit.gameObject, *cover)) << "uncovered, it takes no touch";
    EXPECT_EQ(runtime.ActiveScene().GetName(), "Start");
    // Only a warning that names LoadingScreen fails the test; other warnings may be logged.
    for (const auto& line : logs.Texts(Engine::LogLevel::Warning))
        EXPECT_EQ(line.find("LoadingScreen"), std::string::npos) << line;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(logs.Texts(Engine::LogLevel::Exception).empty()) << logs.Texts(Engine::LogLevel::Exception).front();
    session.Stop();
}

// Counts the hub messages of the names it lists.
struct MessageCounter : Assets::Common::Scripts::Messaging::IMessagingSubscriber {
    explicit MessageCounter(std::vector<std::string> names) : names(std::move(names)) {}
    std::vector<std::string> names;
    std::vector<std::string> seen;
    // Hands out a reference into this object, so the counter has to outlive its subscription.
    const std::vector<std::string>& SubscribedMessages() const override { return names; }
    void Notify(const Assets::Common::Scripts::Messaging::IHubMessage& m) override {
        // Keeps the name and not the message, in order of arrival and with repeats, so that Count
        // can tell one window from two.
        seen.emplace_back(m.GetClassName());
    }
    std::size_t Count(const std::string& name) const {
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), name));
    }
};

// Adds the parent before its children and skips nothing: inactive and faded objects are in the
// list too, and callers filter for themselves.
void Collect(Engine::GameObject& object, std::vector<Engine::GameObject*>& out) {
    out.push_back(&object);
    for (auto& child : object.Children()) Collect(*child, out);
}

// The list is built anew on each call because a frame may create or destroy objects. Do not keep
// it across frames that can replace the scene.
std::vector<Engine::GameObject*> AllObjects(Engine::Runtime& runtime) {
    std::vector<Engine::GameObject*> out;
    for (Engine::Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()})
        for (auto& root : scene->Roots()) Collect(*root, out);
    return out;
}

// With several objects of one name the first wins, and the persistent scene is searched before the
// active one. The result is null when there is none; callers that dereference it at once depend on
// the object existing.
Engine::GameObject* Named(Engine::Runtime& runtime, const std::string& name) {
    for (Engine::GameObject* o : AllObjects(runtime))
        if (o->GetName() == name) return o;
    return nullptr;
}

// Screen pixels: left, bottom, right, top.
std::array<float, 4> OnScreen(const Engine::GameObject& object) {
    // Corners 0 and 2 are opposite ones, bottom left and top right, which is enough for an upright
    // rectangle.
    auto c = object.GetComponent<Engine::RectTransform>()->WorldCorners();
    return {c[0].x, c[0].y, c[2].x, c[2].y};
}

// In pixels with y growing upwards, the same space Tap takes: left 100, bottom 200, right 300 and
// top 260 give (200, 230).
Engine::Vector2 Centre(const Engine::GameObject& object) {
    auto r = OnScreen(object);
    return {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
}

// What a player could read now: labels active, not faded out and at least partly on the screen.
std::vector<std::string> VisibleTexts(Engine::Runtime& runtime) {
    // Read on each call, since tests may resize the screen while the game runs.
    const float w = static_cast<float>(Engine::Application::ScreenWidth());
    const float h = static_cast<float>(Engine::Application::ScreenHeight());
    std::vector<std::string> out;
    for (Engine::GameObject* o : AllObjects(runtime)) {
        auto* label = o->GetComponent<Engine::TextLabel>();
        // The RectTransform has to be checked here because OnScreen dereferences it unasked.
        if (!label || !o->ActiveInHierarchy() || !o->GetComponent<Engine::RectTransform>()) continue;
        // The label's own alpha is multiplied by that of the groups it sits in, so a zero in
        // either hides it.
        if (label->Alpha() * Engine::CanvasGroup::AlphaAt(*o) <= 0) continue;
        auto r = OnScreen(*o);
        // A label that only touches an edge from outside has no visible pixel and is left out; one
        // partly inside stays.
        if (r[2] <= 0 || r[0] >= w || r[3] <= 0 || r[1] >= h) continue;
        out.emplace_back(label->Text());
    }
    return out;
}

// One game from a fresh data folder on a 1080 × 1920 null screen, a frame at a time.
class StartedGame {
public:
    explicit StartedGame(const std::filesystem::path& data, int latencyFrames = 1, bool signInFails = false)
        : session(Options(data)), platform(1.0f / 60.0f, data, 10) {
        // The script and the faults are both handed over before Start, so they are in place for
        // the first sign-in and the first frame. Tap can still add touches later because the
        // script is a member that lives as long as the game.
        platform.SetInputScript(script.AsScript());
        Sdk::GameServices::FaultPlan faults;
        faults.DelayFrames = latencyFrames;
        if (signInFails) faults.SignInOutcomes = {false};
        session.GameServices().SetFaults(faults);
        runtime = &session.Start(platform);
        // The counter subscribes once Start has returned, so what it counts comes from the frames
        // run afterwards.
        Assets::Common::Scripts::Systems::DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>()
            .Subscribe(messages);
    }
    ~StartedGame() {
        // The counter leaves the hub before Stop and before the members are destroyed; a hub that
        // still held it could call a dead object.
        Assets::Common::Scripts::Systems::DiContainer::Resolve<Assets::Common::Scripts::Messaging::MessagingHub>()
            .UnSubscribe(messages);
        session.Stop();
    }

    // Runs frames until `done` or `limit` frames, calling `each` after every frame.
    int RunUntil(const std::function<bool()>& done, int limit, const std::function<void()>& each = {}) {
        int frames = 0;
        // The condition is tested before each frame, so one that already holds runs no frame and
        // returns 0. One that first holds after the last allowed frame returns the limit, the same
        // as a timeout, which is why callers assert a result below the limit.
        for (; frames < limit && !done(); ++frames) {
            session.Frame();
            // Calling an empty std::function throws, hence the test.
            if (each) each();
        }
        return frames;
    }
    void Frames(int count) {
        // The condition is never met, so exactly count frames run.
        RunUntil([] { return false; }, count);
    }
    // A touch that begins at the next frame and ends at the one after it.
    void Tap(Engine::Vector2 at) {
        const auto next = runtime->GetClock().frameIndex + 1;
        script.At(next).Touch(0, at, Engine::TouchPhase::Began);
        script.At(next + 1).Touch(0, at, Engine::TouchPhase::Ended);
        // Both frames are run here, so press and release have been played when Tap returns. With
        // the clock at frame 10 the touch begins in 11 and ends in 12.
        Frames(2);
    }
    // Names are not removed from the counter, so this stays true once the interface has opened.
    bool Opened() const { return messages.Count("PlayStartUiAnimationMessage") > 0; }
    // Plays until the interface has opened and its opening has run.
    void Open();

    // Members are destroyed in reverse order after the destructor's body, so Stop runs while the
    // platform and the script the session was started with still exist.
    App::GameSession session;
    Engine::NullPlatform platform;
    Engine::ScriptedInput script;
    Engine::Runtime* runtime = nullptr;
    // These are the only names the counter asks the hub for. A test that wants to count another
    // message has to add it here, or its count stays 0.
    MessageCounter messages{{"PlayStartUiAnimationMessage", "ShowModalMessage"}};

private:
    // Static because the constructor calls it while initialising the session, before the other
    // members exist.
    static App::GameSession::Options Options(const std::filesystem::path& data) {
        App::GameSession::Options options;
        options.dataDir = data;
        return options;
    }
};

// The opening lasts 0.4 s.
constexpr int OpeningFrames = 30;

void StartedGame::Open() {
    // 1200 frames are 20 s of game time. A failed ASSERT leaves only this method, and the calling
    // test carries on after it.
    ASSERT_LT(RunUntil([&] { return Opened(); }, 1200), 1200);
    Frames(OpeningFrames);
}

TEST(StartScene, TheGearIsOutOfSightAndReachUntilTheInterfaceOpensThenOpensTheSettings) {
    // Declared before the games, so it is already capturing when their sessions start and outlives
    // them.
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    Engine::Vector2 gear;
    {
        // Run only to learn where the gear ends up. The inner scope stops this session before the
        // next one starts, because the hub and other services are reached through static access.
        // The position is copied out, so nothing points into the game that has ended.
        StartedGame game(folder.Path() / "first");
        game.Open();
        gear = Centre(*Named(*game.runtime, "OptionsButton"));
    }
    // A slow game service keeps the first placement loading for seconds; meanwhile nothing
    // unfinished shows (the players line reads "{0}" until the top bar knows the count).
    StartedGame game(folder.Path() / "second", 90);
    std::vector<std::string> rawSeen;
    // Passed as the action after each frame, so a raw placeholder that shows for a single frame is
    // still caught.
    auto watch = [&] {
        for (const std::string& text : VisibleTexts(*game.runtime))
            if (text.find("{0}") != std::string::npos) rawSeen.push_back(text);
    };
    game.RunUntil([] { return false; }, 200, watch);
    const auto bar = OnScreen(*Named(*game.runtime, "BottomBar"));
    // Below the safe area: under the screen's edge, or in the strip a loaded banner keeps free.
    EXPECT_LE(bar[3], Engine::Application::ReservedBottomInset()) << "the bottom bar waits below its place";
    EXPECT_EQ(Engine::CanvasGroup::AlphaAt(*Named(*game.runtime, "BottomBar")), 0.0f) << "and faded out";
    // Taps where the gear will be, while it is still hidden; no window may open.
    game.Tap(gear);
    EXPECT_EQ(game.messages.Count("ShowModalMessage"), 0u);
    ASSERT_LT(game.RunUntil([&] { return game.Opened(); }, 2000, watch), 2000);
    game.RunUntil([] { return false; }, OpeningFrames, watch);
    EXPECT_TRUE(rawSeen.empty()) << rawSeen.front();
    // The gear is exactly where the earlier tap landed, which gives that tap its meaning: it
    // missed because the gear was out of reach, not because the spot was wrong.
    EXPECT_EQ(Centre(*Named(*game.runtime, "OptionsButton")), gear);
    game.Tap(gear);
    EXPECT_EQ(game.messages.Count("ShowModalMessage"), 1u);
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

TEST(StartScene, TheCountAndTheCaptionOfTheWatchButtonShowOnlyOnceItOpens) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    // A slow game service: seconds of loading, the splash gone, before the button exists.
    StartedGame game(folder.Path() / "data", 90);
    // Both pointers are held through the whole test, which is possible because the scene is not
    // reloaded in it.
    const auto* counter = Named(*game.runtime, App::StartSceneNames::Counter)->GetComponent<Engine::TextLabel>();
    const auto* caption = Named(*game.runtime, "WatchCaption")->GetComponent<Engine::TextLabel>();
    auto shows = [](const Engine::TextLabel* label) {
        const Engine::GameObject& o = label->GetGameObject();
        return o.ActiveInHierarchy() && !label->Text().empty() && label->Alpha() * Engine::CanvasGroup::AlphaAt(o) > 0;
    };
    int framesShown = 0;
    ASSERT_LT(game.RunUntil([&] { return game.Opened(); }, 2000,
                            [&] {
                                // Runs after the frame, so the frame in which the interface opens
                                // no longer counts as too early.
                                if (!game.Opened() && (shows(counter) || shows(caption))) ++framesShown;
                            }),
              2000);
    EXPECT_EQ(framesShown, 0) << "a label of the button showed before the button";
    game.Frames(OpeningFrames);
    // The counterpart of the zero above: without it, labels that stay hidden for good would pass.
    EXPECT_TRUE(shows(counter));
    EXPECT_TRUE(shows(caption));
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

TEST(StartScene, EachPlaceLabelSitsOnItsOwnPillarsFaceBetweenItsCapAndTheGround) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    StartedGame game(folder.Path() / "data");
    game.Open();
    game.Frames(60); // the labels' chain, one pillar after another
    auto containers = game.runtime->ActiveScene().FindComponents<Assets::Scripts::Components::PillarsContainer>();
    ASSERT_EQ(containers.size(), 1u);
    // In world units: the label has to end at least 0.4 below the pillar's top and must not go
    // below y = 0.
    constexpr float CapDepth = 0.4f, GroundHeight = 0.0f;
    for (const auto* pillar : containers.front()->pillars) {
        const Engine::TextMesh& label = *pillar->rankingText;
        ASSERT_FALSE(label.Text().empty());
        // The pillar's own position is taken as its top, and the label's as the middle of its
        // text.
        const Engine::Vector3 at = label.GetTransform().Position(), top = pillar->GetTransform().Position();
        // With a font size of 1 half a digit is 0.37, so on a pillar whose top is at 3 the label's
        // middle must lie between 0.37 and 2.23.
        const float half = label.FontSize() * 0.37f; // half a digit's height (DejaVu's 0.73 em)
        EXPECT_NEAR(at.x, top.x, 1e-4f) << "place " << label.Text();
        EXPECT_LE(at.y + half, top.y - CapDepth) << "place " << label.Text() << " reaches its cap";
        EXPECT_GE(at.y - half, GroundHeight) << "place " << label.Text() << " reaches the ground";
    }
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

// WCAG's relative luminance of a colour as the screen shows it (sRGB).
double Luminance(Engine::Color c) {
    // Undoes the sRGB curve, which is a straight line near black and a power above it. The weights
    // below add up to 1, so white has luminance 1 and black 0.
    auto channel = [](float v) {
        return v <= 0.04045f ? v / 12.92 : std::pow((static_cast<double>(v) + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double Contrast(Engine::Color a, Engine::Color b) {
    const double x = Luminance(a), y = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, white on black 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Every label a player can see now either lies on an opaque image drawn before it, whose colour
// it keeps at least 4.5:1 contrast to, or has an outline (it lies over the scene).
std::vector<std::string> UnreadableLabels(Engine::Runtime& runtime) {
    std::vector<std::string> problems;
    std::vector<const Engine::Image*> drawn; // opaque plates so far, in drawing order
    // A std::function and not a plain lambda, because the visit has to call itself by name.
    std::function<void(Engine::GameObject&)> visit = [&](Engine::GameObject& o) {
        // Returning here leaves out the whole subtree, so the children of an inactive or fading
        // object are not judged. Let fades finish before calling this, or their labels go
        // unchecked.
        if (!o.ActiveInHierarchy() || Engine::CanvasGroup::AlphaAt(o) < 0.99f) return;
        // The image is added before the label of the same object is looked at, so an object's own
        // background counts as its plate. Images that are less than 85 % opaque or have a wipe do
        // not count.
        if (auto* image = o.GetComponent<Engine::Image>(); image && !image->Wipe() && image->Alpha() >= 0.85f)
            drawn.push_back(image);
        if (auto* label = o.GetComponent<Engine::TextLabel>();
            label && !label->Text().empty() && label->Alpha() > 0.5f) {
            const Engine::Vector2 at = Centre(o);
            const Engine::Image* plate = nullptr;
            for (const Engine::Image* image : drawn) {
                const auto r = OnScreen(image->GetGameObject());
                // There is no break: the list is in drawing order, so the last image that contains
                // the label's middle is the one on top of the others.
                if (at.x >= r[0] && at.x <= r[2] && at.y >= r[1] && at.y <= r[3]) plate = image;
            }
            if (!plate && !label->Effects().HasOutline())
                problems.push_back(o.GetName() + ": over the scene without an outline");
            if (plate && Contrast(label->GetColor(), plate->GetColor()) < 4.5)
                problems.push_back(o.GetName() + " on " + plate->GetGameObject().GetName() + ": contrast " +
                                   std::to_string(Contrast(label->GetColor(), plate->GetColor())));
        }
        // Parent first, then the children in order; drawn is in drawing order only because of
        // this.
        for (auto& child : o.Children()) visit(*child);
    };
    visit(*Named(runtime, App::StartSceneNames::Canvas));
    return problems;
}

TEST(StartScene, EveryLabelReadsAgainstWhatLiesBehindItWithTheSoundOnAndOff) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    StartedGame game(folder.Path() / "data");
    game.Open();
    for (const auto& problem : UnreadableLabels(*game.runtime)) ADD_FAILURE() << "interface: " << problem;
    game.Tap(Centre(*Named(*game.runtime, "OptionsButton")));
    game.Frames(30);
    ASSERT_NE(Named(*game.runtime, "SoundOffButton"), nullptr);
    // The labels are checked before each press: in the first round as the window opened, in the
    // second after SoundOffButton. The last press puts the sound back on and is not followed by a
    // check.
    for (const char* press : {"SoundOffButton", "SoundOnButton"}) {
        for (const auto& problem : UnreadableLabels(*game.runtime)) ADD_FAILURE() << "settings: " << problem;
        game.Tap(Centre(*Named(*game.runtime, press)));
        game.Frames(2);
    }
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

TEST(StartScene, TheBannerWaitsForPlayAndTheBottomBarSitsAboveItsStripFromTheStart) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    {
        StartedGame game(folder.Path() / "signed-out", 1, true);
        // 32 s of game time, beyond the 30 s after which a game in play gets its banner, so a
        // banner that ignored the sign-in window would be up by now.
        game.Frames(32 * 60);
        EXPECT_EQ(game.messages.Count("ShowModalMessage"), 1u);
        EXPECT_FALSE(game.session.Ads()->Banner().Displayed) << "a banner over the sign-in window";
    }
    StartedGame game(folder.Path() / "playing");
    game.Open();
    ASSERT_FALSE(game.session.Ads()->Banner().Displayed);
    const auto beforeBanner = OnScreen(*Named(*game.runtime, "BottomBar"));
    // 1080 × 50 / 320 = 168.75, rounded to 169 pixels.
    EXPECT_NEAR(beforeBanner[1], std::round(1080 * 50.0f / 320), 0.5f) << "the banner's strip is kept free";
    game.RunUntil([&] { return game.session.Ads()->Banner().Displayed; }, 40 * 60);
    ASSERT_TRUE(game.session.Ads()->Banner().Displayed);
    // One more frame lets the layout answer the banner, so a bar that moves a frame late is caught
    // too.
    game.Frames(1);
    // The four edges are compared exactly; a shift of a fraction of a pixel fails.
    EXPECT_EQ(OnScreen(*Named(*game.runtime, "BottomBar")), beforeBanner) << "the bar moved under the finger";
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

TEST(StartScene, TheBottomBarRisesAboveTheBannerAndTheInterfaceFollowsALandscapeScreen) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    StartedGame game(folder.Path() / "data");
    // The banner shows once 30 s of game time have passed, half a second after it was asked for.
    game.Frames(31 * 60);
    const float inset = Engine::Application::ReservedBottomInset();
    EXPECT_FLOAT_EQ(inset, std::round(1080 * 50.0f / 320));
    const auto portraitBottom = OnScreen(*Named(*game.runtime, "BottomBar"));
    EXPECT_NEAR(portraitBottom[1], inset, 0.5f);
    const auto top = OnScreen(*Named(*game.runtime, "TopBar"));
    EXPECT_NEAR(top[3], 1920, 0.5f);
    game.Tap(Centre(*Named(*game.runtime, "OptionsButton")));
    EXPECT_EQ(game.messages.Count("ShowModalMessage"), 1u);

    // Answers false when there is no WatchButton box at all, so a missing button fails the check
    // too.
    const auto onTheButton = [&] {
        const Engine::Vector2 counter = Centre(*Named(*game.runtime, App::StartSceneNames::Counter));
        for (const auto& box : App::ControlBoxes::Take(*game.runtime))
            if (box.name == "WatchButton") {
                // The boxes measure y from the top of the screen and Centre from the bottom, so
                // one has to be turned over: 500 on a screen 1920 high becomes 1420.
                const float y = static_cast<float>(game.platform.ScreenHeight()) - counter.y;
                return counter.x >= box.x && counter.x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
            }
        return false;
    };
    EXPECT_TRUE(onTheButton()) << "the count on the watch button's face";

    // Wider than tall: the layout is the reference turned (1920 units high), whole, the bars on
    // their edges and their plates a column at the right beside the scene; the count stays on
    // the button.
    game.platform.SetScreenSize(1800, 1000);
    game.Frames(1);
    // The shorter side is 1080 units both ways. Upright a unit was one pixel; now it is 1000 /
    // 1080 = 0.926, so a size measured upright times this is the size expected here.
    const float scale = 1000.0f / 1080;
    // The strip a screen of this height held upright would have, not one as wide as the screen.
    const float bannerOnLandscape = std::round(1000 * 9 / 16 * 50.0f / 320);
    auto bottom = OnScreen(*Named(*game.runtime, "BottomBar"));
    // 1000 * 9 / 16 is worked out in whole numbers and gives 562; 562 × 50 / 320 = 87.8 rounds to
    // 88 pixels.
    EXPECT_NEAR(bottom[1], bannerOnLandscape, 0.5f);
    EXPECT_NEAR(bottom[3] - bottom[1], (portraitBottom[3] - portraitBottom[1]) * scale, 0.5f);
    // The bar itself stays centred, 900 being half of 1800; only its plate moves to the right.
    EXPECT_NEAR((bottom[0] + bottom[2]) / 2, 900, 0.5f);
    auto landscapeTop = OnScreen(*Named(*game.runtime, "TopBar"));
    EXPECT_NEAR(landscapeTop[3], 1000, 0.5f);
    EXPECT_NEAR(landscapeTop[3] - landscapeTop[1], (top[3] - top[1]) * scale, 0.5f);
    for (const char* plate : {"TopPlate", "BottomPlate"}) {
        const auto r = OnScreen(*Named(*game.runtime, plate));
        EXPECT_NEAR(r[2], 1800 - 24 * scale, 0.5f) << plate;
        // The plate runs from 776 to 24 units off the right edge, which is from about 1081.5 to
        // 1777.8 pixels.
        EXPECT_NEAR(r[0], 1800 - (800 - 24) * scale, 0.5f) << plate;
    }
    EXPECT_NEAR(Centre(*Named(*game.runtime, "OptionsButton")).x, 1800 - (48 + 75) * scale, 0.5f)
        << "the gear at the column's end";
    EXPECT_TRUE(onTheButton()) << "the count on the watch button's face";
    // Upright again: as it was.
    game.platform.SetScreenSize(1080, 1920);
    game.Frames(1);
    // Compared exactly with the first measurement, so turning the screen there and back may leave
    // no drift.
    EXPECT_EQ(OnScreen(*Named(*game.runtime, "TopBar")), top);
    EXPECT_TRUE(onTheButton());
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

// On every phone held upright and on a tablet, each control of the open interface and of the
// settings window in front of it is a thumb's size (48 points a side) and keeps clear of its
// neighbours.
TEST(StartScene, EveryControlIsAThumbsSizeAndApartFromItsNeighboursOnPhonesAndTablets) {
    TestSupport::LogCapture logs;
    TestSupport::TempFolder folder;
    // perPoint is the number of pixels in a point: 1080 pixels at 3 are 360 points across.
    struct Screen {
        int width, height;
        float perPoint;
    } screens[] = {{1082, 2402, 2.625f}, {1080, 1920, 3}, {1170, 2532, 3}, {768, 1024, 1}};
    // Both are in points, the unit the boxes are compared in. At 3 pixels to a point a thumb is
    // 144 pixels.
    constexpr float Thumb = 48, Apart = 8;
    StartedGame game(folder.Path() / "data");
    game.Open();
    // An ASSERT that fails in here leaves only the lambda, so the remaining screens of that call
    // are skipped but the test goes on.
    const auto check = [&](const std::vector<std::string>& expected) {
        for (const Screen& screen : screens) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
            game.platform.SetScreenSize(screen.width, screen.height);
            game.platform.SetPixelsPerPoint(screen.perPoint);
            game.Frames(1);
            std::vector<App::ControlBoxes::Box> boxes;
            for (const auto& box : App::ControlBoxes::Take(*game.runtime))
                if (std::find(expected.begin(), expected.end(), box.name) != expected.end()) boxes.push_back(box);
            // A control that is missing or present twice changes the count, so no size or gap
            // check is skipped unnoticed.
            ASSERT_EQ(boxes.size(), expected.size());
            for (const auto& box : boxes) {
                EXPECT_GE(std::min(box.width, box.height), Thumb) << box.name;
                for (const auto& other : boxes) {
                    // Boxes are told apart by address, which works because both loops go over the
                    // same vector by reference.
                    if (&box == &other) continue;
                    // A gap is negative where the two overlap on that axis. A box at x 0, 50 wide,
                    // and one at 60 give max(60 - 50, 0 - 110) = 10.
                    const float gapX = std::max(other.x - (box.x + box.width), box.x - (other.x + other.width));
                    const float gapY = std::max(other.y - (box.y + box.height), box.y - (other.y + other.height));
                    // Being apart on one axis is enough: neighbours in a row overlap vertically,
                    // so their gapY is negative and gapX decides.
                    EXPECT_GE(std::max(gapX, gapY), Apart) << box.name << " and " << other.name;
                }
            }
        }
    };
    check({"WatchButton", "OptionsButton"});
    // Back to the upright size and one pixel per point, with a frame to lay out, before the gear's
    // place is read for the tap. The window is then checked on every screen in turn while it stays
    // open.
    game.platform.SetScreenSize(1080, 1920);
    game.platform.SetPixelsPerPoint(1);
    game.Frames(1);
    game.Tap(Centre(*Named(*game.runtime, "OptionsButton")));
    game.Frames(OpeningFrames);
    ASSERT_EQ(game.messages.Count("ShowModalMessage"), 1u);
    check({"CloseButton", "SoundOnButton", "SoundOffButton", "LanguageButton"});
    for (const auto& text : logs.Texts(Engine::LogLevel::Exception)) ADD_FAILURE() << text;
}

} // namespace
