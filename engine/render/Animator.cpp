/*
 * Plays a controller's states on one object. Each late update, Advance takes at most one trigger
 * transition, adds the scaled frame time, follows the next links of finished states and samples
 * the state it ends in. Enter is the shared way into a state: it resets the time and lets a held
 * pose be written again. While current is -1 nothing plays.
 */
#include "engine/render/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Engine {

int AnimatorController::IndexOf(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

Animator::Animator(std::shared_ptr<const AnimatorController> value) { SetController(std::move(value)); }

void Animator::SetController(std::shared_ptr<const AnimatorController> value) {
    controller = std::move(value);
    // Triggers set for the previous controller do not carry over, and playback restarts in the
    // first state.
    triggers.clear();
    current = -1;
    if (controller && !controller->states.empty()) Enter(0);
}

void Animator::SetTrigger(std::string_view trigger) {
    // Setting a trigger twice is the same as once; a single transition consumes it.
    if (!IsTriggerSet(trigger)) triggers.emplace_back(trigger);
}

void Animator::ResetTrigger(std::string_view trigger) {
    std::erase_if(triggers, [&](const std::string& t) { return t == trigger; });
}

bool Animator::IsTriggerSet(std::string_view trigger) const {
    return std::find(triggers.begin(), triggers.end(), trigger) != triggers.end();
}

void Animator::Play(std::string_view stateName) {
    int index = controller ? controller->IndexOf(stateName) : -1;
    if (index < 0) throw std::invalid_argument("Animator has no state '" + std::string(stateName) + "'");
    Enter(index);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const {
    if (layerIndex != 0) throw std::out_of_range("Animator has only layer 0");
    if (!controller || current < 0) return {};
    const AnimatorState& s = controller->states[static_cast<std::size_t>(current)];
    // A state without length reports itself as finished.
    float normalized = s.duration > 0 ? stateTime / s.duration : 1.0f;
    return {s.name, normalized, s.duration};
}

void Animator::Enter(int stateIndex) {
    current = stateIndex;
    stateTime = 0;
    sampling.heldWritten = false;
}

void Animator::Advance(float deltaTime) {
    if (!controller || current < 0) return;
    // Trigger transitions: one per step, the first that matches in declaration order.
    const std::string& currentName = controller->states[static_cast<std::size_t>(current)].name;
    for (const AnimatorTransition& t : controller->transitions) {
        if ((!t.from.empty() && t.from != currentName) || !IsTriggerSet(t.trigger)) continue;
        int target = controller->IndexOf(t.to);
        // A transition to an unknown state is passed over and leaves its trigger set.
        if (target < 0) continue;
        ResetTrigger(t.trigger);
        Enter(target);
        break;
    }
    // Added after the transition, so a state entered by trigger already receives this frame's
    // time.
    stateTime += deltaTime * speed;
    // Bounded: each pass either leaves the loop or moves to a next state with positive duration.
    for (std::size_t guard = 0; guard <= controller->states.size(); ++guard) {
        const AnimatorState& s = controller->states[static_cast<std::size_t>(current)];
        if (stateTime < s.duration) break;
        if (!s.next.empty()) {
            int target = controller->IndexOf(s.next);
            if (target >= 0) {
                // Time past the end carries over: at 0.75 in a state of 0.5, the next one starts
                // at 0.25.
                float rest = stateTime - s.duration;
                // The ending state's last values land even where the next state's motion is silent.
                if (IsCreated()) Sample(current, s.duration);
                Enter(target);
                stateTime = rest;
                continue;
            }
        }
        // Reached only without a valid next state, which takes precedence over looping. A loop of
        // length 2 at time 4.5 wraps to 0.5; otherwise the time stays at the end.
        if (s.loop && s.duration > 0) stateTime = std::fmod(stateTime, s.duration);
        else stateTime = s.duration;
        break;
    }
    if (!IsCreated()) return;
    // A held pose (every curve one value) is written once per entry, not every frame.
    if (sampling.heldWritten) return;
    Sample(current, stateTime);
    // Set after the write, so the first sample after an entry still goes out.
    sampling.heldWritten = controller->states[static_cast<std::size_t>(current)].motion.Constant();
}

void Animator::Sample(int stateIndex, float time) {
    const AnimatorState& s = controller->states[static_cast<std::size_t>(stateIndex)];
    if (s.motion.Empty()) return;
    // The components are looked up once and kept for later samples.
    if (!sampling.targetsFound) {
        sampling.targets = AnimationClip::Find(GetGameObject());
        sampling.targetsFound = true;
    }
    // Remembers only the last state checked, so the warning is not repeated every frame but can
    // return after another state has been sampled. Properties the object does have are still
    // written.
    if (sampling.warnedState != stateIndex) {
        sampling.warnedState = stateIndex;
        if (const AnimationClip::Binding* missing = s.motion.Unbound(sampling.targets))
            Log::Warning("Animator on '" + GetGameObject().GetName() + "': state '" + s.name + "' animates " +
                         std::string(AnimatedPropertyName(missing->property)) + ", which the object does not have");
    }
    s.motion.Sample(sampling.targets, time);
}

void Animator::OnLateUpdate() { Advance(Time::DeltaTime()); }

} // namespace Engine
