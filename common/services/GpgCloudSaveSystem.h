#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/DiContainer.h"
#include "common/core/ITickSystemListener.h"
#include "common/core/MessagingSubscriber.h"
#include "common/messages/SaveMessage.h"
#include "common/persistence/BaseGameState.h"
#include "common/persistence/BinaryFileManager.h"
#include "common/persistence/RecordDecodingError.h"
#include "common/persistence/RecordFormat.h"
#include "common/services/DateTimeHelper.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "sdk/gameservices/GameServicesPlatform.h"

namespace Assets::Common::Scripts::Systems {

// Keeps the game state in "save.data" (or the local player's own file) and in one cloud saved game: at start the newer copy wins;
// in play every save request writes the file and marks a cloud write for the next 15-second tick.
// Completions arrive on the frame thread; the live state is the registry's BaseGameState.
template <class TData>
class GpgCloudSaveSystem : public Messaging::MessagingSubscriber, public ITickSystemListener {
public:
    static constexpr std::string_view CloudFileName = "GpgCloudSaveSystem-savedata";
    static constexpr std::string_view LocalFileName = "save.data";
    using LoadCallback = std::function<void(std::shared_ptr<TData>)>;

    // `localFileName`: the local copy's file in the data folder (another local player keeps another).
    GpgCloudSaveSystem(Messaging::MessagingHub& hub, const std::string& localFileName)
        : MessagingSubscriber(hub, {std::string(Messaging::SaveMessage::ClassName)}), binaryFileManager(localFileName) {
    }

    void Notify(const Messaging::IHubMessage& message) override {
        if (message.GetClassName() == Messaging::SaveMessage::ClassName) SaveLocalAndScheduleCloudSave();
    }

    std::optional<float> Interval() const override { return interval; }

    void TickWithInterval() override {
        if (!saveIsRequired) return;
        saveIsRequired = false;
        SaveCloud(LiveState());
    }

    // `callback` runs once: at once when nobody is signed in, otherwise after the cloud read.
    // A local file that cannot be read or does not decode is kept aside and counts as no local copy.
    virtual void Load(LoadCallback callback) {
        lastSaveTime = SecondsSinceStart();
        localGameState = LoadLocalCopy();
        if (!Authenticated()) {
            callback(localGameState);
            return;
        }
        auto& client = Sdk::GameServices::GameServicesPlatform::Active();
        client.OpenWithAutomaticConflictResolution(
            std::string(CloudFileName), Sdk::GameServices::DataSource::ReadCacheOrNetwork,
            Sdk::GameServices::ConflictResolutionStrategy::UseLongestPlaytime,
            [alive = std::weak_ptr<bool>(alive), this, callback](Sdk::GameServices::RequestStatus,
                                                                 const Sdk::GameServices::SavedGameMetadata& game) {
                if (alive.expired()) return;
                // Whatever the open said: a read of a game that failed to open answers a failure.
                Sdk::GameServices::GameServicesPlatform::Active().ReadBinaryData(
                    game, [alive, this, callback](Sdk::GameServices::RequestStatus status,
                                                  const std::vector<std::uint8_t>& bytes) {
                        if (!alive.expired()) ReadBinaryDataCallback(status, bytes, callback);
                    });
            });
    }

    void SaveLocal(TData& data) {
        data.LastSaveDate = Helpers::DateTimeHelper::GetRealUtcTime();
        binaryFileManager.Save(data);
    }

    void SaveCloud(TData& data) {
        data.LastSaveDate = Helpers::DateTimeHelper::GetRealUtcTime();
        if (!Authenticated()) return;
        Sdk::GameServices::GameServicesPlatform::Active().OpenWithAutomaticConflictResolution(
            std::string(CloudFileName), Sdk::GameServices::DataSource::ReadCacheOrNetwork,
            Sdk::GameServices::ConflictResolutionStrategy::UseLongestPlaytime,
            [alive = std::weak_ptr<bool>(alive), this, &data](Sdk::GameServices::RequestStatus status,
                                                              const Sdk::GameServices::SavedGameMetadata& game) {
                if (!alive.expired()) SavingSavedGameOpened(status, game, data);
            });
    }

    // A local player is signed in to the game service.
    bool Authenticated() const {
        using Sdk::GameServices::GameServicesPlatform;
        return GameServicesPlatform::IsActive() && GameServicesPlatform::Active().IsAuthenticated() &&
               GameServicesPlatform::Active().LocalPlayer().has_value();
    }

protected:
    Managers::BinaryFileManager<TData>& FileManager() { return binaryFileManager; }

private:
    static constexpr const char* ReadErrorLine = "Error reading game: ";
    static constexpr const char* SaveErrorLine = "Error saving game: ";

    static float SecondsSinceStart() { return static_cast<float>(Engine::Time::RealTimeSinceStartup()); }

    static TData& LiveState() {
        auto* data = dynamic_cast<TData*>(&DiContainer::Resolve<Models::BaseGameState>());
        if (!data) throw std::logic_error("The registered game state is not the saved record type");
        return *data;
    }

    std::shared_ptr<TData> LoadLocalCopy() {
        try {
            return binaryFileManager.Load();
        } catch (const Serialization::RecordDecodingError& error) {
            KeepLocalCopyAside("does not decode", error.what());
        } catch (const std::runtime_error& error) {
            // A folder in its place, a file over the size limit, no read permission: the cloud copy,
            // else a new state, and the load still answers.
            KeepLocalCopyAside("cannot be read", error.what());
        }
        return nullptr;
    }

    void KeepLocalCopyAside(const char* fault, const std::string& reason) {
        std::string where;
        try {
            where = "kept aside as " + binaryFileManager.KeepUnreadableFileAside().filename().string();
        } catch (const std::exception& renameError) {
            where = std::string("could not be kept aside (") + renameError.what() + ")";
        }
        Engine::Log::Warning(std::string("Local save ") + fault + " (" + reason + "); " + where +
                             "; going on without it");
    }

    void SaveLocalAndScheduleCloudSave() {
        saveIsRequired = true;
        SaveLocal(LiveState());
    }

    void ReadBinaryDataCallback(Sdk::GameServices::RequestStatus status, const std::vector<std::uint8_t>& bytes,
                                const LoadCallback& callback) {
        if (status != Sdk::GameServices::RequestStatus::Success || bytes.empty()) {
            Engine::Log::Warning(ReadErrorLine + std::string(Sdk::GameServices::RequestStatusName(status)));
            callback(localGameState);
            return;
        }
        std::shared_ptr<TData> chosen = localGameState;
        try {
            auto cloud = Serialization::RecordFormat<TData>::Read(bytes);
            if (cloud &&
                (!localGameState || cloud->LastSaveDate.UtcTicks() >= localGameState->LastSaveDate.UtcTicks())) {
                chosen = std::move(cloud);
            }
        } catch (const std::exception& error) {
            Engine::Log::Exception(error.what());
        }
        callback(chosen);
    }

    void SavingSavedGameOpened(Sdk::GameServices::RequestStatus status,
                               const Sdk::GameServices::SavedGameMetadata& game, TData& data) {
        if (status != Sdk::GameServices::RequestStatus::Success) return;
        std::vector<std::uint8_t> bytes;
        Serialization::RecordFormat<TData>::Write(data, bytes);

        const float now = SecondsSinceStart();
        const auto upper = static_cast<std::int64_t>(std::trunc(now + 1.0f));
        const auto seconds = std::clamp(static_cast<std::int64_t>(std::trunc(now - lastSaveTime)), std::int64_t{0},
                                        std::max<std::int64_t>(upper, 0));
        Sdk::GameServices::SavedGameMetadataUpdate update;
        update.PlayedTime = game.TotalTimePlayed + std::chrono::seconds(seconds);

        Sdk::GameServices::GameServicesPlatform::Active().CommitUpdate(
            game, update, std::move(bytes),
            [alive = std::weak_ptr<bool>(alive), this](Sdk::GameServices::RequestStatus written,
                                                       const Sdk::GameServices::SavedGameMetadata& metadata) {
                if (!alive.expired()) SavedGameWritten(written, metadata);
            });
    }

    void SavedGameWritten(Sdk::GameServices::RequestStatus status, const Sdk::GameServices::SavedGameMetadata& game) {
        if (status != Sdk::GameServices::RequestStatus::Success) {
            Engine::Log::Warning(SaveErrorLine + std::string(Sdk::GameServices::RequestStatusName(status)));
            return;
        }
        Engine::Log::Info("Game " + game.ToString() + " written");
        lastSaveTime = SecondsSinceStart();
    }

    Managers::BinaryFileManager<TData> binaryFileManager;
    float lastSaveTime = 0;
    std::shared_ptr<TData> localGameState;
    bool saveIsRequired = false;
    std::optional<float> interval = 15.0f;
    // Completions still queued in the SDK check this before touching a system that is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace Assets::Common::Scripts::Systems
