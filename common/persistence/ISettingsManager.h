#pragma once

#include "common/persistence/BaseGameSettings.h"

#include <memory>

namespace Assets::Common::Scripts::Contracts {

// Where settings are changed: every change is saved at once and announced through the hub.
class ISettingsManager {
public:
    virtual ~ISettingsManager() = default;

    virtual std::shared_ptr<Models::BaseGameSettings> Load() = 0;
    // Sets the language (a system-language number) and returns the language now set.
    virtual int SwitchLanguage(int language) = 0;
    virtual void UpdateAudio(bool enabled) = 0;
    virtual void Save() = 0;
};

} // namespace Assets::Common::Scripts::Contracts
