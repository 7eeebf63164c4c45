/*
 * Tests whether a coordinate lies near a target.
 */
#pragma once

namespace Assets::Common::Scripts::Helpers {

class PositionHelper {
public:
    PositionHelper() = delete;

    // Both bounds exclusive.
    static bool IsInRange(float targetPosition, float currentPosition, float treshold) {
        // Target 10 with threshold 2 accepts 8.5 but neither 8 nor 12.
        return targetPosition - treshold < currentPosition && currentPosition < targetPosition + treshold;
    }
};

} // namespace Assets::Common::Scripts::Helpers
