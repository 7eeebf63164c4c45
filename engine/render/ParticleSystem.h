#pragma once

#include "engine/core/Component.h"

namespace Engine {

// Emitter state without particles: what the renderer needs to draw an effect and what game code
// can observe. A system that does not loop stops by itself after `duration`.
class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    float duration = 5;
    bool looping = true;

    // Starts (or restarts) from time 0.
    void Play();
    void Stop();
    bool IsPlaying() const { return playing; }
    // Playing with emission on.
    bool IsEmitting() const { return playing && emissionEnabled; }
    float PlaybackTime() const { return time; }

    bool EmissionEnabled() const { return emissionEnabled; }
    void SetEmissionEnabled(bool value) { emissionEnabled = value; }

    void Advance(float deltaTime);

protected:
    void OnLateUpdate() override;

private:
    bool playing = false;
    bool emissionEnabled = true;
    float time = 0;
};

} // namespace Engine
