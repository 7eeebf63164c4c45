/*
 * Holds the one active backend for the whole process; Activate must come before Active or Shared,
 * which throw otherwise.
 */
#include "sdk/gameservices/GameServicesPlatform.h"

#include <stdexcept>
#include <utility>

namespace Sdk::GameServices {

namespace {
std::shared_ptr<IGameServices>& Slot() {
    static std::shared_ptr<IGameServices> active;
    return active;
}
} // namespace

void GameServicesPlatform::Activate(std::shared_ptr<IGameServices> services) {
    if (!services) throw std::invalid_argument("Cannot activate an empty game services backend");
    // Replacing a backend releases only this reference; holders from Shared keep the old one
    // alive.
    Slot() = std::move(services);
}

void GameServicesPlatform::Deactivate() { Slot().reset(); }

bool GameServicesPlatform::IsActive() { return Slot() != nullptr; }

IGameServices& GameServicesPlatform::Active() {
    if (!Slot()) throw std::logic_error("No game services backend is active");
    return *Slot();
}

std::shared_ptr<IGameServices> GameServicesPlatform::Shared() {
    // Called only for its throw when nothing is active.
    Active();
    return Slot();
}

} // namespace Sdk::GameServices
