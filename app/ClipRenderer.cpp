/*
 * Turns a clip's name into samples by searching the start scene's tables, music before effects,
 * and handing the match's style and length in seconds to the synthesizer.
 */
#include "app/ClipRenderer.h"

#include "app/MusicStyles.h"
#include "app/MusicSynth.h"
#include "app/StartScene.h"

namespace App {

std::vector<std::int16_t> RenderClip(const std::string& clipName) {
    std::size_t index = 0;
    for (const MusicTrack& track : MusicTracks) {
        // The track's place in the table picks its style, so reordering MusicTracks changes the
        // sound.
        if (clipName == track.name) return MusicGen::Synth::Render(MusicGen::StyleForTrack(index), track.seconds);
        ++index;
    }
    for (const EffectClip& clip : EffectClips)
        if (clipName == clip.name)
            if (const MusicGen::EffectStyle* style = MusicGen::EffectStyleFor(clip.effect))
                return MusicGen::Synth::RenderEffect(*style, clip.seconds);
    return {};
}

std::vector<std::string> ClipNames() {
    std::vector<std::string> names;
    for (const MusicTrack& track : MusicTracks) names.emplace_back(track.name);
    for (const EffectClip& clip : EffectClips) names.emplace_back(clip.name);
    return names;
}

} // namespace App
