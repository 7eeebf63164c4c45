#pragma once

#include "engine/render/MeshRenderer.h"

#include <GLES3/gl3.h>

#include <array>

namespace Engine {

// The built-in meshes on the GPU, in the sizes scene authors expect:
//   Box      1 × 1 × 1, centred;               sub-meshes: 0 sides and bottom, 1 top (+y)
//   Cylinder radius 0.5, height 2 (y −1 … 1);  sub-meshes: 0 side and bottom, 1 top cap
//   Sphere   diameter 1, centred;              one sub-mesh
//   Plane    10 × 10 in x and z, facing +y, a grid of 20 × 20 cells; one sub-mesh
//   RoundedBox 1 × 1 × 1, centred, its upright and top edges rounded (radius 0.16);
//            sub-meshes: 0 sides and bottom, 1 the rounded rim and the top
//   SoftDisc radius 0.5 in x and z, facing +y;  one sub-mesh
// Sub-mesh i is drawn with material i, or the last material when there are fewer. Posed models
// (PosedModel) are drawn as parts of these.
class MeshLibrary {
public:
    struct SubMesh {
        GLsizei first = 0; // index offset
        GLsizei count = 0;
    };
    struct Mesh {
        GLuint vao = 0;
        int subMeshCount = 0;
        std::array<SubMesh, 2> subMeshes{};
    };

    MeshLibrary();
    MeshLibrary(const MeshLibrary&) = delete;
    MeshLibrary& operator=(const MeshLibrary&) = delete;
    ~MeshLibrary();

    const Mesh& Get(MeshKind kind) const;

private:
    std::array<Mesh, 6> meshes{};
    std::array<GLuint, 12> buffers{};
};

} // namespace Engine
