#pragma once

#include "common/core/IHubMessage.h"
#include "engine/audio/AudioClip.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Assets::Common::Scripts::Messaging {

// The sound setting changed; a clip list, when present, replaces the music's tracks.
class SoundSettingsUpdateMessage : public HubMessage<SoundSettingsUpdateMessage> {
public:
    static constexpr std::string_view ClassName = "SoundSettingsUpdateMessage";

    std::optional<std::vector<Engine::AudioClipPtr>> AudioClips;
    bool Enabled = false;
};

} // namespace Assets::Common::Scripts::Messaging
