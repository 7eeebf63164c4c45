/*
 * Gives the shared base settings a type of their own without adding fields, and declares how that
 * type becomes bytes and back.
 */
#pragma once

#include "common/persistence/BaseGameSettings.h"
#include "common/persistence/RecordFormat.h"

namespace Assets::Scripts::Models {

// The game's settings record ("settings.data").
class GameSettings : public Common::Scripts::Models::BaseGameSettings {
public:
    GameSettings() = default;
};

} // namespace Assets::Scripts::Models

// Declared beside the class, so code that includes the settings sees this specialization before
// using RecordFormat.
template <>
struct Assets::Common::Scripts::Serialization::RecordFormat<Assets::Scripts::Models::GameSettings> {
    static void Write(const Assets::Scripts::Models::GameSettings& settings, std::vector<std::uint8_t>& out);
    static std::shared_ptr<Assets::Scripts::Models::GameSettings> Read(std::span<const std::uint8_t> bytes);
};
