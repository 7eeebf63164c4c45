#include "common/core/UndDestroyableComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

#include <algorithm>
#include <typeinfo>

namespace Assets::Common::Scripts::Components {

std::vector<std::type_index>& UndDestroyableComponent::Instances() {
    static std::vector<std::type_index> instances;
    return instances;
}

void UndDestroyableComponent::ForgetInstances() { Instances().clear(); }

void UndDestroyableComponent::OnCreate() {
    auto& instances = Instances();
    std::type_index type = typeid(*this);
    auto& runtime = Engine::Runtime::Current();
    if (std::find(instances.begin(), instances.end(), type) != instances.end()) {
        GetGameObject().SetName("");
        runtime.Destroy(GetGameObject());
        return;
    }
    runtime.DontDestroyOnLoad(GetGameObject());
    instances.push_back(type);
}

} // namespace Assets::Common::Scripts::Components
