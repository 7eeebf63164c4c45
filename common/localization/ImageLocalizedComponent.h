#pragma once

#include "common/CommonDeclarations.h"
#include "common/localization/ImageLocalization.h"
#include "common/localization/LocalizedComponent.h"

#include <string>
#include <vector>

namespace Engine {
class Image;
}

namespace Assets::Common::Scripts::Components {

// Shows the sprite of the current language on the image of its object; renders again when the
// language changes. A language without an entry raises an error and leaves the image as it was.
class ImageLocalizedComponent : public Engine::Cloneable<ImageLocalizedComponent, LocalizedComponent> {
public:
    ImageLocalizedComponent() = default;
    explicit ImageLocalizedComponent(std::vector<Models::ImageLocalization> images)
        : localizedImages(std::move(images)) {}
    // A copy takes the entries and finds its own image and settings.
    ImageLocalizedComponent(const ImageLocalizedComponent& other)
        : Engine::Cloneable<ImageLocalizedComponent, LocalizedComponent>(other),
          localizedImages(other.localizedImages) {}
    ImageLocalizedComponent& operator=(const ImageLocalizedComponent&) = delete;

    void SetLocalizedImages(std::vector<Models::ImageLocalization> images) { localizedImages = std::move(images); }
    const std::vector<Models::ImageLocalization>& LocalizedImages() const { return localizedImages; }

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void Sync() override;

    std::vector<Models::ImageLocalization> localizedImages;
    Models::BaseGameSettings* settings = nullptr;
    Engine::Image* image = nullptr;
};

} // namespace Assets::Common::Scripts::Components
