#pragma once

#include "common/persistence/BaseGameState.h"
#include "common/persistence/RecordFormat.h"
#include "game/models/RoomState.h"

namespace Assets::Scripts::Models::States {

// The game's one shared, mutable state record ("save.data" and the cloud copy).
class GameState : public Common::Scripts::Models::BaseGameState {
public:
    States::RoomState RoomState;
};

} // namespace Assets::Scripts::Models::States

template <>
struct Assets::Common::Scripts::Serialization::RecordFormat<Assets::Scripts::Models::States::GameState> {
    static void Write(const Assets::Scripts::Models::States::GameState& state, std::vector<std::uint8_t>& out);
    static std::shared_ptr<Assets::Scripts::Models::States::GameState> Read(std::span<const std::uint8_t> bytes);
};
