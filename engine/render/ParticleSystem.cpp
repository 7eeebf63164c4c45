#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"

namespace Engine {

void ParticleSystem::Play() {
    playing = true;
    time = 0;
}

void ParticleSystem::Stop() { playing = false; }

void ParticleSystem::Advance(float deltaTime) {
    if (!playing) return;
    time += deltaTime;
    if (!looping && time >= duration) {
        time = duration;
        playing = false;
    }
}

void ParticleSystem::OnLateUpdate() { Advance(Time::DeltaTime()); }

} // namespace Engine
