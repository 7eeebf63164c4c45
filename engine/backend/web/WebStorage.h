#pragma once

// A data folder kept in the browser's IndexedDB (emscripten's IDBFS): loaded into the page's
// file system before the game starts, and written back after the files in it change. Writing
// back copies every file changed since the last time, so one flush after a save's rename carries
// the whole save; flushes asked for while one runs are joined into one more after it.

#include <filesystem>
#include <functional>
#include <string>

namespace Engine {

class WebStorage {
public:
    // `done` gets an empty string, or the browser's reason when the stored copy could not be read
    // (the folder then starts empty, and is still written back).
    using Loaded = std::function<void(const std::string& error)>;

    // Mounts the folder and loads it; `done` is called once, later, from the browser's event loop.
    // One storage at a time.
    static void Load(std::filesystem::path folder, Loaded done);

    // Asks for a write-back; Pump starts it, so the saves of one frame go in one flush.
    static void RequestFlush() { flushWanted = true; }
    // Starts the write-back asked for, unless one is running.
    static void Pump();
    // Flushes still running or asked for (0 once everything changed is in IndexedDB).
    static int Outstanding();

private:
    static inline bool flushWanted = false;
};

} // namespace Engine
