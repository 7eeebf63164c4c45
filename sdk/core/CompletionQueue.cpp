/*
 * Stamps each callback with the frame it falls due on and a running number for the posting order.
 * Pump moves the due ones out of the shared list before running them, so a callback can call Post
 * without disturbing the loop.
 */
#include "sdk/core/CompletionQueue.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace Sdk {

void CompletionQueue::Post(std::function<void()> completion, int delayFrames) {
    // Posted at frame 5, a delay of 0 counts as 1 and falls due at frame 6.
    const auto delay = static_cast<std::uint64_t>(std::max(delayFrames, 1));
    entries.push_back(Entry{frame + delay, nextOrder++, std::move(completion)});
}

std::size_t CompletionQueue::Pump() {
    ++frame;
    std::vector<Entry> due;
    auto notDue =
        std::stable_partition(entries.begin(), entries.end(), [this](const Entry& e) { return e.due > frame; });
    due.insert(due.end(), std::make_move_iterator(notDue), std::make_move_iterator(entries.end()));
    entries.erase(notDue, entries.end());
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });

    // A completion may post more work or even drop its caller; `due` is ours alone.
    for (auto& entry : due) {
        try {
            entry.run();
        } catch (const std::exception& error) {
            Engine::Log::Exception(std::string("SDK completion failed: ") + error.what());
        } catch (...) {
            Engine::Log::Exception("SDK completion failed with an unknown error");
        }
    }
    // Completions that threw are counted too.
    return due.size();
}

} // namespace Sdk
