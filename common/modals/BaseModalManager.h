#pragma once

#include "common/core/ITickSystemListener.h"
#include "common/core/MessagingSubscriber.h"
#include "common/audio/SoundEffectsManager.h"
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"
#include "common/coroutines/CoroutineFactory.h"
#include "common/input/IBackButtonListener.h"
#include "common/modals/BaseModalComponent.h"
#include "common/modals/IModal.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Assets::Common::Scripts::Managers {

// Keeps the open modal windows as a stack, oldest first. A window opened while others are still
// appearing is activated, initializes and shows only after their show animations have ended.
// Closes the top window on the back key; removes a window once it reports that its close animation
// has ended. A window is heard as it shows and as it closes.
template <class TModal>
class BaseModalManager : public Messaging::MessagingSubscriber,
                         public Contracts::IModalManager,
                         public Contracts::IBackButtonListener,
                         public Systems::ITickSystemListener {
    static_assert(std::is_base_of_v<Components::BaseModalComponent, TModal>, "windows are BaseModalComponents");

public:
    // Consumes the key whenever a window is open, closeable or not.
    bool ProcessBackButton() override {
        if (openedModals.empty()) return false;
        CloseTopOncePerFrame();
        return true;
    }

    std::optional<float> Interval() const override { return 0.0f; }

    void TickWithInterval() override {
        if (!Engine::Input::Current().GetKeyDown(Engine::Input::BackKeyCode) || openedModals.empty()) return;
        CloseTopOncePerFrame();
    }

    // A copy of a template under overrdieParent (or the container), or the object itself when it is
    // not a template; in the stack from now on.
    virtual TModal& Open(TModal& prefab, Engine::Transform* overrdieParent, std::any argument) {
        TModal* window = &prefab;
        if (prefab.IsPrefab) {
            Engine::Transform* parent = overrdieParent ? overrdieParent : container;
            window = &Engine::Runtime::Current().Instantiate(prefab, prefab.GetGameObject(), parent);
        }
        window->CloseCallback = [this](Components::BaseModalComponent& modal, bool force) { Close(modal, force); };
        window->Argument = std::move(argument);

        namespace Steps = Coroutines::CommonCoroutineBuilderExtensions;
        Coroutines::BuilderPtr opening = coroutineFactory->Create();
        bool waits = false;
        for (Components::BaseModalComponent* open : openedModals) {
            if (!open->ActiveCoroutine) continue;
            Steps::Join(*opening, open->ActiveCoroutine->GetCoroutine());
            waits = true;
        }
        // Shown only as its initialization wires its buttons, so none of them is ever in reach without
        // its action; a window closed while it waited stays hidden.
        opening->Add([this, window, waits] {
            if (!waits || std::find(openedModals.begin(), openedModals.end(), window) != openedModals.end())
                window->GetGameObject().SetActive(true); // a copy of an inactive template would never start
            return window->Initialize();
        });
        Steps::AddAction(*opening, [window] {
            SoundEffectsManager::PlayIfRegistered(SoundEffectsManager::WindowOpen);
            window->Show();
        });
        opening->Run();
        window->BindCoroutine(std::move(opening));

        openedModals.push_back(window);
        return *window;
    }

    // Every window's CloseCallback. Safe to repeat: a second call finds the window gone from the stack.
    void Close(Components::BaseModalComponent& modal, bool force) {
        if (!modal.IsCloseable && !force) return;
        modal.GetGameObject().SetActive(false);
        if (modal.IsPrefab) Engine::Runtime::Current().Destroy(modal.GetGameObject());
        auto it = std::find(openedModals.begin(), openedModals.end(), &modal);
        if (it == openedModals.end()) return;
        openedModals.erase(it);
        SoundEffectsManager::PlayIfRegistered(SoundEffectsManager::WindowClose);
    }

    const std::vector<Components::BaseModalComponent*>& OpenedModals() const { return openedModals; }

    // The open windows went with the scene that held them (a scene load): forgets them without
    // touching them; later windows go under `newContainer`, their chains on the new scene's factory.
    void ForgetWindows(Engine::Transform* newContainer, Coroutines::CoroutineFactory& newFactory) {
        openedModals.clear();
        container = newContainer;
        coroutineFactory = &newFactory;
    }

protected:
    // The subclass passes its complete list of message names, so the hub sees them at subscription.
    BaseModalManager(Coroutines::CoroutineFactory& factory, Messaging::MessagingHub& hub,
                     std::vector<std::string> subscribedMessages)
        : Messaging::MessagingSubscriber(hub, std::move(subscribedMessages)), coroutineFactory(&factory) {}

    std::vector<Components::BaseModalComponent*> openedModals;
    Engine::Transform* container = nullptr;
    Coroutines::CoroutineFactory* coroutineFactory;

private:
    // The back key reaches the manager twice a frame (back-button system and own tick); acting on
    // both would close a second window whenever the top one closes without an animation.
    void CloseTopOncePerFrame() {
        const std::uint64_t frame = Engine::Time::FrameCount();
        if (backKeyHandled && handledFrame == frame) return;
        backKeyHandled = true;
        handledFrame = frame;
        Components::BaseModalComponent* top = openedModals.back();
        if (top->IsCloseable) top->Close();
    }

    bool backKeyHandled = false;
    std::uint64_t handledFrame = 0;
};

} // namespace Assets::Common::Scripts::Managers
