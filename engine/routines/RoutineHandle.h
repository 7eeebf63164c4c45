#pragma once

#include <cstdint>

namespace Engine {

class RoutineScheduler;

// Refers to one started routine. Empty when default-constructed; a handle of an ended routine
// stays valid and reports Ended(). Cheap to copy.
class RoutineHandle {
public:
    RoutineHandle() = default;

    bool Empty() const { return scheduler == nullptr; }
    // True for an empty handle too: nothing runs behind it.
    bool Ended() const;
    bool Running() const { return !Ended(); }

    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

private:
    friend class RoutineScheduler;
    RoutineHandle(RoutineScheduler* s, std::uint32_t slotIndex, std::uint32_t gen)
        : scheduler(s), slot(slotIndex), generation(gen) {}

    RoutineScheduler* scheduler = nullptr;
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};

} // namespace Engine
