#pragma once

#include "engine/core/Component.h"

#include <string>

namespace Assets::Scripts::Components {

// Base of the scene's entities: a fresh identifier per object, copies included.
class Entity : public Engine::Component {
public:
    // 32 lowercase hexadecimal digits of a new random identifier.
    std::string Id;

    static std::string NewId();

protected:
    Entity() : Id(NewId()) {}
    Entity(const Entity& other) : Engine::Component(other), Id(NewId()) {}
    Entity& operator=(const Entity&) = delete;
};

} // namespace Assets::Scripts::Components
