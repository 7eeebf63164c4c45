/*
 * Looks up the settings' language number in the list of localized images and puts the matching
 * sprite on the object's Image, at start and again whenever the base class calls Sync.
 */
#include "common/localization/ImageLocalizedComponent.h"

#include "common/core/DiContainer.h"
#include "common/persistence/BaseGameSettings.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"

#include <stdexcept>

namespace Assets::Common::Scripts::Components {

void ImageLocalizedComponent::OnCreate() { image = GetGameObject().GetComponent<Engine::Image>(); }

void ImageLocalizedComponent::OnStart() {
    Initialize();
    // Must come before Sync, which reads settings without a null check.
    settings = &Systems::DiContainer::Resolve<Models::BaseGameSettings>();
    Sync();
}

void ImageLocalizedComponent::Sync() {
    const int language = settings->Language;
    for (const Models::ImageLocalization& entry : localizedImages)
        if (entry.Language == language) {
            // Tried again here when the lookup in OnCreate found no image.
            if (!image) image = GetGameObject().GetComponent<Engine::Image>();
            if (!image) throw std::logic_error("Localized image on '" + GetGameObject().GetName() + "' has no image");
            image->SetSprite(entry.Sprite);
            return;
        }
    throw std::out_of_range("Localized image on '" + GetGameObject().GetName() + "' has no sprite for language " +
                            std::to_string(language));
}

} // namespace Assets::Common::Scripts::Components
