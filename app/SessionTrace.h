#pragma once

#include "app/TraceWriter.h"

#include <memory>

namespace Engine {
class Runtime;
}

namespace App {

class GameSession;

// A session's trace, wired in one way for every driver that writes one (the headless runner, the
// window, the page's scenario runs): every log line and every hub message, each stamped with the frame and game time at which
// it happened, then the end line. A scenario's trace is therefore the same from either driver.
class SessionTrace {
public:
    // Before the session starts: the log goes to the trace instead of stderr, and each frame's
    // clock stamps what follows it.
    SessionTrace(GameSession& session, std::unique_ptr<TraceWriter> writer);
    // Gives stderr back and leaves the hub; the session may run on, untraced.
    ~SessionTrace();
    SessionTrace(const SessionTrace&) = delete;
    SessionTrace& operator=(const SessionTrace&) = delete;

    // Once the session has started: its hub's messages, and the sounds (TraceSounds), too.
    void FollowMessages();
    // The end line, the game's state now: the last line.
    void End(Engine::Runtime& runtime);

private:
    std::shared_ptr<TraceWriter> writer;
    int logObserver = 0;
};

// The sound effects heard and the music's ducking as trace lines from now on; null: no more.
void TraceSounds(TraceWriter* writer);

} // namespace App
