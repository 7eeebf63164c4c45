/*
 * Changes single components of a transform's scale or position by reading the vector, merging the
 * given parts through With and writing it back whole, and asks the runtime to destroy a
 * transform's children.
 */
#include "common/ui/TransformerHelper.h"

#include "engine/core/Runtime.h"

namespace Assets::Common::Scripts::Helpers {

namespace {

// A given 0 counts as a value: {1, 2, 3} with only y = 0 becomes {1, 0, 3}.
Engine::Vector3 With(Engine::Vector3 value, std::optional<float> x, std::optional<float> y, std::optional<float> z) {
    return {x.value_or(value.x), y.value_or(value.y), z.value_or(value.z)};
}

} // namespace

void TransformerHelper::DestroyAllChilds(const Engine::Transform& transform) {
    // Destruction is deferred, so the count stays while the loop runs.
    for (std::size_t i = 0; i < transform.ChildCount(); ++i)
        Engine::Runtime::Current().Destroy(transform.GetChild(i).GetGameObject());
}

void TransformerHelper::ChangeScale(Engine::Transform& transform, std::optional<float> x, std::optional<float> y,
                                    std::optional<float> z) {
    transform.SetLocalScale(With(transform.LocalScale(), x, y, z));
}

void TransformerHelper::ChangePosition(Engine::Transform& transform, std::optional<float> x, std::optional<float> y,
                                       std::optional<float> z) {
    // Reads and writes world space alike; merging into the local position instead would shift the
    // omitted axes under a moved parent.
    transform.SetPosition(With(transform.Position(), x, y, z));
}

void TransformerHelper::ChangeLocalPosition(Engine::Transform& transform, std::optional<float> x,
                                            std::optional<float> y, std::optional<float> z) {
    transform.SetLocalPosition(With(transform.LocalPosition(), x, y, z));
}

} // namespace Assets::Common::Scripts::Helpers
