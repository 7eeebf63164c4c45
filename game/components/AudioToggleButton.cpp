#include "game/components/AudioToggleButton.h"

#include "common/core/DiContainer.h"
#include "common/persistence/ISettingsManager.h"
#include "engine/core/ObjectMap.h"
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
    textMesh->SetColor(settings->IsSoundEnabled == enabled ? enabledColor : disabledColor);
}

void AudioToggleButton::RemapReferences(const Engine::ObjectMap& map) {
    SimpleButton::RemapReferences(map);
    map.Remap(textMesh);
}

} // namespace Assets::Scripts::Components
