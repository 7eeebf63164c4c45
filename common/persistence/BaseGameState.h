#pragma once

#include "common/persistence/DateTimeOffset.h"

#include <optional>
#include <string>

namespace Assets::Common::Scripts::Models {

// Base of a game's stored state record.
class BaseGameState {
public:
    virtual ~BaseGameState() = default;

    // Never set by the game; stays a member of the stored record.
    virtual const std::optional<std::string>& Version() const { return version; }
    virtual void SetVersion(std::optional<std::string> value) { version = std::move(value); }

    // Stamped with the real UTC time on every save.
    DateTimeOffset LastSaveDate;

private:
    std::optional<std::string> version;
};

} // namespace Assets::Common::Scripts::Models
