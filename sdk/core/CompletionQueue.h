#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Sdk {

// Holds SDK answers until a later Pump, so no completion ever runs inside the call that asked for it.
// Single-threaded: Post and Pump belong to the frame thread.
class CompletionQueue {
public:
    // Delivered at the Pump `delayFrames` frames from now; delays below 1 count as 1.
    void Post(std::function<void()> completion, int delayFrames = 1);

    // One frame: advances the frame counter and runs every completion now due, in the order
    // posted. Completions posted meanwhile wait for a later Pump. A completion that throws is
    // logged at exception level and the others still run. Returns how many ran.
    std::size_t Pump();

    std::size_t Pending() const { return entries.size(); }
    std::uint64_t Frame() const { return frame; }

private:
    struct Entry {
        std::uint64_t due;
        std::uint64_t order;
        std::function<void()> run;
    };

    std::vector<Entry> entries;
    std::uint64_t frame = 0;
    std::uint64_t nextOrder = 0;
};

} // namespace Sdk
