#pragma once

namespace Assets::Common::Scripts::Models {

// Base of a game's stored settings record.
class BaseGameSettings {
public:
    virtual ~BaseGameSettings() = default;

    // The interface language as a system-language number (English 10, Russian 30).
    int Language = 0;
    bool IsSoundEnabled = true;

protected:
    BaseGameSettings() = default;
    BaseGameSettings(const BaseGameSettings&) = default;
    BaseGameSettings& operator=(const BaseGameSettings&) = default;
};

} // namespace Assets::Common::Scripts::Models
