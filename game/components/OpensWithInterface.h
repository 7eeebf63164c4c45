#pragma once

#include "common/core/MessagingSubscriberComponent.h"
#include "game/components/InitializableRoutine.h"
#include "game/messages/PlayStartUiAnimationMessage.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Animator;
}

namespace Assets::Scripts::Components {

// A part of the interface that opens with it: its animator gets OpenedTrigger when the start
// sequence opens the interface. On its own it is a part with nothing else to do (the labels over the
// watch button); the bars and the button derive from it.
class OpensWithInterface : public Common::Scripts::Messaging::SingleMessageSubscriberComponent<
                               Models::Messages::PlayStartUiAnimationMessage>,
                           public InitializableRoutine {
public:
    static constexpr std::string_view OpenedTrigger = "Opened";

protected:
    void OnMessage(const Models::Messages::PlayStartUiAnimationMessage& message) override;
    // InitializeOpening, then one frame.
    Engine::Routine InitializeRoutine() override;
    // The first step of a derived initialisation routine: subscribes (the hub ignores a repeat)
    // and finds the animator on this object.
    void InitializeOpening();

    Engine::Animator* animator = nullptr;
};

} // namespace Assets::Scripts::Components
