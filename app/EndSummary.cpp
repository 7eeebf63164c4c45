/*
 * Collects a snapshot as one JSON object from three places: the services in the DiContainer, the
 * active scene's pillars, and the audio source on the host object of the persistent scene. Each
 * place is checked for presence before it is read, so a run that failed early can still be summed
 * up.
 */
#include "app/EndSummary.h"

#include "app/MessageFields.h"
#include "app/StartScene.h"
#include "common/core/DiContainer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "game/components/PillarEntity.h"
#include "game/components/PillarsContainer.h"
#include "game/components/modals/GlimmerackBaseModal.h"
#include "game/managers/ModalManager.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"

namespace App {

nlohmann::json EndSummary(Engine::Runtime* runtime) {
    using Assets::Common::Scripts::Systems::DiContainer;
    using Assets::Scripts::Models::States::GameState;
    using nlohmann::json;
    json end;
    if (DiContainer::IsRegistered<GameState>()) {
        const auto& room = DiContainer::Resolve<GameState>().RoomState;
        end["AdsWatchedCount"] = room.AdsWatchedCount;
        end["CurrentUsersCount"] = room.CurrentUsersCount;
        // A list of pairs that start with a text becomes a JSON object, so rank 3 with value 120
        // reads {"rank": 3, "value": 120}. Both branches are json, as the conditional needs one
        // common type.
        end["PlayerScore"] = room.PlayerScore
                                 ? json{{"rank", room.PlayerScore->Rank}, {"value", room.PlayerScore->Value}}
                                 : json(nullptr);
    } else {
        end["AdsWatchedCount"] = nullptr;
        end["CurrentUsersCount"] = nullptr;
        end["PlayerScore"] = nullptr;
    }
    if (DiContainer::IsRegistered<Assets::Scripts::Models::GameSettings>()) {
        const auto& settings = DiContainer::Resolve<Assets::Scripts::Models::GameSettings>();
        end["Language"] = LanguageName(settings.Language);
        end["IsSoundEnabled"] = settings.IsSoundEnabled;
    }
    json pillars = json::array();
    json avatarPillar = nullptr;
    std::vector<Assets::Scripts::Components::PillarsContainer*> containers;
    if (runtime) containers = runtime->ActiveScene().FindComponents<Assets::Scripts::Components::PillarsContainer>();
    // Only the first container found is read. Without one, pillars stays an empty array and
    // avatarPillar stays null.
    if (!containers.empty()) {
        for (auto* pillar : containers.front()->pillars) pillars.push_back(pillar->Rank());
        // The test is for presence, not for the number, so a player on the first pillar is written
        // as 0.
        if (auto index = containers.front()->PlayerPillarIndex()) avatarPillar = *index;
    }
    end["pillars"] = pillars;
    end["avatarPillar"] = avatarPillar;
    json modals = json::array();
    if (DiContainer::IsRegistered<Assets::Scripts::Managers::ModalManager>()) {
        for (auto* modal : DiContainer::Resolve<Assets::Scripts::Managers::ModalManager>().OpenedModals())
            if (auto* window = dynamic_cast<Assets::Scripts::Components::GlimmerackBaseModal*>(modal))
                modals.push_back(ModalTypeName(window->ModalType));
    }
    end["openModals"] = modals;
    json music = nullptr;
    // Null means that the host or its audio source is missing. A source with nothing loaded still
    // gives an object, with a null clip.
    if (auto* host = runtime ? runtime->PersistentScene().Find(StartSceneNames::Host) : nullptr) {
        if (auto* source = host->GetComponent<Engine::AudioSource>()) {
            music = {{"playing", source->IsPlaying()},
                     {"clip", source->Clip() ? json(source->Clip()->Name()) : json(nullptr)},
                     {"volume", source->Volume()}};
        }
    }
    end["music"] = music;
    return end;
}

} // namespace App
