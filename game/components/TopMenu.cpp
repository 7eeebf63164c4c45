/*
 * Fills two optional labels from the shared game state. The initialization routine resolves that
 * state and writes the texts at once; from then on the frame update keeps them current through the
 * same method.
 */
#include "game/components/TopMenu.h"

#include "common/core/DiContainer.h"
#include "common/localization/CompositeFormat.h"
#include "common/localization/TextMeshProLocalized.h"
#include "engine/ui/TextLabel.h"
#include "game/constants/LocalizationKeys.h"
#include "game/models/GameState.h"

namespace Assets::Scripts::Components {

using Common::Scripts::Helpers::CompositeFormat;
using Common::Scripts::Helpers::FormatArgument;

Engine::Routine TopMenu::InitializeRoutine() {
    InitializeOpening();
    state = &Common::Scripts::Systems::DiContainer::Resolve<Models::States::GameState>();
    // Needs the state resolved just above, since UpdateTexts returns early while it is null.
    UpdateTexts();
    co_await Engine::NextFrame{};
}

void TopMenu::UpdateTexts() {
    if (!state) return;
    const auto& room = state->RoomState;
    if (adsCounterText) {
        const FormatArgument count[] = {room.AdsWatchedCount};
        // A count of 7 replaces {0}, leaving the sprite tag followed by 7.
        CompositeFormat::FormatTo(counterText, CounterFormat, count);
        adsCounterText->SetText(counterText);
    }
    if (fromText) {
        const FormatArgument players[] = {room.CurrentUsersCount};
        fromText->SetLocalizationKey(Constants::LocalizationKeys::FromFormat, players);
    }
}

} // namespace Assets::Scripts::Components
