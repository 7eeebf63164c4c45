/*
 * Supplies the ready-made steps of timed chains. Each public function hands the builder a factory
 * that holds copies of the arguments; the builder calls it when a run reaches the step, and the
 * routine it returns does the work over the following frames.
 */
#include "common/coroutines/CommonCoroutineBuilderExtensions.h"

#include "engine/core/Time.h"

#include <algorithm>

namespace Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions {

namespace {

// Keeps the overshoot of the last frame from passing the target: a progress of 1.2 is applied as
// 1.
float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// Routines take their arguments by value: the factory lambda that made them is gone by the time
// they resume. Copying a StepCallback allocates nothing.
Engine::Routine ChangeFloat(float initial, float target, StepCallback<void(float)> callback, float duration) {
    float t = 0.0f;
    do {
        // With frames of 0.25 seconds and a duration of 0.5, progress goes 0.5, 1.0, so a change
        // from 1 to 0 calls back with 0.5 and then 0. A duration of 0 gives infinity in a frame of
        // nonzero length, which is clamped, so the target is set in the first call.
        t += Engine::Time::DeltaTime() / duration;
        callback(initial + (target - initial) * Clamp01(t));
        co_await Engine::NextFrame{};
    } while (t < 1.0f);
}

Engine::Routine ChangeVector(Engine::Vector3 initial, Engine::Vector3 target,
                             StepCallback<void(Engine::Vector3)> callback, float duration) {
    float t = 0.0f;
    // The same frames give 0.5, 1.0 and 1.5 here: three calls, the last two at the target, where
    // ChangeFloat makes two.
    do {
        t += Engine::Time::DeltaTime() / duration;
        float k = Clamp01(t);
        callback({initial.x + (target.x - initial.x) * k, initial.y + (target.y - initial.y) * k,
                  initial.z + (target.z - initial.z) * k});
        co_await Engine::NextFrame{};
    } while (t <= 1.0f);
}

Engine::Routine WaitFor(float time) { co_await Engine::WaitForSeconds{time}; }

Engine::Routine CallAction(StepCallback<void()> action) {
    action();
    co_await Engine::NextFrame{};
}

// Wraps a routine that was started elsewhere as a step, so the chain's barriers wait for its end
// as for any other step.
Engine::Routine JoinRoutine(Engine::RoutineHandle handle) { co_await handle; }

} // namespace

ICoroutineBuilder& ChangeValue(ICoroutineBuilder& builder, float initialValue, float targetValue,
                               StepCallback<void(float)> valueUpdateCallback, float duration) {
    // Progress lives in the routine and not in the factory, so a chain that is run again starts
    // this change from its initial value.
    return builder.Add([=] { return ChangeFloat(initialValue, targetValue, valueUpdateCallback, duration); });
}

ICoroutineBuilder& ChangeValue(ICoroutineBuilder& builder, std::function<float()> initialValueAction, float targetValue,
                               StepCallback<void(float)> valueUpdateCallback, float duration) {
    // The factory runs when the chain reaches the step: that is when the start value is read.
    return builder.Add([=] { return ChangeFloat(initialValueAction(), targetValue, valueUpdateCallback, duration); });
}

ICoroutineBuilder& ChangeValue(ICoroutineBuilder& builder, Engine::Vector3 initialValue, Engine::Vector3 targetValue,
                               StepCallback<void(Engine::Vector3)> valueUpdateCallback, float duration) {
    return builder.Add([=] { return ChangeVector(initialValue, targetValue, valueUpdateCallback, duration); });
}

ICoroutineBuilder& Wait(ICoroutineBuilder& builder, float time) {
    return builder.Add([=] { return WaitFor(time); });
}

ICoroutineBuilder& AddAction(ICoroutineBuilder& builder, StepCallback<void()> continueAction) {
    return builder.Add([=] { return CallAction(continueAction); });
}

ICoroutineBuilder& Join(ICoroutineBuilder& builder, Engine::RoutineHandle coroutine) {
    // The handle is copied once, when the step is added: a second run of the chain waits on the
    // same routine and does not start it again.
    return builder.Add([=] { return JoinRoutine(coroutine); });
}

} // namespace Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions
