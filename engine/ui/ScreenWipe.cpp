/*
 * Turns a property value into a share: 3 with coveredAt 4 gives 0.75, NaN gives 0.
 */
#include "engine/ui/ScreenWipe.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float ScreenWipe::Progress(float value) const {
    if (!(coveredAt > 0) || !std::isfinite(value)) return 0;
    return std::clamp(value / coveredAt, 0.0f, 1.0f);
}

} // namespace Engine
