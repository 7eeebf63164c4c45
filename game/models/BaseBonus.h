#pragma once

#include "common/persistence/RecordSchema.h"

namespace Assets::Scripts::Models::Bonuses {

// A stored bonus record: no fields; the game adds none and reads none.
class BaseBonus {
public:
    virtual ~BaseBonus() = default;
    // The full class name and library the bonus is stored under.
    virtual Common::Scripts::Serialization::ClassName StoredClass() const = 0;

protected:
    BaseBonus() = default;
};

} // namespace Assets::Scripts::Models::Bonuses
