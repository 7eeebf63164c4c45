/*
 * Checks at creation that the panel has an image, since without one the hit test would not find
 * the panel to block.
 */
#include "common/input/BlockingInputComponent.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Components {

void BlockingInputComponent::OnCreate() {
    if (!GetGameObject().GetComponent<Engine::Image>())
        throw std::logic_error("BlockingInputComponent on '" + GetGameObject().GetName() + "' needs an image");
}

} // namespace Assets::Common::Scripts::Components
