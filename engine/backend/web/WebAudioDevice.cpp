#include "engine/backend/web/WebAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>

namespace {
Engine::WebAudioDevice* current = nullptr;
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_audio_resumed() {
    if (current) current->OnResumed();
}

// clang-format off
EM_JS(int, brev_audio_open, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var audio = {context: new Context({latencyHint: 'playback'}), buffers: {}, voices: {}};
    Module.brevAudio = audio;
    var resume = function() {
        if (audio.context.state === 'running') return;
        audio.context.resume().then(function() {
            if (Module.brevAudio === audio) Module._brev_web_audio_resumed();
        }).catch(function() {});
    };
    audio.gestures = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
    audio.resume = resume;
    audio.gestures.forEach(function(name) { window.addEventListener(name, resume, true); });
    return audio.context.state === 'running' ? 2 : 1;
});

EM_JS(void, brev_audio_close, (), {
    var audio = Module.brevAudio;
    if (!audio) return;
    audio.gestures.forEach(function(name) { window.removeEventListener(name, audio.resume, true); });
    audio.context.close().catch(function() {});
    Module.brevAudio = null;
});

EM_JS(void, brev_audio_buffer, (const char* name, const short* samples, int frames, int rate), {
    var audio = Module.brevAudio;
    var buffer = audio.context.createBuffer(2, frames, rate);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    var base = samples >> 1;
    for (var i = 0; i < frames; i++) {
        left[i] = HEAP16[base + 2 * i] / 32768;
        right[i] = HEAP16[base + 2 * i + 1] / 32768;
    }
    audio.buffers[UTF8ToString(name)] = buffer;
});

EM_JS(void, brev_audio_start, (int voice, const char* name, double offset, double volume), {
    var audio = Module.brevAudio;
    var old = audio.voices[voice];
    if (old && old.node) { try { old.node.stop(); } catch (e) {} old.node.disconnect(); }
    var buffer = audio.buffers[UTF8ToString(name)];
    var entry = old || {gain: audio.context.createGain()};
    if (!old) { entry.gain.connect(audio.context.destination); audio.voices[voice] = entry; }
    entry.gain.gain.value = volume;
    entry.node = null;
    if (!buffer || offset >= buffer.duration) return;
    var node = audio.context.createBufferSource();
    node.buffer = buffer;
    node.connect(entry.gain);
    node.start(0, offset);
    entry.node = node;
});

EM_JS(void, brev_audio_halt, (int voice, int forget), {
    var audio = Module.brevAudio;
    var entry = audio.voices[voice];
    if (!entry) return;
    if (entry.node) { try { entry.node.stop(); } catch (e) {} entry.node.disconnect(); entry.node = null; }
    if (forget) { entry.gain.disconnect(); delete audio.voices[voice]; }
});

EM_JS(void, brev_audio_volume, (int voice, double volume), {
    var audio = Module.brevAudio;
    var entry = audio.voices[voice];
    if (entry) entry.gain.gain.setTargetAtTime(volume, audio.context.currentTime, 0.02);
});
// clang-format on

namespace Engine {

WebAudioDevice::WebAudioDevice(ClipRenderer clipRenderer) : renderer(std::move(clipRenderer)) {
    if (current) throw std::logic_error("Only one Web Audio device at a time");
    const int state = brev_audio_open();
    if (state == 0) throw std::runtime_error("This browser has no Web Audio");
    running = state == 2;
    current = this;
}

WebAudioDevice::~WebAudioDevice() {
    brev_audio_close();
    current = nullptr;
}

WebAudioDevice::Voice& WebAudioDevice::VoiceOf(const AudioSource& source) {
    Voice& voice = voices[&source];
    if (voice.id == 0) voice.id = nextVoiceId++;
    return voice;
}

bool WebAudioDevice::EnsureBuffer(const std::string& clipName) {
    auto found = buffers.find(clipName);
    if (found != buffers.end()) return found->second;
    std::vector<std::int16_t> samples = renderer ? renderer(clipName) : std::vector<std::int16_t>{};
    const bool made = samples.size() >= 2;
    if (made) brev_audio_buffer(clipName.c_str(), samples.data(), static_cast<int>(samples.size() / 2), SampleRate);
    else Log::Warning("No sound for clip '" + clipName + "'");
    buffers.emplace(clipName, made);
    return made;
}

void WebAudioDevice::Start(Voice& voice, const std::string& clipName, double offsetSeconds) {
    if (!EnsureBuffer(clipName)) return;
    brev_audio_start(voice.id, clipName.c_str(), std::max(0.0, offsetSeconds), voice.volume);
}

void WebAudioDevice::Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) {
    Voice& voice = VoiceOf(source);
    if (!running) {
        // Making the clip waits for the gesture too: the first frames stay quick.
        voice.pendingClip = clip.Name();
        voice.pendingOffset = offsetSeconds;
        voice.pendingSince = emscripten_get_now();
        return;
    }
    Start(voice, clip.Name(), offsetSeconds);
}

void WebAudioDevice::OnResumed() {
    running = true;
    const double now = emscripten_get_now();
    for (auto& [source, voice] : voices) {
        if (voice.pendingClip.empty()) continue;
        std::string clip = std::move(voice.pendingClip);
        voice.pendingClip.clear();
        Start(voice, clip, voice.pendingOffset + (now - voice.pendingSince) / 1000.0);
    }
}

void WebAudioDevice::Pause(const AudioSource& source) {
    auto it = voices.find(&source);
    if (it == voices.end()) return;
    it->second.pendingClip.clear();
    brev_audio_halt(it->second.id, 0);
}

void WebAudioDevice::Stop(const AudioSource& source) {
    auto it = voices.find(&source);
    if (it == voices.end()) return;
    brev_audio_halt(it->second.id, 1);
    voices.erase(it);
}

void WebAudioDevice::SetVolume(const AudioSource& source, float volume) {
    Voice& voice = VoiceOf(source);
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    brev_audio_volume(voice.id, voice.volume);
}

} // namespace Engine
