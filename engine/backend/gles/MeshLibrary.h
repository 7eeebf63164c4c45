#pragma once

#include "engine/render/MeshRenderer.h"

#include <GLES3/gl3.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Engine {

struct PoseSet;

// The built-in meshes on the GPU, in the sizes scene authors expect:
//   Box      1 × 1 × 1, centred;               sub-meshes: 0 sides and bottom, 1 top (+y)
//   Cylinder radius 0.5, height 2 (y −1 … 1);  sub-meshes: 0 side and bottom, 1 top cap
//   Sphere   diameter 1, centred;              one sub-mesh
//   Plane    10 × 10 in x and z, facing +y, a grid of 20 × 20 cells; one sub-mesh
//   RoundedBox 1 × 1 × 1, centred, its upright and top edges rounded (radius 0.16);
//            sub-meshes: 0 sides and bottom, 1 the rounded rim and the top
//   SoftDisc radius 0.5 in x and z, facing +y;  one sub-mesh
// Sub-mesh i is drawn with material i, or the last material when there are fewer. A posed model
// (PosedModel) is drawn as one mesh of these parts (Posed).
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

    // The lit program's part arrays hold this many parts.
    static constexpr std::size_t MaxPosedParts = 24;
    // Every part of `set` in one mesh of one sub-mesh, in the parts' own spaces, each vertex carrying
    // its part's index as attribute 2 (a float); made when first asked for and kept for every set of
    // the same parts in the same order. Null for a set of more than MaxPosedParts parts or 65,536
    // vertices.
    const Mesh* Posed(const PoseSet& set);

private:
    struct Shape {
        std::vector<float> vertices; // position and normal, 6 floats a vertex
        std::vector<std::uint16_t> indices;
    };
    struct PosedMesh {
        Mesh mesh;
        GLuint vbo = 0, ibo = 0;
    };

    std::array<Mesh, 6> meshes{};
    std::array<GLuint, 12> buffers{};
    std::array<Shape, 6> shapes;                      // the meshes' data, for Posed
    std::map<std::vector<MeshKind>, PosedMesh> posed; // by the parts' meshes, in order
};

} // namespace Engine
