/*
 * Reaches the transform through the owner, so only an attached component may ask, and hands
 * routines to the current runtime's scheduler with this component as their host.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/routines/RoutineScheduler.h"

namespace Engine {

Transform& Component::GetTransform() const { return owner->GetTransform(); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return Runtime::Current().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) { Runtime::Current().Routines().Stop(handle); }

void Component::StopAllRoutines() { Runtime::Current().Routines().StopAllOwnedBy(this); }

} // namespace Engine
