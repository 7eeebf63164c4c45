/*
 * Keeps one live instance per type across scene loads, using a process-wide list. OnCreate either
 * lists the newcomer or destroys its object and tells the instance that stays; OnDestroy takes an
 * instance off the list.
 */
#include "common/core/UndDestroyableComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <typeinfo>

namespace Assets::Common::Scripts::Components {

std::vector<UndDestroyableComponent::Instance>& UndDestroyableComponent::Instances() {
    static std::vector<Instance> instances;
    return instances;
}

void UndDestroyableComponent::ForgetInstances() { Instances().clear(); }

void UndDestroyableComponent::OnCreate() {
    auto& instances = Instances();
    // Dereferencing gives the most derived type, so different subclasses do not displace each
    // other.
    const std::type_index type = typeid(*this);
    auto& runtime = Engine::Runtime::Current();
    auto existing = std::find_if(instances.begin(), instances.end(), [&](const Instance& i) { return i.type == type; });
    if (existing != instances.end()) {
        GetGameObject().SetName("");
        runtime.Destroy(GetGameObject());
        existing->live->OnSceneCopyArrived(*this);
        return;
    }
    runtime.DontDestroyOnLoad(GetGameObject());
    instances.push_back({type, this});
}

void UndDestroyableComponent::OnDestroy() {
    // A rejected copy was never listed, so its destruction leaves the live instance's entry in
    // place.
    std::erase_if(Instances(), [this](const Instance& i) { return i.live == this; });
}

} // namespace Assets::Common::Scripts::Components
