#pragma once

#include "engine/core/Component.h"
#include "engine/render/AnimationClip.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

struct AnimatorState {
    AnimatorState(std::string name = {}, float duration = 1, bool loop = false, std::string next = {},
                  AnimationClip motion = {})
        : name(std::move(name)), duration(duration), loop(loop), next(std::move(next)), motion(std::move(motion)) {}

    std::string name;
    float duration = 1;   // seconds at speed 1
    bool loop = false;    // without `next`: wrap at the end instead of holding the last frame
    std::string next;     // entered when this state's time runs out; empty: none
    AnimationClip motion; // sampled at the state's time on the animator's object; empty: moves nothing
};

// Taken as soon as its trigger is set while the current state is `from` (empty `from`: any state).
struct AnimatorTransition {
    std::string from;
    std::string trigger;
    std::string to;
};

// A state machine as data, shared by every animator that plays it. The first state is the entry.
struct AnimatorController {
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    // -1 when no state has this name.
    int IndexOf(std::string_view stateName) const;
};

struct AnimatorStateInfo {
    std::string_view name;
    float normalizedTime = 0; // 0 at entry, 1 at the end of one pass
    float length = 0;
    bool IsName(std::string_view n) const { return name == n; }
};

// Plays a controller on layer 0: advances after the frame's updates by delta time × speed, takes
// trigger transitions first, then end-of-state transitions (a state that runs out writes its
// motion's end values first), then writes the current state's motion at its time to the
// animator's own object, once the animator is in a live scene; a constant motion (a held pose) is
// written only when its state is entered. A trigger stays set until a transition uses it or it is
// reset. A motion curve on a part the object lacks (a graphic, a canvas group, a rectangle) is
// skipped, with one warning when its state becomes the current one.
class Animator : public Cloneable<Animator> {
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);
    // A copy plays the same controller from the same state, on its own object.
    Animator(const Animator& other) = default;
    Animator& operator=(const Animator&) = delete;

    void SetController(std::shared_ptr<const AnimatorController> value);
    const AnimatorController* Controller() const { return controller.get(); }

    float Speed() const { return speed; }
    void SetSpeed(float value) { speed = value; }

    void SetTrigger(std::string_view trigger);
    void ResetTrigger(std::string_view trigger);
    bool IsTriggerSet(std::string_view trigger) const;

    // Enters a state at once, from its start; unknown names throw std::invalid_argument.
    void Play(std::string_view stateName);
    // Only layer 0 exists; other layers throw std::out_of_range. Empty name without a controller.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;

    // One evaluation step; the runtime calls it every frame with the frame's delta time.
    void Advance(float deltaTime);

protected:
    void OnLateUpdate() override;

private:
    void Enter(int stateIndex);
    void Sample(int stateIndex, float time);

    std::shared_ptr<const AnimatorController> controller;
    float speed = 1;
    int current = -1;
    float stateTime = 0;
    std::vector<std::string> triggers;

    // What sampling learned about this animator's own object; a copy, on an object of its own,
    // starts afresh.
    struct Sampling {
        Sampling() = default;
        Sampling(const Sampling&) {}
        Sampling& operator=(const Sampling&) = delete;

        // The parts of the object that motions write, found at the first sample (components are
        // never removed).
        AnimationClip::Targets targets;
        bool targetsFound = false;
        int warnedState = -1;     // the state whose missing parts were last warned about
        bool heldWritten = false; // the current state's motion is constant and has been written
    };
    Sampling sampling;
};

} // namespace Engine
