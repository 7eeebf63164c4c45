/*
 * Plays clips through SDL2_mixer, giving each audio source a voice with its own mixer channel. The
 * output opens once, either on a background thread or on the first call that needs it, and that
 * call waits for a running opening to finish. Until the thread is joined, its results must not be
 * read, which is why methods ask Opened or OutputOpen first. Loaded clips are kept until
 * destruction, since voices may play directly from their memory.
 */
#include "engine/backend/sdl/SdlAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Engine {

// Each SDL2_mixer function the device calls, by its name without the "Mix_" prefix: one list for
// the pointers and their binding.
#define BREV_MIXER_FUNCTIONS(X)                                                                                        \
    X(Init)                                                                                                            \
    X(Quit)                                                                                                            \
    X(OpenAudio)                                                                                                       \
    X(CloseAudio)                                                                                                      \
    X(QuerySpec)                                                                                                       \
    X(AllocateChannels)                                                                                                \
    X(HaltChannel)                                                                                                     \
    X(FreeChunk)                                                                                                       \
    X(LoadWAV)                                                                                                         \
    X(QuickLoad_RAW)                                                                                                   \
    X(Volume)                                                                                                          \
    X(PlayChannel)                                                                                                     \
    X(Playing)

// SDL2_mixer and the two dozen decoder and synthesizer libraries it links load on the opening thread,
// not with the executable: binding them all took milliseconds before main. They stay loaded for the
// rest of the process, as not all of them survive being unloaded.
struct SdlAudioDevice::Mixer {
// decltype takes the signature from the mixer's header without calling or linking to the function.
#define BREV_MIXER_POINTER(name) decltype(&Mix_##name) name = nullptr;
    BREV_MIXER_FUNCTIONS(BREV_MIXER_POINTER)
#undef BREV_MIXER_POINTER

    // Empty when every function is there, else why not.
    std::string Load() {
        void* library = SDL_LoadObject(BREV_MIXER_LIBRARY);
        if (!library) return std::string("cannot load " BREV_MIXER_LIBRARY ": ") + SDL_GetError();
        // Missing names are gathered rather than stopping at the first, so one message lists them
        // all.
        std::string missing;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(SDL_LoadFunction(library, name));
            if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
        };
#define BREV_MIXER_BIND(name) bind(name, "Mix_" #name);
        BREV_MIXER_FUNCTIONS(BREV_MIXER_BIND)
#undef BREV_MIXER_BIND
        return missing.empty() ? std::string() : BREV_MIXER_LIBRARY " lacks " + missing;
    }
};

#undef BREV_MIXER_FUNCTIONS

SdlAudioDevice::SdlAudioDevice(std::filesystem::path clipFolder) : folder(std::move(clipFolder)) {}

void SdlAudioDevice::StartOpening() {
    // The flag is a plain check without a lock, so this and Opened belong on the same thread.
    if (openingBegun) return;
    openingBegun = true;
    // A sound server's handshake or a driver's probing for a card takes tens of milliseconds.
    opening = std::thread([this] { Open(); });
}

// Runs on the opening thread or directly in Opened. It leaves its failure text in openError for
// Opened to log, and each failure after SDL's audio started shuts that down again, so the
// destructor has nothing to undo when open is false.
void SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        openError = std::string("No sound output: ") + SDL_GetError();
        return;
    }
    auto library = std::make_unique<Mixer>();
    if (std::string failure = library->Load(); !failure.empty()) {
        openError = "No sound output: " + failure;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    mixer = std::move(library);
    mixer->Init(MIX_INIT_OGG);
    if (mixer->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        // Mix_GetError is the mixer header's macro for SDL_GetError, so it works without a pointer
        // in the table.
        openError = std::string("No sound output: ") + Mix_GetError();
        mixer->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    mixer->QuerySpec(&frequency, &format, &channels);
    // Play turns seconds into bytes with these, so they come from the format in use rather than
    // the one requested. Stereo at 16 bits has 2 * 2 = 4 bytes a frame, and at 44100 Hz that makes
    // 176400 bytes a second. The minimum of 1 keeps Play's remainder from dividing by zero.
    frameBytes = std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels);
    bytesPerSecond = frequency * frameBytes;
    mixer->AllocateChannels(Channels);
    open = true;
}

// Opens the output or waits for the opening, then reports the outcome. Only the call that sees the
// opening end has ended set, so a failure is logged once and later calls just return the result.
bool SdlAudioDevice::Opened() {
    bool ended = false;
    if (!openingBegun) {
        openingBegun = true;
        Open();
        ended = true;
    } else if (opening.joinable()) {
        opening.join();
        ended = true;
    }
    if (ended && !open) Log::Warning(openError + "; the game plays silent");
    return open;
}

// Never waits. The joinable test comes first so that open is not read while the thread may be
// writing it; a finished thread still counts as not open until Opened joins it.
bool SdlAudioDevice::OutputOpen() const { return !opening.joinable() && open; }

SdlAudioDevice::~SdlAudioDevice() {
    // Destroying a std::thread that is still joinable ends the process.
    if (opening.joinable()) opening.join();
    if (!open) return;
    // Playback stops before any memory is freed, and the tails go before the chunks whose samples
    // they point into.
    mixer->HaltChannel(-1);
    for (auto& [source, voice] : voices)
        if (voice.tail) mixer->FreeChunk(voice.tail);
    for (auto& [name, chunk] : chunks)
        if (chunk) mixer->FreeChunk(chunk);
    mixer->CloseAudio();
    mixer->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::filesystem::path SdlAudioDevice::ClipPath(const std::string& clipName) const {
    std::string relative = clipName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::filesystem::path wav = folder / (relative + ".wav");
    if (std::filesystem::exists(wav)) return wav;
    // The .ogg path is returned without checking that it exists; if it does not, loading fails and
    // Load logs it.
    return folder / (relative + ".ogg");
}

Mix_Chunk* SdlAudioDevice::Load(const std::string& clipName) {
    auto found = chunks.find(clipName);
    if (found != chunks.end()) return found->second;
    std::filesystem::path path = ClipPath(clipName);
    Mix_Chunk* chunk = mixer->LoadWAV(path.string().c_str());
    if (!chunk) Log::Warning("No sound for clip '" + clipName + "': " + Mix_GetError());
    // A failed load is stored as null too, so a missing clip is logged once and not looked for
    // again.
    chunks.emplace(clipName, chunk);
    return chunk;
}

SdlAudioDevice::Voice& SdlAudioDevice::VoiceOf(const AudioSource& source) {
    Voice& voice = voices[&source];
    // A voice takes the lowest free channel and holds it until Stop. With every channel taken it
    // stays at -1, and the next call for the same source tries again.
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
    // The channel is halted first so that the mixer is not reading the tail when it is freed. The
    // voice keeps its channel and volume.
    if (voice.channel >= 0) mixer->HaltChannel(voice.channel);
    if (voice.tail) mixer->FreeChunk(voice.tail);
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
        // Rounds down to a whole frame, since starting inside one would mix up the bytes of
        // neighbouring samples. At 4 bytes a frame and 176400 a second, 1.00001 s gives 176401,
        // which becomes 176400.
        skip -= skip % static_cast<Uint32>(frameBytes);
        // An offset at or past the end plays nothing, and the source's earlier sound has already
        // been stopped.
        if (skip >= chunk->alen) return;
        // QuickLoad_RAW wraps the samples without copying them, so the tail is valid only while
        // the cached chunk lives.
        voice.tail = mixer->QuickLoad_RAW(chunk->abuf + skip, chunk->alen - skip);
        if (!voice.tail) return;
        toPlay = voice.tail;
    }
    mixer->Volume(voice.channel, static_cast<int>(std::lround(voice.volume * MIX_MAX_VOLUME)));
    mixer->PlayChannel(voice.channel, toPlay, 0);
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
    // Nothing sounds before the output is open, so a source going away never waits for the opening.
    if (OutputOpen()) Release(it->second);
    // The channel becomes free for another source and the voice is forgotten along with its
    // volume, so a source played again starts from a fresh voice.
    if (it->second.channel >= 0) channelUsed[it->second.channel] = false;
    voices.erase(it);
}

void SdlAudioDevice::SetVolume(const AudioSource& source, float volume) {
    // Setting a volume is enough to create the voice and reserve a channel, even if nothing has
    // been played.
    Voice& voice = VoiceOf(source);
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    // Before the output is open the volume is only kept: the Play that follows applies it.
    if (voice.channel >= 0 && OutputOpen())
        mixer->Volume(voice.channel, static_cast<int>(std::lround(voice.volume * MIX_MAX_VOLUME)));
}

bool SdlAudioDevice::IsSounding(const AudioSource& source) {
    if (!Opened()) return false;
    auto it = voices.find(&source);
    // The channel must be checked first, because Mix_Playing(-1) counts the playing channels of
    // all sources.
    return it != voices.end() && it->second.channel >= 0 && mixer->Playing(it->second.channel);
}

} // namespace Engine
