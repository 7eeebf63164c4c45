#pragma once

#include "common/core/DiContainer.h"
#include "common/core/MessagingHub.h"
#include "common/messages/LanguageChangedMessage.h"
#include "common/messages/SoundSettingsUpdateMessage.h"
#include "common/persistence/BaseGameSettings.h"
#include "common/persistence/BinaryFileManager.h"
#include "common/persistence/ISettingsManager.h"
#include "common/persistence/RecordDecodingError.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Assets::Common::Scripts::Managers {

// Keeps the player's settings in "settings.data" and is the only place that changes one.
// A settings file that cannot be read or does not decode is kept aside and the defaults are used instead.
template <class TSettings>
class SettingsManager : public BinaryFileManager<TSettings>, public Contracts::ISettingsManager {
    static_assert(std::is_base_of_v<Models::BaseGameSettings, TSettings>);

public:
    static constexpr const char* FileName = "settings.data";
    static constexpr int English = 10;
    static constexpr int Russian = 30;

    explicit SettingsManager(Messaging::MessagingHub& messagingHub,
                             Engine::WorkerPool& pool = Engine::WorkerPool::Shared())
        : BinaryFileManager<TSettings>(FileName, pool), messagingHub(messagingHub) {}

    // The stored record or the defaults, registered under TSettings, BaseGameSettings and this
    // manager as ISettingsManager; a second call fails in the registry.
    std::shared_ptr<Models::BaseGameSettings> Load() override {
        std::shared_ptr<TSettings> record;
        try {
            record = BinaryFileManager<TSettings>::Load();
        } catch (const Serialization::RecordDecodingError& error) {
            KeepAside("does not decode", error.what());
        } catch (const std::runtime_error& error) {
            // A folder in its place, a file over the size limit, no read permission: the game
            // still starts, with the defaults.
            KeepAside("cannot be read", error.what());
        }
        if (!record) record = GetDefaultSettings();
        gameSettings = record;
        Systems::DiContainer::RegisterInstance<TSettings>(record);
        Systems::DiContainer::RegisterInstance<Models::BaseGameSettings>(
            std::static_pointer_cast<Models::BaseGameSettings>(record));
        Systems::DiContainer::RegisterInstance<Contracts::ISettingsManager>(*this);
        return record;
    }

    int SwitchLanguage(int language) override {
        TSettings& settings = Loaded();
        settings.Language = language;
        messagingHub.Send(Messaging::LanguageChangedMessage(language));
        BinaryFileManager<TSettings>::Save(settings);
        return settings.Language;
    }

    void UpdateAudio(bool enabled) override {
        TSettings& settings = Loaded();
        settings.IsSoundEnabled = enabled;
        BinaryFileManager<TSettings>::Save(settings);
        Messaging::SoundSettingsUpdateMessage message;
        message.Enabled = enabled;
        messagingHub.Send(message);
    }

    void Save() override { BinaryFileManager<TSettings>::Save(Loaded()); }
    using BinaryFileManager<TSettings>::Save;

    // The live record; null before Load.
    const std::shared_ptr<TSettings>& Settings() const { return gameSettings; }

private:
    static std::shared_ptr<TSettings> GetDefaultSettings() {
        auto settings = std::make_shared<TSettings>();
        settings->IsSoundEnabled = true;
        settings->Language = GetSystemLanguage();
        return settings;
    }

    static int GetSystemLanguage() { return Engine::Application::SystemLanguage() == Russian ? Russian : English; }

    TSettings& Loaded() const {
        if (!gameSettings) throw std::logic_error("the settings are used before Load");
        return *gameSettings;
    }

    void KeepAside(const char* fault, const std::string& reason) {
        std::string where;
        try {
            where = "kept as " + this->KeepUnreadableFileAside().string();
        } catch (const std::exception& error) {
            where = std::string("not kept aside: ") + error.what();
        }
        Engine::Log::Warning("Settings file " + this->filePath + " " + fault + " (" + reason + "); " + where +
                             "; using the defaults");
    }

    Messaging::MessagingHub& messagingHub;
    std::shared_ptr<TSettings> gameSettings;
};

} // namespace Assets::Common::Scripts::Managers
