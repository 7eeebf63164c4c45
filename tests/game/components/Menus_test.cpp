/*
 * Puts menu components into a small scene, drives them with touches, hub messages and frames, and
 * checks the texts, colours, triggers and settings calls that result. The fixture's constructor
 * registers the services before a test creates its components. Tests, components and the recording
 * settings manager share one settings record and one game state, so a test can change a value
 * directly and run a frame to see it on screen. Components that are set up by a routine go through
 * RunInitialization, and the tests also check how they behave before it has run.
 */
#include "support/SceneFixture.h"

#include "common/input/InputSystem.h"
#include "common/exceptions/NotImplementedError.h"
#include "common/localization/LocalizationManager.h"
#include "common/localization/TextMeshProLocalized.h"
#include "common/core/MessagingSubscriber.h"
#include "common/messages/LanguageChangedMessage.h"
#include "common/persistence/ISettingsManager.h"
#include "engine/render/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "game/components/AudioToggleButton.h"
#include "game/components/BottomButtons.h"
#include "game/components/LanguageButton.h"
#include "game/components/OptionsButton.h"
#include "game/components/TopMenu.h"
#include "game/messages/PlayStartUiAnimationMessage.h"
#include "game/messages/ShowModalMessage.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace Assets::Scripts::Components;
using namespace Assets::Common::Scripts;
using Assets::Scripts::Constants::ModalTypes;
using Assets::Scripts::Models::GameSettings;
using Assets::Scripts::Models::Messages::PlayStartUiAnimationMessage;
using Assets::Scripts::Models::Messages::ShowModalMessage;
using Assets::Scripts::Models::States::GameState;
using Systems::DiContainer;

// Changes the live record like the real manager and remembers every call.
class RecordingSettingsManager : public Contracts::ISettingsManager {
public:
    // The hub is held by reference, so it must outlive this object. The settings pointer is shared
    // with the fixture, which lets a test read or change the same record.
    RecordingSettingsManager(std::shared_ptr<GameSettings> settings, Messaging::MessagingHub& hub)
        : settings(std::move(settings)), hub(hub) {}
    std::shared_ptr<Models::BaseGameSettings> Load() override { return settings; }
    // The record is updated before the message goes out, so a subscriber that reads the settings
    // while handling it already finds the new language.
    int SwitchLanguage(int language) override {
        languages.push_back(language);
        settings->Language = language;
        hub.Send(Messaging::LanguageChangedMessage(language));
        return language;
    }
    // A call is recorded even when it sets the value already stored, which is how a repeated press
    // stays visible to a test.
    void UpdateAudio(bool enabled) override {
        audio.push_back(enabled);
        settings->IsSoundEnabled = enabled;
    }
    void Save() override {}

    std::vector<int> languages;
    std::vector<bool> audio;

private:
    std::shared_ptr<GameSettings> settings;
    Messaging::MessagingHub& hub;
};

class Menus : public SceneTests::SceneFixture {
protected:
    // The settings and state members are created by their own initializers before this body runs,
    // so they can be registered here. A test that needs another language overwrites the 10 set
    // below.
    Menus() {
        // The path starts from this source file: three steps up from tests/game/components lead to
        // the directory that holds tests, and assets is looked for beside it. The result does not
        // depend on the working directory as long as __FILE__ is absolute.
        h.runtime.GetResources().SetAssetRoot(std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." /
                                              "assets");
        settings->Language = 10;
        DiContainer::RegisterInstance(std::make_shared<Systems::InputSystem>());
        DiContainer::RegisterInstance(std::make_shared<Managers::LocalizationManager>());
        // The same record is registered under its own type and its base type, so a lookup by
        // either one reaches the object the test changes.
        DiContainer::RegisterInstance<GameSettings>(settings);
        DiContainer::RegisterInstance<Models::BaseGameSettings>(settings);
        settingsManager = std::make_shared<RecordingSettingsManager>(settings, *hub);
        DiContainer::RegisterInstance<Contracts::ISettingsManager>(settingsManager);
        DiContainer::RegisterInstance(state);
    }

    // The composition root's InitializeComponents, for one component.
    void RunInitialization(Contracts::IInitializable& component) {
        Engine::RoutineHandle running = h.host->StartRoutine(component.Initialize());
        // ASSERT_TRUE leaves only this helper when it fails; the calling test still goes on to its
        // next line.
        ASSERT_TRUE(RunUntil([&] { return running.Ended(); }, 10));
    }

    TopMenu& MakeTopMenu() {
        auto& bar = Object("Top");
        bar.AddComponent<Engine::Animator>();
        auto& menu = bar.AddComponent<TopMenu>();
        auto& count = Object("Count", &bar.GetTransform());
        menu.adsCounterText = &count.AddComponent<Engine::TextLabel>();
        // The placeholder text lets a test tell a label the menu has not touched from one it has
        // written.
        menu.adsCounterText->SetText("scene count");
        auto& from = Object("From", &bar.GetTransform());
        // The label is added before the localizer on the same object, and FromLine later reads the
        // finished text from that label.
        from.AddComponent<Engine::TextLabel>().SetText("scene players");
        menu.fromText = &from.AddComponent<Components::TextMeshProLocalized>("Top.FromFormat");
        return menu;
    }
    // The menu points at the localizer, not at the label, so the shown text is fetched through the
    // object they share.
    static const std::string& FromLine(TopMenu& menu) {
        return menu.fromText->GetGameObject().GetComponent<Engine::TextLabel>()->Text();
    }

    std::shared_ptr<GameSettings> settings = std::make_shared<GameSettings>();
    std::shared_ptr<GameState> state = std::make_shared<GameState>();
    std::shared_ptr<RecordingSettingsManager> settingsManager;
};

TEST_F(Menus, TopBarShowsTheCountAndPlayersFromItsInitializationOnEveryFrame) {
    TopMenu& menu = MakeTopMenu();
    state->RoomState.AdsWatchedCount = 1234;
    h.Frames(2);
    EXPECT_EQ(menu.adsCounterText->Text(), "scene count") << "nothing of its own before the routine";

    // The user count has not been set by the test yet, which is why the line below expects 0
    // players.
    RunInitialization(menu);
    EXPECT_EQ(menu.adsCounterText->Text(), "<sprite index=0>1234");
    EXPECT_EQ(FromLine(menu), "Players on the leaderboard: 0");

    state->RoomState.AdsWatchedCount = 1236;
    // This is the largest unsigned 64-bit value. A signed conversion anywhere on the way to the
    // label would turn it into -1 and fail the check.
    state->RoomState.CurrentUsersCount = 18446744073709551615u;
    settings->Language = 30;
    h.Frames(1);
    EXPECT_EQ(menu.adsCounterText->Text(), "<sprite index=0>1236");
    EXPECT_EQ(FromLine(menu), "Игроков в таблице: 18446744073709551615") << "follows the language without a message";
}

TEST_F(Menus, BarsOpenOnlyOnceTheirRoutinesHaveTakenTheirAnimators) {
    TopMenu& top = MakeTopMenu();
    auto& bottomObject = Object("Bottom");
    auto& bottomAnimator = bottomObject.AddComponent<Engine::Animator>();
    auto& bottom = bottomObject.AddComponent<BottomButtons>();
    auto& topAnimator = *top.GetGameObject().GetComponent<Engine::Animator>();
    h.Frames(1);

    // The frame above has already activated both bars, so what is missing here is just their
    // routines. The message must leave the animators alone and must not fail.
    hub->Send(PlayStartUiAnimationMessage());
    EXPECT_FALSE(topAnimator.IsTriggerSet("Opened"));
    EXPECT_FALSE(bottomAnimator.IsTriggerSet("Opened"));

    RunInitialization(top);
    RunInitialization(bottom);
    // No frame runs between this call and the checks, so the triggers have to be set inside Send,
    // and no animator update gets the chance to consume them first.
    hub->Send(PlayStartUiAnimationMessage());
    EXPECT_TRUE(topAnimator.IsTriggerSet("Opened"));
    EXPECT_TRUE(bottomAnimator.IsTriggerSet("Opened"));
}

// A button is lit when its own value equals the current sound state. With sound on, the first
// shows green and the second red; pressing the second stores false, and the colours change places.
TEST_F(Menus, SoundButtonsShowTheCurrentStateAndSetTheirOwn) {
    const Engine::Color on = Engine::Color::Green(), off = Engine::Color::Red();
    std::vector<AudioToggleButton*> buttons;
    for (bool enabled : {true, false}) {
        auto& object = Object(enabled ? "SoundOn" : "SoundOff");
        auto& button = object.AddComponent<AudioToggleButton>();
        button.enabled = enabled;
        button.enabledColor = on;
        button.disabledColor = off;
        button.textMesh = &object.AddComponent<Engine::TextLabel>();
        // The plate follows the state too, keeping the alpha a closing window fades.
        button.background = &object.AddComponent<Engine::Image>();
        button.background->SetColor(Engine::Color::White().WithAlpha(0.5f));
        button.enabledBackground = Engine::Color::Blue();
        button.disabledBackground = Engine::Color::Black();
        buttons.push_back(&button);
    }
    h.Frames(1);
    EXPECT_EQ(buttons[0]->textMesh->GetColor(), on);
    EXPECT_EQ(buttons[1]->textMesh->GetColor(), off);
    EXPECT_EQ(buttons[0]->background->GetColor(), Engine::Color::Blue().WithAlpha(0.5f));
    EXPECT_EQ(buttons[1]->background->GetColor(), Engine::Color::Black().WithAlpha(0.5f));

    buttons[1]->TouchBeganCallback({});
    // The new colours are checked only after a frame, because the press itself is required just to
    // change the setting.
    h.Frames(1);
    EXPECT_EQ(buttons[0]->textMesh->GetColor(), off);
    EXPECT_EQ(buttons[1]->textMesh->GetColor(), on);
    EXPECT_EQ(buttons[1]->background->GetColor(), Engine::Color::Blue().WithAlpha(0.5f));

    // The second button sets false again instead of toggling, so the recorded calls are false,
    // false and not false, true.
    buttons[1]->TouchBeganCallback({});
    EXPECT_EQ(settingsManager->audio, (std::vector<bool>{false, false})) << "the current state is set again";
}

// The button's label and image pointers lead into the template. Instantiate has to redirect them
// to the copied objects, otherwise the copy would colour the template and stay white itself.
TEST_F(Menus, SoundButtonCopiedFromAWindowTemplateColoursItsOwnLabel) {
    auto window = Engine::GameObject::CreateTemplate("Settings");
    auto& label = window->CreateChild("Label").AddComponent<Engine::TextLabel>();
    auto& button = window->AddComponent<AudioToggleButton>();
    button.enabled = false;
    button.disabledColor = Engine::Color::Blue();
    button.textMesh = &label;
    button.background = &window->AddComponent<Engine::Image>();
    button.disabledBackground = Engine::Color::Red();

    auto& copy = h.runtime.Instantiate(*window);
    h.Frames(1);
    EXPECT_EQ(copy.FindInChildren("Label")->GetComponent<Engine::TextLabel>()->GetColor(), Engine::Color::Blue());
    EXPECT_EQ(copy.GetComponent<Engine::Image>()->GetColor(), Engine::Color::Red());
    // The template's label and image must keep their white, which shows that the copy did not
    // write through the old pointers.
    EXPECT_EQ(label.GetColor(), Engine::Color::White());
    EXPECT_EQ(button.background->GetColor(), Engine::Color::White());
}

TEST_F(Menus, LanguageButtonSwitchesToRussianOnlyFromEnglish) {
    auto& button = Object("Language").AddComponent<LanguageButton>();
    h.Frames(1);
    for (int from : {10, 30, 15}) {
        // The language is set anew in each round because the previous press has changed the
        // record. From 10 the button goes to 30, while 30 and the unrelated 15 both lead to 10.
        settings->Language = from;
        button.TouchBeganCallback({});
    }
    EXPECT_EQ(settingsManager->languages, (std::vector<int>{30, 10, 10}));
}

TEST_F(Menus, OptionsButtonAsksForTheSettingsWindowOnceInitialized) {
    struct Recorder : Messaging::MessagingSubscriber {
        explicit Recorder(Messaging::MessagingHub& hub) : MessagingSubscriber(hub, {"ShowModalMessage"}) {}
        void Notify(const Messaging::IHubMessage& message) override {
            // The cast is unchecked and relies on the subscription above naming a single message
            // type. Subscribing to another name would make it invalid.
            auto& show = static_cast<const ShowModalMessage&>(message);
            types.push_back(show.Type());
            withAction.push_back(static_cast<bool>(show.SuccessAction));
        }
        std::vector<ModalTypes> types;
        std::vector<bool> withAction;
    } recorder(*hub);

    auto& object = Object("Options");
    auto& button = object.AddComponent<OptionsButton>();
    h.Frames(1);
    // A press before initialization must throw. The recorder is already listening, so a window
    // request sent by this press would show up as an extra entry in the final checks.
    EXPECT_THROW(button.TouchBeganCallback({}), Exceptions::NotImplementedError);

    RunInitialization(button);
    button.TouchBeganCallback({});
    EXPECT_EQ(recorder.types, (std::vector<ModalTypes>{ModalTypes::Settings}));
    EXPECT_EQ(recorder.withAction, (std::vector<bool>{false}));
}

} // namespace
