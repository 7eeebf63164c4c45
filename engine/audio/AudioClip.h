#pragma once

#include <memory>
#include <string>
#include <utility>

namespace Engine {

// A piece of sound known by name and length; the samples, if any, belong to the audio device.
class AudioClip {
public:
    AudioClip(std::string clipName, float lengthSeconds)
        : name(std::move(clipName)), length(lengthSeconds > 0 ? lengthSeconds : 0) {}

    const std::string& Name() const { return name; }
    float Length() const { return length; }

private:
    std::string name;
    float length;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace Engine
