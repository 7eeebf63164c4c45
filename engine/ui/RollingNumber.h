#pragma once

#include "engine/core/Component.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Engine {

class TextLabel;

// Makes the number at the end of its object's text label roll to a new value, digit wheels
// turning like an odometer's, instead of changing at once. Drawing only: the label's text is the
// new value from the moment it is set, and a roll that is under way when the value changes again
// turns on from where it stands. The first value the label shows appears without a roll.
class RollingNumber : public Cloneable<RollingNumber> {
public:
    float seconds = 0.8f; // one roll, whatever its distance
    float pop = 0.18f;    // the label grows by this share half-way through a roll, then settles

    bool Rolling() const { return rolling; }
    // The value the wheels show now, between the old and the new one while rolling.
    double Shown() const;
    // 0 … 1 through the roll under way; 1 when none is.
    float Progress() const;
    // The label's last run split into the text before its number and the number itself; false when
    // it does not end in decimal digits (then the label is drawn as it is).
    static bool TrailingNumber(std::string_view text, std::size_t& digitsAt, std::uint64_t& value);

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    void Follow();

    const TextLabel* label = nullptr;
    std::uint64_t labelVersion = ~std::uint64_t{0};
    bool known = false;
    bool rolling = false;
    double from = 0, to = 0;
    float elapsed = 0;
};

} // namespace Engine
