#pragma once

#include "common/coroutines/ICoroutineBuilder.h"
#include "common/coroutines/StepCallback.h"
#include "engine/core/Math.h"

#include <functional>

// The six step kinds every animation and timed chain is made of. Each appends exactly one step
// (so the barrier rule applies) and returns the same builder; the step's routine is made afresh
// from the captured arguments each time a run reaches it, without allocating (StepCallback).
namespace Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions {

// Linear from initialValue to targetValue over `duration` game seconds; the first call already
// carries one frame of progress, the call that reaches the target is the last, and the step ends a
// frame later.
ICoroutineBuilder& ChangeValue(ICoroutineBuilder& builder, float initialValue, float targetValue,
                               StepCallback<void(float)> valueUpdateCallback, float duration);
// The same, from a value read when the step starts.
ICoroutineBuilder& ChangeValue(ICoroutineBuilder& builder, std::function<float()> initialValueAction, float targetValue,
                               StepCallback<void(float)> valueUpdateCallback, float duration);
// Per component; goes on while progress ≤ 1, so a progress landing exactly on 1 repeats the target.
ICoroutineBuilder& ChangeValue(ICoroutineBuilder& builder, Engine::Vector3 initialValue, Engine::Vector3 targetValue,
                               StepCallback<void(Engine::Vector3)> valueUpdateCallback, float duration);
ICoroutineBuilder& Wait(ICoroutineBuilder& builder, float time);
// Calls the action when reached, then occupies one frame.
ICoroutineBuilder& AddAction(ICoroutineBuilder& builder, StepCallback<void()> continueAction);
// Waits until the routine has ended; an empty handle waits one frame. The joined routine is never
// stopped by this builder.
ICoroutineBuilder& Join(ICoroutineBuilder& builder, Engine::RoutineHandle coroutine);

} // namespace Assets::Common::Scripts::Coroutines::CommonCoroutineBuilderExtensions
