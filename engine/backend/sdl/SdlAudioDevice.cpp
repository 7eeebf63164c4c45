#include "engine/backend/sdl/SdlAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace Engine {

SdlAudioDevice::SdlAudioDevice(std::filesystem::path clipFolder) : folder(std::move(clipFolder)) {
    // A sound server's handshake or a driver's probing for a card takes tens of milliseconds.
    opening = std::thread([this] { Open(); });
}

void SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openError = std::string("No sound output: ") + SDL_GetError();
        return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        openError = std::string("No sound output: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    frameBytes = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels);
    bytesPerSecond = frequency * frameBytes;
    Mix_AllocateChannels(Channels);
    open = true;
}

bool SdlAudioDevice::Opened() {
    if (opening.joinable()) {
        opening.join();
        if (!open) Log::Warning(openError + "; the game plays silent");
    }
    return open;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (!Opened()) return;
    Mix_HaltChannel(-1);
    for (auto& [source, voice] : voices)
        if (voice.tail) Mix_FreeChunk(voice.tail);
    for (auto& [name, chunk] : chunks)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::filesystem::path SdlAudioDevice::ClipPath(const std::string& clipName) const {
    std::string relative = clipName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::filesystem::path wav = folder / (relative + ".wav");
    if (std::filesystem::exists(wav)) return wav;
    return folder / (relative + ".ogg");
}

Mix_Chunk* SdlAudioDevice::Load(const std::string& clipName) {
    auto found = chunks.find(clipName);
    if (found != chunks.end()) return found->second;
    std::filesystem::path path = ClipPath(clipName);
    Mix_Chunk* chunk = Mix_LoadWAV(path.string().c_str());
    if (!chunk) Log::Warning("No sound for clip '" + clipName + "': " + Mix_GetError());
    chunks.emplace(clipName, chunk);
    return chunk;
}

SdlAudioDevice::Voice& SdlAudioDevice::VoiceOf(const AudioSource& source) {
    Voice& voice = voices[&source];
    if (voice.channel < 0) {
        for (int c = 0; c < Channels; ++c)
            if (!channelUsed[c]) {
                channelUsed[c] = true;
                voice.channel = c;
                break;
            }
    }
    return voice;
}

void SdlAudioDevice::Release(Voice& voice) {
    if (voice.channel >= 0) Mix_HaltChannel(voice.channel);
    if (voice.tail) Mix_FreeChunk(voice.tail);
    voice.tail = nullptr;
}

void SdlAudioDevice::Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) {
    if (!Opened()) return;
    Voice& voice = VoiceOf(source);
    if (voice.channel < 0) {
        Log::Warning("Every sound channel is taken; clip '" + clip.Name() + "' stays silent");
        return;
    }
    Release(voice);
    Mix_Chunk* chunk = Load(clip.Name());
    if (!chunk) return;
    Mix_Chunk* toPlay = chunk;
    if (offsetSeconds > 0) {
        Uint32 skip = static_cast<Uint32>(offsetSeconds * bytesPerSecond);
        skip -= skip % static_cast<Uint32>(frameBytes);
        if (skip >= chunk->alen) return;
        voice.tail = Mix_QuickLoad_RAW(chunk->abuf + skip, chunk->alen - skip);
        if (!voice.tail) return;
        toPlay = voice.tail;
    }
    Mix_Volume(voice.channel, static_cast<int>(std::lround(voice.volume * MIX_MAX_VOLUME)));
    Mix_PlayChannel(voice.channel, toPlay, 0);
}

void SdlAudioDevice::Pause(const AudioSource& source) {
    // A resume is a Play from the pause point, so pausing can simply stop the channel.
    if (!Opened()) return;
    auto it = voices.find(&source);
    if (it != voices.end()) Release(it->second);
}

void SdlAudioDevice::Stop(const AudioSource& source) {
    auto it = voices.find(&source);
    if (it == voices.end()) return;
    if (Opened()) Release(it->second);
    if (it->second.channel >= 0) channelUsed[it->second.channel] = false;
    voices.erase(it);
}

void SdlAudioDevice::SetVolume(const AudioSource& source, float volume) {
    Voice& voice = VoiceOf(source);
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    // Before the output is open the volume is only kept: the Play that follows applies it.
    if (voice.channel >= 0 && !opening.joinable() && open) Mix_Volume(voice.channel, static_cast<int>(std::lround(voice.volume * MIX_MAX_VOLUME)));
}

bool SdlAudioDevice::IsSounding(const AudioSource& source) {
    if (!Opened()) return false;
    auto it = voices.find(&source);
    return it != voices.end() && it->second.channel >= 0 && Mix_Playing(it->second.channel);
}

} // namespace Engine
