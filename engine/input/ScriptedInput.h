#pragma once

#include "engine/input/Input.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Engine {

// Input laid out frame by frame, for the null platform's input script:
//   ScriptedInput script; script.At(3).Touch(0, {100, 200}, TouchPhase::Began).BackKey();
//   platform.SetInputScript(script.AsScript());
// Frame numbers are those the platform polls in: the runtime's first frame polls frame 0.
class ScriptedInput {
public:
    class FrameInput {
    public:
        FrameInput& Touch(int fingerId, Vector2 position, TouchPhase phase) {
            touches.push_back({fingerId, position, phase});
            return *this;
        }
        FrameInput& BackKey() {
            backKey = true;
            return *this;
        }

    private:
        friend class ScriptedInput;
        std::vector<Engine::Touch> touches;
        bool backKey = false;
    };

    FrameInput& At(std::uint64_t frame) { return frames[frame]; }

    void Apply(std::uint64_t frame, Input& input) const {
        auto it = frames.find(frame);
        if (it == frames.end()) return;
        for (const Engine::Touch& t : it->second.touches) input.AddTouch(t);
        if (it->second.backKey) input.PressBackKey();
    }

    // A callable for NullPlatform::SetInputScript; it reads this object, which must outlive it.
    auto AsScript() const {
        return [this](std::uint64_t frame, Input& input) { Apply(frame, input); };
    }

private:
    std::map<std::uint64_t, FrameInput> frames;
};

} // namespace Engine
