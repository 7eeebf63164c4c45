#include "engine/core/ComponentCast.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Interfaces at different places in different layouts: after the component, before it, and as a
// virtual base behind padding. A cast learned for one type must never be applied to another.
struct Marker {
    virtual ~Marker() = default;
    int mark = 0;
};
struct VirtualMarker : virtual Marker {};
struct Plain : Engine::Component {};
struct After : Engine::Component, Marker {};
struct Before : Marker, Engine::Component {};
struct Padded : Engine::Component {
    double padding[3] = {};
};
struct Virtual : Padded, VirtualMarker {};

TEST(ComponentCast, GivesWhatDynamicCastGivesForEveryLayoutAgainAndAgain) {
    std::vector<std::unique_ptr<Engine::Component>> components;
    for (int round = 0; round < 2; ++round) {
        components.push_back(std::make_unique<Plain>());
        components.push_back(std::make_unique<After>());
        components.push_back(std::make_unique<Before>());
        components.push_back(std::make_unique<Virtual>());
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (auto& component : components) {
            const Engine::Component& named = *component;
            EXPECT_EQ(Engine::ComponentCast<Marker>(component.get()), dynamic_cast<Marker*>(component.get()))
                << typeid(named).name() << " pass " << pass;
            EXPECT_EQ(Engine::ComponentCast<Padded>(component.get()), dynamic_cast<Padded*>(component.get()));
        }
    }
    EXPECT_EQ(Engine::ComponentCast<Marker>(nullptr), nullptr);
}

} // namespace
