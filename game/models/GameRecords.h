#pragma once

#include "common/persistence/RecordSchema.h"
#include "common/persistence/RecordView.h"
#include "game/models/GameSettings.h"
#include "game/models/GameState.h"

#include <string_view>

namespace Assets::Scripts::Models {

// The names and layouts under which the game's records are stored, for both directions.
class GameRecords {
public:
    static constexpr std::string_view Library =
        "Tolvenark.Brevantolmirade, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr std::string_view GameStateClass = "Assets.Scripts.Models.States.GameState";
    static constexpr std::string_view RoomStateClass = "Assets.Scripts.Models.States.RoomState";
    static constexpr std::string_view BaseBonusClass = "Assets.Scripts.Models.Bonuses.BaseBonus";
    static constexpr std::string_view GameSettingsClass = "Assets.Scripts.Models.GameSettings";
    // Our engine's language enumeration; any enumeration of Int32 is read.
    static constexpr Common::Scripts::Serialization::ClassName LanguageEnumeration{
        "Engine.SystemLanguage", "Engine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"};

    // Whether a root record is of the class, by name and library (the library's short name).
    static bool IsGameState(const Common::Scripts::Serialization::ClassName& type);
    static bool IsGameSettings(const Common::Scripts::Serialization::ClassName& type);

    static void Write(const States::GameState& state, std::vector<std::uint8_t>& out);
    static void Write(const GameSettings& settings, std::vector<std::uint8_t>& out);
    // The full reader, for any form a stored record may take (RecordFormat reads the game's own
    // form faster and falls back to these): null when the root is of another class.
    static std::shared_ptr<States::GameState> ReadGameState(std::span<const std::uint8_t> bytes);
    static std::shared_ptr<GameSettings> ReadGameSettings(std::span<const std::uint8_t> bytes);
    // Fill a record from a root of its class; RecordDecodingError on anything else.
    static void Read(const Common::Scripts::Serialization::RecordView& root, States::GameState& state);
    static void Read(const Common::Scripts::Serialization::RecordView& root, GameSettings& settings);
};

} // namespace Assets::Scripts::Models
