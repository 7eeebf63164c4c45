/*
 * Runs the stored action with the touch position, after checking that it is set.
 */
#include "common/input/SimpleButton.h"

namespace Assets::Common::Scripts::Components {

void SimpleButton::TouchBeganCallback(Engine::Vector2 position) {
    if (!callback) ThrowNoAction();
    callback(position);
}

} // namespace Assets::Common::Scripts::Components
