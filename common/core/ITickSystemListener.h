#pragma once

#include <optional>

namespace Assets::Common::Scripts::Systems {

class ITickSystemListener {
public:
    virtual ~ITickSystemListener() = default;
    // Seconds between calls; none: never called; 0: every frame. Read every frame.
    virtual std::optional<float> Interval() const = 0;
    virtual void TickWithInterval() = 0;
};

// A listener with a stored, settable interval.
class TickSystemListener : public ITickSystemListener {
public:
    std::optional<float> Interval() const override { return interval; }
    void SetInterval(std::optional<float> value) { interval = value; }

private:
    std::optional<float> interval;
};

} // namespace Assets::Common::Scripts::Systems
