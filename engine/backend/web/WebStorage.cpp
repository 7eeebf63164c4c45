#include "engine/backend/web/WebStorage.h"

#include <emscripten.h>

#include <utility>

namespace {
Engine::WebStorage::Loaded loaded;
Engine::WebStorage::Failed failed;
std::function<void()> closed;
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_storage_loaded(const char* error) {
    // Taken out before the call, so the callback runs once and a Load started from inside it keeps
    // its own callback.
    Engine::WebStorage::Loaded done = std::move(loaded);
    loaded = nullptr;
    if (done) done(error ? error : "");
}

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_storage_failed(const char* error) {
    if (failed) failed(error ? error : "");
}

extern "C" EMSCRIPTEN_KEEPALIVE void brev_web_storage_closed() {
    if (auto done = std::exchange(closed, nullptr)) done();
}

// The folder's state lives in Module.brevStorage: `known` holds the time of every record as it is
// in IndexedDB (path → ms), so a write-back puts only what changed and deletes only what this page
// loaded or wrote. emscripten's own IDBFS sync is not used for either direction: it never calls back
// on an aborted transaction (a full storage), so the write-back would hang for good.
// clang-format off
EM_JS(void, brev_storage_mount, (const char* folder, int timeoutMs), {
    var path = UTF8ToString(folder);
    // The page may set a shorter wait for IndexedDB's answers before the game starts.
    var setting = (window.brevantolmirade || {}).storageTimeoutMs;
    if (typeof setting === 'number' && setting > 0) timeoutMs = setting;
    var storage = Module.brevStorage = {
        db: null, known: {}, running: false, wanted: false, sealed: false, failures: 0, retryTimer: null,
        closing: null, lastTried: false,
    };
    // tell(f, error): f gets the error's text (empty for none) as a C string for the call's length.
    var tell = function(f, error) {
        var text = error ? String(error.message || error.name || error) : "";
        var top = stackSave();
        var bytes = lengthBytesUTF8(text) + 1;
        var at = stackAlloc(bytes);
        stringToUTF8(text, at, bytes);
        f(at);
        stackRestore(top);
    };
    // done(error, db) with the database open, opened now if need be.
    var open = function(done) {
        if (storage.db) return done(null, storage.db);
        var request;
        try {
            request = indexedDB.open(path, IDBFS.DB_VERSION);
        } catch (e) {
            return done(e);
        }
        request.onupgradeneeded = function() {
            var db = request.result;
            var files = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
                ? request.transaction.objectStore(IDBFS.DB_STORE_NAME) : db.createObjectStore(IDBFS.DB_STORE_NAME);
            if (!files.indexNames.contains('timestamp')) files.createIndex('timestamp', 'timestamp', {unique: false});
        };
        request.onsuccess = function() {
            var db = request.result;
            // Closed under the page (its site data cleared, a newer version opened): opened again
            // at the next write.
            db.onclose = function() { if (storage.db === db) storage.db = null; };
            db.onversionchange = function() {
                db.close();
                if (storage.db === db) storage.db = null;
            };
            storage.db = db;
            done(null, db);
        };
        request.onerror = function(event) {
            event.preventDefault();
            done(request.error || new Error('IndexedDB refused to open'));
        };
    };
    var forget = function() {
        if (storage.db) { try { storage.db.close(); } catch (e) {} }
        storage.db = null;
    };

    var write = function() {
        storage.running = true;
        storage.wanted = false;
        var ended = false;
        var end = function(error, written) {
            if (ended) return;
            ended = true;
            clearTimeout(timer);
            storage.running = false;
            if (error) {
                forget();
                storage.failures++;
                // What changed is still to be written.
                storage.wanted = true;
                if (!storage.closing) {
                    var delay = Math.min(60000, 1000 * Math.pow(2, storage.failures - 1));
                    storage.retryTimer = setTimeout(function() {
                        storage.retryTimer = null;
                        kick();
                    }, delay);
                }
                tell(Module._brev_web_storage_failed, error);
            } else {
                storage.failures = 0;
                for (var name in written) {
                    if (written[name] === null) delete storage.known[name];
                    else storage.known[name] = written[name];
                }
            }
            kick();
        };
        var timer = setTimeout(function() {
            end(new Error('IndexedDB did not answer in ' + timeoutMs / 1000 + ' s'));
        }, timeoutMs);
        open(function(error, db) {
            if (error) return end(error);
            IDBFS.getLocalSet({mountpoint: path}, function(error, local) {
                if (error) return end(error);
                var written = {};
                var changed = Object.keys(local.entries).filter(function(name) {
                    var time = local.entries[name].timestamp.getTime();
                    if (storage.known[name] === time) return false;
                    written[name] = time;
                    return true;
                }).sort();
                var removed = Object.keys(storage.known).filter(function(name) { return !(name in local.entries); });
                removed.forEach(function(name) { written[name] = null; });
                if (!changed.length && !removed.length) return end(null, written);
                var transaction = null;
                try {
                    transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
                    var files = transaction.objectStore(IDBFS.DB_STORE_NAME);
                    changed.forEach(function(name) {
                        IDBFS.loadLocalEntry(name, function(error, entry) {
                            if (error) throw error;
                            files.put(entry, name);
                        });
                    });
                    // Files before the folders they were in.
                    removed.sort().reverse().forEach(function(name) { files.delete(name); });
                } catch (e) {
                    if (transaction) { try { transaction.abort(); } catch (ignored) {} }
                    return end(e);
                }
                transaction.oncomplete = function() { end(null, written); };
                // A full storage aborts the transaction when it commits; a failed request aborts it too.
                transaction.onabort = function() { end(transaction.error || new Error('writing to IndexedDB was aborted')); };
            });
        });
    };
    var kick = storage.kick = function() {
        if (storage.sealed || storage.running) return;
        if (storage.wanted && (storage.closing ? !storage.lastTried : !storage.retryTimer)) {
            if (storage.closing) storage.lastTried = true;
            return write();
        }
        if (storage.closing) {
            storage.sealed = true;
            storage.closing = null;
            Module._brev_web_storage_closed();
        }
    };

    try { FS.mkdirTree(path); } catch (e) {}
    FS.mount(IDBFS, {}, path);
    var settled = false;
    var loadedWith = function(error) {
        if (settled) return;
        settled = true;
        clearTimeout(loadTimer);
        if (error) {
            // What IndexedDB holds was not read: written back, the empty folder would replace it.
            forget();
            storage.sealed = true;
        }
        tell(Module._brev_web_storage_loaded, error);
    };
    var loadTimer = setTimeout(function() {
        loadedWith(new Error('IndexedDB did not answer in ' + timeoutMs / 1000 + ' s'));
    }, timeoutMs);
    open(function(error, db) {
        if (error) return loadedWith(error);
        // Opened after the load gave up on it: the storage is sealed and needs it no more.
        if (settled) return forget();
        var transaction;
        var records = [];
        try {
            transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
            var cursor = transaction.objectStore(IDBFS.DB_STORE_NAME).openCursor();
            cursor.onsuccess = function() {
                var at = cursor.result;
                if (!at) return;
                records.push([at.key, at.value]);
                at.continue();
            };
        } catch (e) {
            return loadedWith(e);
        }
        transaction.oncomplete = function() {
            if (settled) return;
            var failure = null;
            // In key order, so a folder comes before what it holds.
            records.forEach(function(record) {
                IDBFS.storeLocalEntry(record[0], record[1], function(error) {
                    if (error) failure = failure || error;
                    else storage.known[record[0]] = record[1].timestamp.getTime();
                });
            });
            loadedWith(failure);
        };
        transaction.onabort = function() { loadedWith(transaction.error || new Error('reading IndexedDB was aborted')); };
    });
});

EM_JS(void, brev_storage_flush, (), {
    var storage = Module.brevStorage;
    if (!storage || storage.sealed) return;
    storage.wanted = true;
    storage.kick();
});

EM_JS(int, brev_storage_outstanding, (), {
    var storage = Module.brevStorage;
    if (!storage || storage.sealed) return 0;
    return (storage.running ? 1 : 0) + (storage.wanted ? 1 : 0);
});

EM_JS(void, brev_storage_close, (), {
    var storage = Module.brevStorage;
    if (!storage || storage.sealed) return Module._brev_web_storage_closed();
    if (storage.retryTimer) clearTimeout(storage.retryTimer);
    storage.retryTimer = null;
    storage.closing = true;
    storage.wanted = true;
    storage.kick();
});

EM_JS(void, brev_storage_seal, (), {
    var storage = Module.brevStorage;
    if (!storage) return;
    storage.sealed = true;
    if (storage.retryTimer) clearTimeout(storage.retryTimer);
    storage.retryTimer = null;
});
// clang-format on

namespace Engine {

void WebStorage::Load(std::filesystem::path folder, Loaded done) {
    loaded = std::move(done);
    brev_storage_mount(folder.c_str(), WriteTimeoutMs);
}

void WebStorage::SetFailureHandler(Failed handler) { failed = std::move(handler); }

void WebStorage::Pump() {
    if (!flushWanted) return;
    flushWanted = false;
    brev_storage_flush();
}

// Reaches 3 with one flush running, one queued behind it and one not yet pumped.
int WebStorage::Outstanding() { return brev_storage_outstanding() + (flushWanted ? 1 : 0); }

void WebStorage::Close(std::function<void()> done) {
    flushWanted = false;
    closed = std::move(done);
    brev_storage_close();
}

void WebStorage::Seal() {
    flushWanted = false;
    brev_storage_seal();
}

} // namespace Engine
