/*
 * Keeps debug lines in one static list, in the order drawn, each stamped with the real time at
 * which it expires. Lines leave through Prune, Clear or the size limit.
 */
#include "engine/render/Debug.h"

#include "engine/core/Runtime.h"

#include <algorithm>

namespace Engine {

namespace {
std::vector<DebugLine>& Store() {
    static std::vector<DebugLine> lines;
    return lines;
}
} // namespace

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration) {
    Runtime* runtime = Runtime::TryCurrent();
    double now = runtime ? runtime->GetClock().realTimeSinceStartup : 0;
    auto& lines = Store();
    // The front is the oldest line, so a full list gives that one up.
    if (lines.size() >= MaxLines) lines.erase(lines.begin());
    lines.push_back({start, end, color, now + duration});
}

void Debug::DrawRay(Vector3 start, Vector3 direction, Color color, float duration) {
    DrawLine(start, start + direction, color, duration);
}

const std::vector<DebugLine>& Debug::Lines() { return Store(); }

void Debug::Prune(double realTimeNow) {
    // Strictly less: a line of duration 0 drawn at 2.0 survives Prune(2.0).
    std::erase_if(Store(), [&](const DebugLine& l) { return l.expiresAt < realTimeNow; });
}

void Debug::Clear() { Store().clear(); }

} // namespace Engine
