#pragma once

// A data folder kept in the browser's IndexedDB: loaded into the page's file system before the game
// starts, and written back after the files in it change. The database has the layout of
// emscripten's IDBFS (one record per path: timestamp, mode, contents), so folders stored by earlier
// builds load as they were.
//
// Writing back copies every file whose time changed since it was last loaded or written, and
// deletes the records of files that went, in one transaction; flushes asked for while one runs are
// joined into one more after it. A write that the browser refuses or aborts (storage full, blocked,
// the database gone) or that has no answer in WriteTimeoutMs is reported to the failure handler and
// tried again after 1 s, 2 s, 4 s … at most a minute apart, until one goes through.
//
// Only the tab that owns the game writes: Close ends the writes after a last flush, Seal at once.

#include <filesystem>
#include <functional>
#include <string>

namespace Engine {

class WebStorage {
public:
    // How long a load or a write waits for IndexedDB's answer; the page may set a shorter wait in
    // window.brevantolmirade.storageTimeoutMs before the game starts.
    static constexpr int WriteTimeoutMs = 15000;

    // `done` gets an empty string, or the browser's reason when the stored copy could not be read
    // or had no answer in WriteTimeoutMs: the folder then starts empty and the storage is sealed,
    // so that nothing is written over records that were never read.
    using Loaded = std::function<void(const std::string& error)>;
    // Told each time a write-back fails, with the browser's reason; the write is tried again later.
    using Failed = std::function<void(const std::string& error)>;

    // Mounts the folder and loads it; `done` is called once, later, from the browser's event loop.
    // One storage at a time.
    static void Load(std::filesystem::path folder, Loaded done);
    static void SetFailureHandler(Failed handler);

    // Asks for a write-back; Pump starts it, so the saves of one frame go in one flush.
    static void RequestFlush() { flushWanted = true; }
    // Starts the write-back asked for, unless one is running or a failed one waits for its retry.
    static void Pump();
    // Flushes still running or asked for (0 once everything changed is in IndexedDB).
    static int Outstanding();

    // Writes what changed once more (waiting for a write under way), then writes no more; `done` is
    // called once that last write ended, whether it went through or not.
    static void Close(std::function<void()> done);
    // Writes no more, from now on: the folder in IndexedDB belongs to someone else.
    static void Seal();

private:
    static inline bool flushWanted = false;
};

} // namespace Engine
