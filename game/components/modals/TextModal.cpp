/*
 * Wires the optional confirm button to Close and sets the header and message by localization key.
 */
#include "game/components/modals/TextModal.h"

#include "common/input/PressButton.h"
#include "common/localization/TextMeshProLocalized.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjectMap.h"

#include <stdexcept>

namespace Assets::Scripts::Components {

Engine::Routine TextModal::Initialize() {
    // Live before the first frame in which the window can be touched.
    if (okButton) okButton->Initialize([this](Engine::Vector2) { Close(); });
    co_await GlimmerackBaseModal::Initialize();
}

void TextModal::SetTexts(std::string_view headerKey, std::string_view messageKey) {
    // Both labels are checked before either is changed, so a failure never leaves a half-filled
    // window.
    if (!headerLabel || !messageLabel)
        throw std::logic_error("Window '" + GetGameObject().GetName() + "' has no header or message label");
    headerLabel->SetLocalizationKey(headerKey);
    messageLabel->SetLocalizationKey(messageKey);
}

// Points the copied fields at the copy's own children.
void TextModal::RemapReferences(const Engine::ObjectMap& map) {
    GlimmerackBaseModal::RemapReferences(map);
    map.Remap(okButton);
    map.Remap(headerLabel);
    map.Remap(messageLabel);
}

} // namespace Assets::Scripts::Components
