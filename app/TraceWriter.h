#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace App {

// The headless run's trace: JSON Lines, one object per event, each stamped with the frame and the
// game time at which it happened.
class TraceWriter {
public:
    // Each line's JSON text, without its newline (the page writes them to the console).
    using LineSink = std::function<void(const std::string& line)>;

    explicit TraceWriter(const std::filesystem::path& file);
    explicit TraceWriter(LineSink sink) : sink(std::move(sink)) {}
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    ~TraceWriter();

    void SetClock(std::uint64_t frame, double gameTime) {
        currentFrame = frame;
        currentTime = gameTime;
    }
    // {"message": "<class>", ...fields}
    void Message(std::string_view className, const nlohmann::json& fields);
    // {"log": "info" | "warning" | "exception", "text": ...}
    void Log(std::string_view level, std::string_view text);
    // {"sound": "<effect>"}: a sound effect was heard.
    void Sound(std::string_view effect) { Write({{"sound", effect}}); }
    // {"musicDucked": true | false}: the music went down under a video, or came back.
    void MusicDucked(bool ducked) { Write({{"musicDucked", ducked}}); }
    // {"end": {...}}: the last line.
    void End(const nlohmann::json& summary);

private:
    void Write(nlohmann::json line);

    std::FILE* out = nullptr; // the trace file, through C stdio (no iostreams in the page)
    LineSink sink;
    std::uint64_t currentFrame = 0;
    double currentTime = 0;
};

} // namespace App
