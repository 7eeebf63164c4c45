// The page's synthesizer, run in a worker of its own (brevantolmirade-synth.js + .wasm): the music
// loops and the sound effects are made here, off the page's thread, so a frame never waits for a
// loop being made. The protocol (synth-worker.js) is {wasm: URL} once, then {render: clip name};
// each render is answered with {name, rate, left, right} (the two channels as Float32Arrays,
// transferred) or {name, missing: true}.

#include "app/ClipRenderer.h"
#include "app/MusicSynth.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, brev_synth_post, (const char* name, const short* samples, int frames, int rate), {
    var clip = UTF8ToString(name);
    if (frames === 0) { postMessage({name: clip, missing: true}); return; }
    var left = new Float32Array(frames), right = new Float32Array(frames);
    var base = samples >> 1;
    for (var i = 0; i < frames; i++) {
        left[i] = HEAP16[base + 2 * i] / 32768;
        right[i] = HEAP16[base + 2 * i + 1] / 32768;
    }
    postMessage({name: clip, rate: rate, left: left, right: right}, [left.buffer, right.buffer]);
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void brev_synth_render(const char* name) {
    const std::vector<std::int16_t> samples = App::RenderClip(name);
    brev_synth_post(name, samples.data(), static_cast<int>(samples.size() / 2), MusicGen::Synth::SampleRate);
}

int main() { return 0; }
