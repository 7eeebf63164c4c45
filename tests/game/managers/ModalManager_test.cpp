/*
 * Runs ModalManager with small hand-built windows and checks how they open, stack, take input and
 * close. The fixture builds a template per window kind and gives them to a ResourceContext; a
 * message on the hub makes the manager put a copy under the Modals object and on its OpenedModals
 * stack. A copy first plays a 0.3 s pop as a coroutine, during which close requests are dropped,
 * and it normally leaves through a 0.05 s fade before it is destroyed. Touches and back key
 * presses are queued on the scene and take effect only as frames run, so tests alternate between
 * input and Frames. ActiveCoroutine tells whether a window is still animating.
 */
#include "support/UiScene.h"

#include "common/core/MessagingHub.h"
#include "common/input/BackButtonSystem.h"
#include "common/input/BlockingInputComponent.h"
#include "common/input/PressButton.h"
#include "common/input/SimpleButton.h"
#include "common/localization/LocalizationManager.h"
#include "common/localization/TextMeshProLocalized.h"
#include "common/messages/ErrorModalMessage.h"
#include "game/components/modals/AuthorizationRequiredModal.h"
#include "game/components/modals/SettingsModal.h"
#include "game/components/modals/TextModal.h"
#include "game/contexts/ResourceContext.h"
#include "game/managers/ModalManager.h"
#include "game/messages/CloseModalMessage.h"
#include "game/messages/ShowModalMessage.h"
#include "game/models/GameSettings.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Assets::Scripts;
namespace Common = Assets::Common::Scripts;
using Common::Components::PressButton;
using Common::Components::SimpleButton;
using Common::Components::TextMeshProLocalized;
using Common::Systems::DiContainer;
using Constants::ModalTypes;
using Engine::GameObject;
using Engine::TouchPhase;
namespace Messaging = Common::Messaging;

// Sets up the whole scene in the constructor, so a test starts with the templates ready and no
// window open.
class ModalManagerTest : public ::testing::Test {
protected:
    ModalManagerTest() {
        // The texts and the settings are put in place before the LocalizationManager is created,
        // so they are there when it needs them.
        scene.harness.runtime.GetResources().AddText(
            "Localization\\English",
            R"({"Common.Error":"Error","Common.PleaseCheckInternetMessage":"Please check your internet connection",)"
            R"("Other.Header":"Other","Other.Message":"Something else"})");
        // The container owns the hub; the fixture keeps only a plain pointer to it.
        hub = &DiContainer::RegisterInstance(std::make_shared<Messaging::MessagingHub>());
        auto settings = std::make_shared<Models::GameSettings>();
        settings->Language = 10;
        DiContainer::RegisterInstance<Common::Models::BaseGameSettings>(settings);
        DiContainer::RegisterInstance(std::make_shared<Common::Managers::LocalizationManager>());

        GameObject& contextObject = scene.harness.runtime.ActiveScene().CreateObject("Resources");
        context = &contextObject.AddComponent<Contexts::ResourceContext>();
        GameObject& modalsParent = scene.Element("Modals", 500, 1000, 1000, 2000);
        // Element gives this object an image that covers the whole screen. As a raycast target it
        // could take touches itself even with no window open.
        modalsParent.GetComponent<Engine::Image>()->SetRaycastTarget(false);
        auto& modals = context->ModalsSubContext;
        modals.Parent = &modalsParent.GetTransform();
        // These point at templates, not at windows on screen; the manager copies them when a
        // message asks for one.
        modals.SettingsModal = &Window<Components::SettingsModal>("Settings", ModalTypes::Settings);
        modals.ErrorModal = &Window<Components::TextModal>("Error", ModalTypes::Error);
        auto& auth = Window<Components::AuthorizationRequiredModal>("Auth", ModalTypes::AuthorizationIsRequired);
        // Added to the root after Content, so it is a later sibling and lies above the panel that
        // covers the same spot. The Ok button of the error window sits at the same place.
        auth.retryButton = &Child<PressButton>(auth.GetGameObject(), "Retry", 500, 900);
        modals.AuthorizationRequiredModal = &auth;
        auto& error = *modals.ErrorModal;
        error.okButton = &Child<PressButton>(error.GetGameObject(), "Ok", 500, 900);
        error.headerLabel = &Label(error.GetGameObject(), "Header");
        error.messageLabel = &Label(error.GetGameObject(), "Message");

        manager = std::make_unique<Managers::ModalManager>(
            *context, DiContainer::Resolve<Common::Coroutines::CoroutineFactory>(), *hub);
        // The back button system reaches the manager through this plain pointer, which is how a
        // back key press on the scene ends up closing a window.
        backButtons.Listeners.push_back(manager.get());
        scene.ticks.push_back([this] { backButtons.TickWithInterval(); });
        scene.ticks.push_back([this] { manager->TickWithInterval(); });
        scene.Frames(1);
    }

    // A window template: full-screen background, content with a blocking panel and a close button.
    template <class T>
    T& Window(const std::string& name, ModalTypes type) {
        // The template is owned by this pointer until KeepTemplate takes it over at the end. The
        // returned reference stays usable because the context then keeps the object.
        auto root = GameObject::CreateTemplate(name);
        root->AddComponent<Engine::RectTransform>().sizeDelta = {1000, 2000};
        auto& modal = root->AddComponent<T>();
        modal.ModalType = type;
        modal.IsPrefab = true;
        modal.IsCloseable = true;
        // Created before Content, so it is drawn below it and gets only the touches that the
        // content does not cover.
        modal.background = &Child<SimpleButton>(*root, "Background", 500, 1000, 1000, 2000);
        GameObject& content = root->CreateChild("Content");
        content.AddComponent<Engine::RectTransform>();
        // The show animation scales this transform, so the background, which is outside it, keeps
        // its size.
        modal.contentTransform = &content.GetTransform();
        // Covers x 200 to 800 and y 700 to 1300. A touch at (20, 20) therefore hits only the
        // background, while (750, 1250) hits the close button.
        GameObject& panel = Element(content, "Panel", 500, 1000, 600, 600);
        panel.AddComponent<Common::Components::BlockingInputComponent>();
        modal.closeButton = &Child<PressButton>(panel, "Close", 750, 1250);
        context->KeepTemplate(std::move(root));
        return modal;
    }
    // Positions are screen pixels: the window sits at the screen's centre under the canvas.
    GameObject& Element(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
        GameObject& o = parent.CreateChild(name);
        o.AddComponent<Engine::RectTransform>().sizeDelta = {w, h};
        // Screen (750, 1250) becomes local (250, 250). This works only under a parent that is
        // itself centred on the screen, as the panel at (500, 1000) is with its local (0, 0).
        o.GetTransform().SetLocalPosition({x - 500, y - 1000, 0});
        o.AddComponent<Engine::Image>();
        return o;
    }
    // With the default 80 by 80 size, a button at (500, 900) covers x 460 to 540 and y 860 to 940,
    // so tests touch its centre.
    template <class T>
    T& Child(GameObject& parent, const std::string& name, float x, float y, float w = 80, float h = 80) {
        return Element(parent, name, x, y, w, h).AddComponent<T>();
    }
    // The plain TextLabel sits on the same object because the tests read the translated text from
    // it.
    TextMeshProLocalized& Label(GameObject& parent, const std::string& name) {
        GameObject& o = parent.CreateChild(name);
        o.AddComponent<Engine::RectTransform>();
        o.AddComponent<Engine::TextLabel>();
        return o.AddComponent<TextMeshProLocalized>();
    }

    // Returns the window opened last, or null when none is open. That need not be the one drawn in
    // front: asking again for an open window changes the drawing order but not the stack.
    Components::GlimmerackBaseModal* Top() const {
        return manager->OpenedModals().empty()
                   ? nullptr
                   : static_cast<Components::GlimmerackBaseModal*>(manager->OpenedModals().back());
    }
    // Templates are kept by the context and not under this parent, so only live copies are
    // counted. A copy that is fading out still counts.
    std::size_t WindowCopies() const { return context->ModalsSubContext.Parent->ChildCount(); }
    void Send(const Messaging::IHubMessage& message) { hub->Send(message); }
    // 20 frames outlast the 0.3 s pop, so the window accepts close requests afterwards.
    void ShowAndSettle(ModalTypes type) {
        Send(Models::Messages::ShowModalMessage(type));
        scene.Frames(20);
    }

    // Declared first and so destroyed last: the manager goes before the hub, context and scene it
    // works with.
    TestSupport::UiScene scene;
    Messaging::MessagingHub* hub = nullptr;
    Contexts::ResourceContext* context = nullptr;
    Common::Systems::BackButtonSystem backButtons;
    std::unique_ptr<Managers::ModalManager> manager;
};

TEST_F(ModalManagerTest, OneWindowPerKindTheSecondRequestOnlyBringsItToTheFront) {
    ShowAndSettle(ModalTypes::Settings);
    ShowAndSettle(ModalTypes::AuthorizationIsRequired);
    auto* settings = static_cast<Components::GlimmerackBaseModal*>(manager->OpenedModals().front());
    // Settings was opened first, so it starts at the bottom with index 0 and the second window
    // above it.
    EXPECT_EQ(settings->GetTransform().GetSiblingIndex(), 0u);
    Send(Models::Messages::ShowModalMessage(ModalTypes::Settings));
    EXPECT_EQ(manager->OpenedModals().size(), 2u);
    EXPECT_EQ(WindowCopies(), 2u);
    EXPECT_EQ(settings->GetTransform().GetSiblingIndex(), 1u); // drawn last, on top
    EXPECT_EQ(manager->OpenedModals().front(), settings);      // its place in the stack stays
    EXPECT_EQ(settings->ActiveCoroutine, nullptr);             // no second show animation
    // Kinds without a window of their own open nothing.
    Send(Models::Messages::ShowModalMessage(ModalTypes::Error));
    // The error window has a template here, yet this message does not open it. It appears through
    // ErrorModalMessage, which brings the texts along.
    EXPECT_EQ(manager->OpenedModals().size(), 2u);
}

TEST_F(ModalManagerTest, ShowPopsTheContentTo105PercentAndBackWithDepthZero) {
    Send(Models::Messages::ShowModalMessage(ModalTypes::Settings));
    Engine::Transform* content = Top()->contentTransform;
    ASSERT_NE(content, context->ModalsSubContext.SettingsModal->contentTransform); // remapped into the copy
    float peak = 0;
    for (int i = 0; i < 20; ++i) {
        scene.Frames(1);
        peak = std::max(peak, content->LocalScale().x);
        // Before the first animated step the scale is the untouched (1, 1, 1), and from then on z
        // is 0. Checking z against the full value in each frame accepts just these two situations.
        EXPECT_EQ(content->LocalScale().z, content->LocalScale() == Engine::Vector3::One() ? 1.0f : 0.0f);
    }
    // The peak is sampled once per frame, so this also needs a frame that lands on the top of the
    // pop.
    EXPECT_NEAR(peak, 1.05f, 1e-5f);
    // z stays 0 after the pop; the animation does not restore the original depth.
    EXPECT_EQ(content->LocalScale(), (Engine::Vector3{1, 1, 0}));
    EXPECT_EQ(Top()->ActiveCoroutine, nullptr);
}

TEST_F(ModalManagerTest, ErrorMessageFillsTheWindowAndReplacesTheTextsOfAnOpenOne) {
    Messaging::ErrorModalMessage first;
    first.HeaderKey = "Common.Error";
    first.MessageKey = "Common.PleaseCheckInternetMessage";
    Send(first);
    auto* window = dynamic_cast<Components::TextModal*>(Top());
    ASSERT_NE(window, nullptr);
    // These labels are looked up once and read again after the second message, which proves that
    // the same window was refilled and not replaced.
    auto* header = window->headerLabel->GetGameObject().GetComponent<Engine::TextLabel>();
    auto* message = window->messageLabel->GetGameObject().GetComponent<Engine::TextLabel>();
    EXPECT_EQ(header->Text(), "Error");
    EXPECT_EQ(message->Text(), "Please check your internet connection");
    scene.Frames(20);
    Messaging::ErrorModalMessage second;
    second.HeaderKey = "Other.Header";
    second.MessageKey = "Other.Message";
    Send(second);
    EXPECT_EQ(Top(), window);
    EXPECT_EQ(WindowCopies(), 1u);
    EXPECT_EQ(header->Text(), "Other");
    EXPECT_EQ(message->Text(), "Something else");
    // Its ok button closes it.
    scene.Next().Touch(0, {500, 900}, TouchPhase::Began);
    // Enough frames for the press to be handled and the fade to finish.
    scene.Frames(5);
    EXPECT_TRUE(manager->OpenedModals().empty());
}

TEST_F(ModalManagerTest, CloseRequestsDuringTheShowAnimationAreIgnored) {
    Send(Models::Messages::ShowModalMessage(ModalTypes::AuthorizationIsRequired));
    // Still inside the 0.3 s pop, as the next check confirms.
    scene.Frames(4);
    ASSERT_NE(Top()->ActiveCoroutine, nullptr);
    Send(Models::Messages::CloseModalMessage(ModalTypes::AuthorizationIsRequired));
    // Both ways of closing are tried during the pop, the message and the back key.
    scene.Next().BackKey();
    scene.Frames(1);
    EXPECT_EQ(manager->OpenedModals().size(), 1u);
    scene.Frames(20);
    // Still open once the pop has ended: the early requests were dropped, not kept for later.
    EXPECT_EQ(manager->OpenedModals().size(), 1u);
    // Shown: now it closes, with the fade. A type that is not open is ignored.
    Send(Models::Messages::CloseModalMessage(ModalTypes::Settings));
    Send(Models::Messages::CloseModalMessage(ModalTypes::AuthorizationIsRequired));
    // The window stays on the stack while it fades and leaves it only when the fade is done.
    EXPECT_EQ(manager->OpenedModals().size(), 1u);
    scene.Frames(6);
    EXPECT_TRUE(manager->OpenedModals().empty());
    EXPECT_EQ(WindowCopies(), 0u);
}

TEST_F(ModalManagerTest, ClosingFadesEveryGraphicTogetherThenRemovesTheCopy) {
    ShowAndSettle(ModalTypes::Settings);
    Components::GlimmerackBaseModal* window = Top();
    const auto& graphics = window->Graphics();
    ASSERT_EQ(graphics.size(), 3u); // background, panel, close button
    // Different starting values, 1, 0.5 and 0, show that each graphic fades from its own alpha and
    // that an invisible one is not made visible on the way.
    graphics[1]->SetAlpha(0.5f);
    graphics[2]->SetAlpha(0);
    graphics[2]->GetGameObject().SetActive(false); // inactive ones are collected too
    window->Close();
    std::vector<std::vector<float>> alphas;
    // The copy is destroyed at the end of the frame that takes it off the stack.
    while (!manager->OpenedModals().empty() && alphas.size() < 10) {
        alphas.push_back({});
        for (auto* g : graphics) alphas.back().push_back(g->Alpha());
        scene.Frames(1);
    }
    // 0.05 s is two frames: 1 → 0.5 → 0 and 0.5 → 0.25 → 0, side by side.
    ASSERT_GE(alphas.size(), 2u);
    // The first row is read before a frame has run, so these halved values show that Close()
    // itself takes the first step of the fade.
    EXPECT_NEAR(alphas[0][0], 0.5f, 1e-5f);
    EXPECT_NEAR(alphas[0][1], 0.25f, 1e-5f);
    EXPECT_EQ(alphas[0][2], 0.0f);
    for (float a : alphas[1]) EXPECT_NEAR(a, 0.0f, 1e-6f);
    EXPECT_LE(alphas.size(), 4u);
    EXPECT_TRUE(manager->OpenedModals().empty());
    scene.Frames(1);
    EXPECT_EQ(WindowCopies(), 0u);
}

TEST_F(ModalManagerTest, RetryRemovesTheWindowAtOnceAndRunsTheAction) {
    int retries = 0;
    Models::Messages::ShowModalMessage show(ModalTypes::AuthorizationIsRequired);
    show.SuccessAction = [&] { ++retries; };
    Send(show);
    scene.Frames(20);
    GameObject& object = Top()->GetGameObject();
    // Neither the background nor the close button closes this window.
    scene.Next().Touch(0, {20, 20}, TouchPhase::Began);
    scene.After(1).Touch(0, {750, 1250}, TouchPhase::Began);
    scene.Frames(10);
    EXPECT_EQ(manager->OpenedModals().size(), 1u);
    EXPECT_EQ(scene.tickErrors, std::vector<std::string>{});

    // The reference is still good because the window is open; after the retry press below the
    // object is gone.
    EXPECT_TRUE(object.ActiveSelf());
    scene.Next().Touch(0, {500, 900}, TouchPhase::Began);
    // A single frame has to cover the press, the action and the removal, which leaves no time for
    // a fade.
    scene.Frames(1);
    // Gone by the end of the frame of the press: no fade.
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(manager->OpenedModals().empty());
    EXPECT_EQ(WindowCopies(), 0u);
    scene.Frames(10); // the retry button's press animation must not outlive its window

    // Without an action retry only closes.
    ShowAndSettle(ModalTypes::AuthorizationIsRequired);
    scene.Next().Touch(0, {500, 900}, TouchPhase::Began);
    scene.Frames(2);
    EXPECT_TRUE(manager->OpenedModals().empty());
    // Still 1: the action belonged to the first request and is not carried over to the new window.
    EXPECT_EQ(retries, 1);
}

TEST_F(ModalManagerTest, BackKeyClosesTheTopWindowOncePerPress) {
    Messaging::ErrorModalMessage error;
    error.HeaderKey = "Common.Error";
    error.MessageKey = "Common.PleaseCheckInternetMessage";
    Send(error);
    scene.Frames(20);
    // Settings now lies on top of the error window, so the first press must close Settings alone.
    ShowAndSettle(ModalTypes::Settings);
    auto* errorWindow = manager->OpenedModals().front();
    scene.Next().BackKey();
    // These frames cover the fade and a little more. If one press were handled again in a later
    // frame, the error window would go too.
    scene.Frames(6);
    ASSERT_EQ(manager->OpenedModals().size(), 1u);
    EXPECT_EQ(manager->OpenedModals().front(), errorWindow);
    scene.Next().BackKey();
    scene.Frames(6);
    EXPECT_TRUE(manager->OpenedModals().empty());
    scene.Next().BackKey(); // nothing open: not consumed
    scene.Frames(1);
    // With nothing open the manager reports the press as not handled, which leaves it to others.
    EXPECT_FALSE(manager->ProcessBackButton());
}

TEST_F(ModalManagerTest, ASecondWindowWaitsForTheFirstToAppear) {
    Send(Models::Messages::ShowModalMessage(ModalTypes::Settings));
    scene.Frames(3);
    Components::GlimmerackBaseModal* first = Top();
    ASSERT_NE(first->ActiveCoroutine, nullptr);
    Send(Models::Messages::ShowModalMessage(ModalTypes::AuthorizationIsRequired));
    // The second window is on the stack at once, although its own start is still held back.
    Components::GlimmerackBaseModal* second = Top();
    int framesWaited = 0, firstShownAt = -1;
    // A window collects its graphics when it initializes, so an empty list means it is still
    // waiting.
    while (second->Graphics().empty() && framesWaited < 30) {
        // Notes the first frame at which the earlier window has no running animation. If the
        // second one did not wait, the loop would end with this still at -1.
        if (firstShownAt < 0 && !first->ActiveCoroutine) firstShownAt = framesWaited;
        scene.Frames(1);
        ++framesWaited;
    }
    // The second window initializes only once the first one's 0.3 s pop has ended.
    ASSERT_GE(firstShownAt, 8);
    EXPECT_GT(framesWaited, firstShownAt);
    // Reaching 30 would mean that the loop gave up and the second window never started.
    EXPECT_LT(framesWaited, 30);
}

} // namespace
