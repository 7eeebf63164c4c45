/*
 * Applies one fixed sound state on a press and recolours itself on every update from the live
 * settings, so a change made elsewhere shows without a message. Start resolves the services,
 * registers the press action and paints once; until then updates return early, because no settings
 * are held.
 */
#include "game/components/AudioToggleButton.h"

#include "common/core/DiContainer.h"
#include "common/persistence/ISettingsManager.h"
#include "engine/core/ObjectMap.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Systems::DiContainer;

void AudioToggleButton::OnStart() {
    SimpleButton::OnStart();
    auto& settingsManager = DiContainer::Resolve<Common::Scripts::Contracts::ISettingsManager>();
    settings = &DiContainer::Resolve<Common::Scripts::Models::BaseGameSettings>();
    Initialize([this, &settingsManager](Engine::Vector2) { settingsManager.UpdateAudio(enabled); });
    OnUpdate();
}

void AudioToggleButton::OnUpdate() {
    if (!settings || !textMesh) return;
    // With the sound off, a button whose enabled is false counts as current and takes the enabled
    // colours.
    const bool current = settings->IsSoundEnabled == enabled;
    textMesh->SetColor(current ? enabledColor : disabledColor);
    if (background)
        background->SetColor((current ? enabledBackground : disabledBackground).WithAlpha(background->Alpha()));
}

void AudioToggleButton::RemapReferences(const Engine::ObjectMap& map) {
    SimpleButton::RemapReferences(map);
    map.Remap(textMesh);
    map.Remap(background);
}

} // namespace Assets::Scripts::Components
