#include "engine/backend/web/WebStorage.h"

#include "engine/core/Log.h"

#include <emscripten.h>

#include <utility>

namespace {
Engine::WebStorage::Loaded loaded;
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_storage_loaded(const char* error) {
    Engine::WebStorage::Loaded done = std::move(loaded);
    loaded = nullptr;
    if (done) done(error ? error : "");
}

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_storage_failed(const char* error) {
    Engine::Log::Warning(std::string("The data folder could not be written to the browser's storage: ") + error);
}

// clang-format off
EM_JS(void, brev_storage_mount, (const char* folder), {
    var path = UTF8ToString(folder);
    // tell(f, error): f gets the error's text (empty for none) as a C string for the call's length.
    var tell = function(f, error) {
        var text = error ? String(error.message || error) : "";
        var top = stackSave();
        var bytes = lengthBytesUTF8(text) + 1;
        var at = stackAlloc(bytes);
        stringToUTF8(text, at, bytes);
        f(at);
        stackRestore(top);
    };
    Module.brevStorage = {running: false, again: false, tell: tell};
    try { FS.mkdirTree(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function(error) { tell(Module._brev_web_storage_loaded, error); });
});

EM_JS(void, brev_storage_flush, (), {
    var storage = Module.brevStorage;
    if (!storage) return;
    if (storage.running) { storage.again = true; return; }
    storage.running = true;
    var run = function() {
        FS.syncfs(false, function(error) {
            if (error) storage.tell(Module._brev_web_storage_failed, error);
            if (storage.again) { storage.again = false; run(); return; }
            storage.running = false;
        });
    };
    run();
});

EM_JS(int, brev_storage_outstanding, (), {
    var storage = Module.brevStorage;
    if (!storage) return 0;
    return (storage.running ? 1 : 0) + (storage.again ? 1 : 0);
});
// clang-format on

namespace Engine {

void WebStorage::Load(std::filesystem::path folder, Loaded done) {
    loaded = std::move(done);
    brev_storage_mount(folder.c_str());
}

void WebStorage::Pump() {
    if (!flushWanted) return;
    flushWanted = false;
    brev_storage_flush();
}

int WebStorage::Outstanding() { return brev_storage_outstanding() + (flushWanted ? 1 : 0); }

} // namespace Engine
