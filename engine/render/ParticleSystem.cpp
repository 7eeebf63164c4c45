/*
 * Runs an emitter's playback clock, which advances every late update until the last particles have
 * lived out their lifetime.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"

namespace Engine {

void ParticleSystem::Play() {
    playing = true;
    time = 0;
    fadingSince = -1;
}

void ParticleSystem::Stop() {
    // Must come before playing is cleared, because IsEmitting reads it.
    if (IsEmitting()) fadingSince = time;
    playing = false;
}

void ParticleSystem::Advance(float deltaTime) {
    if (!IsAlive()) return;
    time += deltaTime;
    if (playing && !looping && time >= duration) {
        // Stop records this time as the emission's end.
        time = duration;
        Stop();
    }
}

void ParticleSystem::OnLateUpdate() { Advance(Time::DeltaTime()); }

} // namespace Engine
