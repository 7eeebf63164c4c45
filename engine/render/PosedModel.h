#pragma once

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// Where one part of a posed model is, in the model's space.
struct PartTransform {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
};

// One named pose: the parts' transforms keyed over an animator state's normalised time (0 at
// entry, 1 at the end of one pass), interpolated between keys. A looping pose wraps its time; any
// other holds its first and last keys outside them.
struct Pose {
    struct Key {
        float time = 0;
        std::vector<PartTransform> parts; // one per part of the model
    };
    std::string name;
    bool loop = false;
    std::vector<Key> keys; // in ascending time
};

// What a posed model is made of, shared by every copy: built-in meshes as parts, and its poses.
struct PoseSet {
    struct Part {
        MeshKind mesh = MeshKind::Sphere;
        int material = 0; // index into the model's materials
    };
    std::vector<Part> parts;
    std::vector<Pose> poses; // the first is the rest pose

    // -1 when no pose has this name.
    int IndexOf(std::string_view poseName) const;
};

// A model of built-in meshes whose parts move by named poses. The pose follows the animator on the
// model's object or the nearest one above it: the scene maps animator states to poses by exact
// name, and a state it maps to nothing plays the rest pose. The pose depends only on the state and
// its normalised time, so an animator at speed 0 holds it. Materials, property blocks and
// visibility are those of the mesh renderer it is; each part takes the material at its index.
class PosedModel : public Cloneable<PosedModel, MeshRenderer> {
public:
    PosedModel() = default;
    // Throws std::invalid_argument for a set without poses or with a key that lacks parts.
    PosedModel(std::shared_ptr<const PoseSet> model, std::vector<std::shared_ptr<Material>> materials);

    const PoseSet* Model() const { return model.get(); }
    // Throws std::invalid_argument for a pose the model does not have.
    void MapState(std::string stateName, std::string_view poseName);
    // The pose an animator state plays.
    int PoseFor(std::string_view stateName) const;
    // The parts' transforms in that state at that time; `out` takes one entry per part (and keeps
    // its storage, so posing a model every frame allocates nothing).
    void Evaluate(std::string_view stateName, float normalizedTime, std::vector<PartTransform>& out) const;

private:
    std::shared_ptr<const PoseSet> model;
    std::vector<std::pair<std::string, int>> statePoses;
};

} // namespace Engine
