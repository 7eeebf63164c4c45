/*
 * Plays clips through the browser's Web Audio, with C++ deciding when a voice may start and
 * JavaScript holding the context, buffers and nodes. A voice starts once the context runs and its
 * clip has a buffer; until then it is held with the time it began waiting. Buffers come from a
 * worker that answers later, or else from a renderer called on the page's own thread. JavaScript
 * reports back through exported C functions, which reach the one live device through a global
 * pointer.
 */
#include "engine/backend/web/WebAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <emscripten.h>

#include <algorithm>
#include <stdexcept>

namespace {
// The exported functions carry no object, so they find the device here. While it is null their
// calls are dropped.
Engine::WebAudioDevice* current = nullptr;
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_audio_resumed() {
    if (current) current->OnResumed();
}

// The name lies in heap memory that the JavaScript caller frees right after this returns; the
// conversion to std::string makes the copy that the device works with.
extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_audio_made(const char* name, int made) {
    if (current) current->OnClipMade(name, made != 0);
}

// A null reason: the worker was let go with the page (pagehide), not a failure.
extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_audio_worker_failed(const char* reason) {
    if (current) current->OnWorkerFailed(reason ? reason : "");
}

// clang-format off
// 0: no Web Audio; else 1 (suspended) or 2 (running), plus 4 when the synthesizer's worker started.
EM_JS(int, brev_audio_open, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var audio = {context: new Context({latencyHint: 'playback'}), buffers: {}, voices: {}, made: {}, worker: null};
    Module.brevAudio = audio;
    var resume = function() {
        // The gesture listeners stay until the device closes, so later gestures end here.
        if (audio.context.state === 'running') return;
        audio.context.resume().then(function() {
            if (Module.brevAudio === audio) Module._brev_web_audio_resumed();
        }).catch(function() {});
    };
    audio.gestures = ['pointerdown', 'touchend', 'mousedown', 'keydown'];
    audio.resume = resume;
    audio.gestures.forEach(function(name) { window.addEventListener(name, resume, true); });
    var page = window.brevantolmirade || {};
    // Where each clip was made ("worker" or "page"): what kept the page's thread busy, for tests and figures.
    page.audioClips = function() { return Module.brevAudio ? Object.assign({}, Module.brevAudio.made) : null; };
    var failed = function(reason) {
        // With the worker already gone there is nothing left to report, so one worker fails at
        // most once.
        if (Module.brevAudio !== audio || !audio.worker) return;
        audio.worker.terminate();
        audio.worker = null;
        var text = allocateUTF8(reason);
        Module._brev_web_audio_worker_failed(text);
        _free(text);
    };
    var synth = page.synth;
    if (synth && synth.js && synth.wasm && typeof Worker !== 'undefined') {
        // Creating a worker can throw. The result then lacks the 4, and C++ makes the clips on the
        // page.
        try {
            audio.worker = new Worker(synth.js);
        } catch (e) {
            audio.worker = null;
        }
    }
    if (audio.worker) {
        audio.worker.onmessage = function(event) {
            var answer = event.data || {};
            if (Module.brevAudio !== audio) return;
            if (answer.failed) { failed('the synthesizer worker failed: ' + answer.failed); return; }
            if (!answer.name) return;
            if (!answer.missing) {
                var buffer = audio.context.createBuffer(2, answer.left.length, answer.rate);
                buffer.copyToChannel(answer.left, 0);
                buffer.copyToChannel(answer.right, 1);
                // The buffer must be stored before C++ is told, because a waiting voice may start
                // within that call and looks it up by name.
                audio.buffers[answer.name] = buffer;
                audio.made[answer.name] = 'worker';
            }
            var text = allocateUTF8(answer.name);
            Module._brev_web_audio_made(text, answer.missing ? 0 : 1);
            _free(text);
        };
        audio.worker.onerror = function(event) {
            event.preventDefault();
            failed('the synthesizer worker failed: ' + (event.message || 'not loaded'));
        };
        audio.worker.postMessage({wasm: synth.wasm});
        // A page being left lets its worker go at once: a service worker waiting to take over
        // counts it as one more page of the old build until it has gone.
        audio.pagehide = function() {
            if (Module.brevAudio !== audio || !audio.worker) return;
            audio.worker.terminate();
            audio.worker = null;
            // The null reason reaches the device as an empty string, which keeps it from making
            // the lost clips on the page.
            Module._brev_web_audio_worker_failed(0);
        };
        window.addEventListener('pagehide', audio.pagehide);
    }
    return (audio.context.state === 'running' ? 2 : 1) | (audio.worker ? 4 : 0);
});

// Clearing Module.brevAudio last makes answers and promises that arrive afterwards fail their
// identity check and do nothing.
EM_JS(void, brev_audio_close, (), {
    var audio = Module.brevAudio;
    if (!audio) return;
    audio.gestures.forEach(function(name) { window.removeEventListener(name, audio.resume, true); });
    if (audio.pagehide) window.removeEventListener('pagehide', audio.pagehide);
    if (audio.worker) audio.worker.terminate();
    audio.context.close().catch(function() {});
    Module.brevAudio = null;
});

EM_JS(void, brev_audio_worker_done, (), {
    var audio = Module.brevAudio;
    if (audio && audio.worker) { audio.worker.terminate(); audio.worker = null; }
});

EM_JS(void, brev_audio_request, (const char* name), {
    var audio = Module.brevAudio;
    if (audio && audio.worker) audio.worker.postMessage({render: UTF8ToString(name)});
});

EM_JS(void, brev_audio_buffer, (const char* name, const short* samples, int frames, int rate), {
    var audio = Module.brevAudio;
    var buffer = audio.context.createBuffer(2, frames, rate);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    var base = samples >> 1;
    for (var i = 0; i < frames; i++) {
        // Samples are interleaved left and right, and the byte address is halved to index 16-bit
        // values. Dividing by 32768 maps -32768 to -1 and 16384 to 0.5.
        left[i] = HEAP16[base + 2 * i] / 32768;
        right[i] = HEAP16[base + 2 * i + 1] / 32768;
    }
    var clip = UTF8ToString(name);
    audio.buffers[clip] = buffer;
    audio.made[clip] = 'page';
});

// A source node can be started only once, so each start makes a new one, while the voice's gain
// node is reused. An offset at or past the clip's end leaves the voice silent.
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

// Without `forget` the gain node stays for the next start; with it the voice's entry is removed
// altogether.
EM_JS(void, brev_audio_halt, (int voice, int forget), {
    var audio = Module.brevAudio;
    var entry = audio.voices[voice];
    if (!entry) return;
    if (entry.node) { try { entry.node.stop(); } catch (e) {} entry.node.disconnect(); entry.node = null; }
    if (forget) { entry.gain.disconnect(); delete audio.voices[voice]; }
});

// The gain glides with a time constant of 20 ms, which avoids a click. A voice not started yet has
// no entry here and gets its volume from brev_audio_start.
EM_JS(void, brev_audio_volume, (int voice, double volume), {
    var audio = Module.brevAudio;
    var entry = audio.voices[voice];
    if (entry) entry.gain.gain.setTargetAtTime(volume, audio.context.currentTime, 0.02);
});
// clang-format on

namespace Engine {

WebAudioDevice::WebAudioDevice(ClipRenderer clipRenderer, const std::vector<std::string>& ahead)
    : renderer(std::move(clipRenderer)) {
    if (current) throw std::logic_error("Only one Web Audio device at a time");
    const int state = brev_audio_open();
    if (state == 0) throw std::runtime_error("This browser has no Web Audio");
    // The low two bits hold the context's state and bit 4 the worker: 6 is running with a worker,
    // 5 is suspended with one.
    running = (state & 3) == 2;
    worker = (state & 4) != 0;
    current = this;
    // Only a worker is asked ahead; without one, each clip would be rendered right here and hold
    // up the constructor.
    if (worker)
        for (const std::string& name : ahead) EnsureBuffer(name);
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

// True only when the page already holds the buffer. With a worker the first call just asks, and
// OnClipMade brings the outcome; without one the clip is rendered before returning. A missing clip
// is remembered too, so it is not tried again.
bool WebAudioDevice::EnsureBuffer(const std::string& clipName) {
    auto found = clips.find(clipName);
    if (found != clips.end()) return found->second == ClipState::Made;
    if (worker) {
        clips.emplace(clipName, ClipState::Asked);
        brev_audio_request(clipName.c_str());
        return false;
    }
    std::vector<std::int16_t> samples = renderer ? renderer(clipName) : std::vector<std::int16_t>{};
    // Two values make one stereo frame, the least that counts as a sound; 88200 values become
    // 44100 frames.
    const bool made = samples.size() >= 2;
    if (made) brev_audio_buffer(clipName.c_str(), samples.data(), static_cast<int>(samples.size() / 2), SampleRate);
    else Log::Warning("No sound for clip '" + clipName + "'");
    clips.emplace(clipName, made ? ClipState::Made : ClipState::Missing);
    return made;
}

void WebAudioDevice::Hold(Voice& voice, const std::string& clipName, double offsetSeconds) {
    voice.pendingClip = clipName;
    voice.pendingOffset = offsetSeconds;
    voice.pendingSince = emscripten_get_now();
}

void WebAudioDevice::StartHeld(Voice& voice) {
    std::string clip = std::move(voice.pendingClip);
    voice.pendingClip.clear();
    const double offset = voice.pendingOffset + (emscripten_get_now() - voice.pendingSince) / 1000.0;
    brev_audio_start(voice.id, clip.c_str(), std::max(0.0, offset), voice.volume);
}

void WebAudioDevice::Play(const AudioSource& source, const AudioClip& clip, double offsetSeconds) {
    Voice& voice = VoiceOf(source);
    // Without a worker, making the clip waits for the gesture too: the first frames stay quick.
    const bool ready = (running || worker) && EnsureBuffer(clip.Name());
    // Held even when it can start at once, so both cases take the same path.
    Hold(voice, clip.Name(), offsetSeconds);
    if (running && ready) StartHeld(voice);
}

// Clips still with the worker stay held here, and OnClipMade starts them: whichever comes last,
// the resume or the clip, starts the voice.
void WebAudioDevice::OnResumed() {
    running = true;
    for (auto& [source, voice] : voices)
        if (!voice.pendingClip.empty() && EnsureBuffer(voice.pendingClip)) StartHeld(voice);
}

void WebAudioDevice::OnClipMade(const std::string& clipName, bool made) {
    clips[clipName] = made ? ClipState::Made : ClipState::Missing;
    if (!made) Log::Warning("No sound for clip '" + clipName + "'");
    // Every clip asked for has come: the worker and its memory go.
    if (worker &&
        std::none_of(clips.begin(), clips.end(), [](const auto& entry) { return entry.second == ClipState::Asked; })) {
        // Clips first needed after this are rendered on the page.
        brev_audio_worker_done();
        worker = false;
    }
    for (auto& [source, voice] : voices) {
        if (voice.pendingClip != clipName) continue;
        if (!made) voice.pendingClip.clear();
        else if (running) StartHeld(voice);
    }
}

void WebAudioDevice::OnWorkerFailed(const std::string& reason) {
    worker = false;
    // Forgetting the unanswered clips lets EnsureBuffer treat them as new and render them on the
    // page; finished and missing ones keep their state.
    std::erase_if(clips, [](const auto& entry) { return entry.second == ClipState::Asked; });
    // A page being left makes nothing more now.
    if (reason.empty()) return;
    Log::Warning(reason + "; the sounds are made on the page");
    // Before the context runs, the held voices are left to OnResumed.
    if (!running) return;
    for (auto& [source, voice] : voices)
        if (!voice.pendingClip.empty() && EnsureBuffer(voice.pendingClip)) StartHeld(voice);
}

void WebAudioDevice::Pause(const AudioSource& source) {
    auto it = voices.find(&source);
    if (it == voices.end()) return;
    // Otherwise a clip arriving late would start a paused source. The voice keeps its id and
    // volume.
    it->second.pendingClip.clear();
    brev_audio_halt(it->second.id, 0);
}

void WebAudioDevice::Stop(const AudioSource& source) {
    auto it = voices.find(&source);
    if (it == voices.end()) return;
    brev_audio_halt(it->second.id, 1);
    // The held clip and the volume go with the voice, so a later Play begins with a new id and the
    // default volume.
    voices.erase(it);
}

void WebAudioDevice::SetVolume(const AudioSource& source, float volume) {
    // Creates the voice if need be, so a volume set before the first Play is kept for its start.
    Voice& voice = VoiceOf(source);
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    brev_audio_volume(voice.id, voice.volume);
}

} // namespace Engine
