// The synthesizer worker's side of its protocol (see SynthWorker.cpp), run before the module: the
// page names the content-named .wasm in its first message, and renders asked for before the module
// is ready wait for it.
'use strict';

var brevSynth = { wasm: null, start: null, ready: false, waiting: [] };

Module.instantiateWasm = function (imports, receive) {
  brevSynth.start = function (url) {
    fetch(url, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status + ' for ' + url);
      return response.arrayBuffer();
    }).then(function (bytes) {
      return WebAssembly.instantiate(bytes, imports);
    }).then(function (made) {
      receive(made.instance, made.module);
    }).catch(function (error) {
      postMessage({ failed: String(error) });
    });
  };
  if (brevSynth.wasm) brevSynth.start(brevSynth.wasm);
  return {};
};

Module.onRuntimeInitialized = function () {
  brevSynth.ready = true;
  brevSynth.waiting.splice(0).forEach(function (name) { Module.ccall('brev_synth_render', null, ['string'], [name]); });
};

self.onmessage = function (event) {
  var message = event.data || {};
  if (message.wasm) {
    brevSynth.wasm = message.wasm;
    if (brevSynth.start) brevSynth.start(brevSynth.wasm);
  }
  if (message.render) {
    if (brevSynth.ready) Module.ccall('brev_synth_render', null, ['string'], [message.render]);
    else brevSynth.waiting.push(message.render);
  }
};
