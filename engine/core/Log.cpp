/*
 * Sends each log line to stderr and then to the registered observers, in the order they were
 * added. The mute switch affects stderr alone. Ids come from a counter that only counts up, so
 * removing an observer does not free its id for a later one.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace Engine {

namespace {

struct LogState {
    std::vector<std::pair<int, Log::Observer>> observers;
    int nextId = 1;
    bool toStderr = true;
};

// The state is built on first use, so logging during another file's static initialization finds it
// ready.
LogState& State() {
    static LogState state;
    return state;
}

} // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Exception: return "exception";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& state = State();
    if (state.toStderr) {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
                     static_cast<int>(text.size()), text.data());
    }
    // Observers may add or remove observers while being told; walk a snapshot.
    auto observers = state.observers;
    // An observer removed during this walk is still told of the current line, and one added during
    // it hears only later lines.
    for (auto& [id, observer] : observers) observer(level, text);
}

int Log::AddObserver(Observer observer) {
    auto& state = State();
    int id = state.nextId++;
    state.observers.emplace_back(id, std::move(observer));
    return id;
}

void Log::RemoveObserver(int id) {
    auto& observers = State().observers;
    std::erase_if(observers, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetStderrEnabled(bool enabled) { State().toStderr = enabled; }

} // namespace Engine
