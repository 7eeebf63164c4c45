#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

#include <vector>

namespace Engine {

// Emitter state without particles: what the renderer needs to draw an effect and what game code
// can observe. A system that does not loop stops by itself after `duration`. The renderer draws
// the particles from the playback time alone: a steady stream rising around the emitter, and a
// burst thrown out upward and around at once when it starts playing. A stop ends the emission, and
// what is already out lives on to the end of its lifetime: an effect played for an instant still
// shows its burst.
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

    // Starts (or restarts) from time 0; what an earlier run left out is gone.
    void Play();
    void Stop();
    bool IsPlaying() const { return playing; }
    // Playing with emission on.
    bool IsEmitting() const { return playing && emissionEnabled; }
    // Emitting, or stopped while emitting with particles still out.
    bool IsAlive() const { return IsEmitting() || (fadingSince >= 0 && time < fadingSince + lifetime); }
    // Seconds since Play, going on after a stop while particles live.
    float PlaybackTime() const { return time; }
    // When the emission ended, in playback time; the playback time while it goes on.
    float EmissionEnd() const { return IsEmitting() ? time : fadingSince; }

    bool EmissionEnabled() const { return emissionEnabled; }
    void SetEmissionEnabled(bool value) { emissionEnabled = value; }

    void Advance(float deltaTime);

protected:
    void OnLateUpdate() override;

private:
    bool playing = false;
    bool emissionEnabled = true;
    float time = 0;
    float fadingSince = -1; // the stop's playback time; negative: nothing out to fade
};

} // namespace Engine
