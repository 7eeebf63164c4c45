#pragma once

#include "game/components/modals/GlimmerackBaseModal.h"

#include <string_view>

namespace Assets::Common::Scripts::Components {
class PressButton;
class TextMeshProLocalized;
} // namespace Assets::Common::Scripts::Components

namespace Assets::Scripts::Components {

// A window with a header, a message and an optional ok button that closes it.
class TextModal : public Engine::Cloneable<TextModal, GlimmerackBaseModal> {
public:
    Common::Scripts::Components::PressButton* okButton = nullptr;
    Common::Scripts::Components::TextMeshProLocalized* headerLabel = nullptr;
    Common::Scripts::Components::TextMeshProLocalized* messageLabel = nullptr;

    Engine::Routine Initialize() override;
    // Shows these keys' texts now, without format arguments. Throws std::logic_error without labels.
    void SetTexts(std::string_view headerKey, std::string_view messageKey);
    void RemapReferences(const Engine::ObjectMap& map) override;
};

} // namespace Assets::Scripts::Components
