#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

#include <vector>

namespace Engine {

// Emitter state without particles: what the renderer needs to draw an effect and what game code
// can observe. A system that does not loop stops by itself after `duration`. The renderer draws
// the particles from the playback time alone: a steady stream rising around the emitter, and a
// burst thrown out upward and around at once when it starts playing.
class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    float duration = 5;
    bool looping = true;
    float rate = 40;       // stream particles a second while emitting
    float lifetime = 0.9f; // seconds each particle lives
    int burst = 0;         // particles thrown out at once
    float burstSpeed = 4;  // their starting speed, units a second; the air slows them
    float gravity = 0;     // pulls burst particles down, units a second squared
    float size = 0.12f;    // a particle's size in units, before the emitter's scale
    // Burst particles pick one each; none: the colour of the nearest mesh at or above the emitter.
    std::vector<Color> colors;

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
