/*
 * Keeps one live component per exact type and runtime: creation either registers the object as
 * persistent or discards it as a copy and notifies the survivor, and destruction frees the slot.
 */
#include "common/core/UndDestroyableComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <typeinfo>

namespace Assets::Common::Scripts::Components {

// The persistent instances of one runtime.
struct UndDestroyableComponent::Instances {
    std::vector<Instance> live;
};

void UndDestroyableComponent::OnCreate() {
    auto& runtime = GetGameObject().GetScene()->GetRuntime();
    auto& instances = runtime.Attached<Instances>().live;
    // Dereferencing gives the most derived type, so different subclasses do not displace each
    // other.
    const std::type_index type = typeid(*this);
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
    // Matched by pointer, not type: a discarded copy was never registered, so its destruction
    // leaves the survivor's entry alone.
    std::erase_if(GetGameObject().GetScene()->GetRuntime().Attached<Instances>().live,
                  [this](const Instance& i) { return i.live == this; });
}

} // namespace Assets::Common::Scripts::Components
