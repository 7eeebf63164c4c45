#pragma once

#include "game/models/BaseBonus.h"

#include <string>

namespace Assets::Scripts::Models::Bonuses {

// A bonus read from a stored state: only its class is known, and is written back unchanged.
class StoredBonus final : public BaseBonus {
public:
    StoredBonus(std::string className, std::string libraryName)
        : className(std::move(className)), libraryName(std::move(libraryName)) {}

    Common::Scripts::Serialization::ClassName StoredClass() const override { return {className, libraryName}; }

private:
    std::string className;
    std::string libraryName;
};

} // namespace Assets::Scripts::Models::Bonuses
