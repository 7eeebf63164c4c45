/*
 * Builds the vertices and indices of the built-in shapes at construction, uploads each kind to its
 * own vertex array and pair of buffers, and hands the results out by kind. The shape functions
 * append to one Builder, whose index count before and after each part marks out the sub-meshes. A
 * copy of the data stays in memory in shapes, from which Posed merges several kinds into one mesh
 * on first request and caches it. Construction, destruction and a cache miss in Posed call OpenGL,
 * so a context must be current for them.
 */
#include "engine/backend/gles/MeshLibrary.h"

#include "engine/backend/gles/GlBuffers.h"
#include "engine/core/Math.h"
#include "engine/render/PosedModel.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

namespace {

constexpr float Pi = 3.14159265358979f;

struct Vertex {
    Vector3 position;
    Vector3 normal;
};

// Gathers vertices and triangles; triangles are wound so they face along their normal.
struct Builder {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;

    // Returns the new vertex's index for use in Triangle. Indices are 16 bits wide, so one Builder
    // can address at most 65,536 vertices; the largest shape here, the sphere, has 551.
    std::uint16_t Add(Vector3 p, Vector3 n) {
        vertices.push_back({p, n});
        return static_cast<std::uint16_t>(vertices.size() - 1);
    }
    // Callers may pass the corners in either order, but must have added them already. The cross
    // product of two edges is compared with the summed normals, and b and c change places when the
    // two point apart: (0,0,0), (1,0,0), (0,0,1) with normals +y give a cross product of (0,-1,0),
    // so the order becomes a, c, b.
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        Vector3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
        Vector3 facing = vertices[a].normal + vertices[b].normal + vertices[c].normal;
        if (Vector3::Dot(Vector3::Cross(pb - pa, pc - pa), facing) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // The corners must follow one another round the edge, since the split runs along the diagonal
    // from a to c. Each call adds four new vertices, so adjoining faces share none and keep their
    // own flat normals.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
        std::uint16_t i0 = Add(a, n), i1 = Add(b, n), i2 = Add(c, n), i3 = Add(d, n);
        Triangle(i0, i1, i2);
        Triangle(i0, i2, i3);
    }
    GLsizei Mark() const { return static_cast<GLsizei>(indices.size()); }
};

void BoxFaces(Builder& b, bool top) {
    const float h = 0.5f;
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                          {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    for (const Face& f : faces) {
        // Of the six normals only +y has a y above 0.5, so a call with top set emits one quad and
        // a call without it the other five.
        bool isTop = f.n.y > 0.5f;
        if (isTop != top) continue;
        Vector3 c = f.n * h, u = f.u * h, v = f.v * h;
        b.Quad(c - u - v, c + u - v, c + u + v, c - u + v, f.n);
    }
}

// Each segment brings four vertices of its own, but those on a shared edge have equal normals, so
// the side still shades as a smooth curve.
void CylinderSide(Builder& b, int segments) {
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * Pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        Vector3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        std::uint16_t p0 = b.Add({n0.x * 0.5f, -1, n0.z * 0.5f}, n0), p1 = b.Add({n1.x * 0.5f, -1, n1.z * 0.5f}, n1);
        std::uint16_t p2 = b.Add({n1.x * 0.5f, 1, n1.z * 0.5f}, n1), p3 = b.Add({n0.x * 0.5f, 1, n0.z * 0.5f}, n0);
        b.Triangle(p0, p1, p2);
        b.Triangle(p0, p2, p3);
    }
}

void CylinderCap(Builder& b, int segments, float y) {
    Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
    std::uint16_t centre = b.Add({0, y, 0}, n);
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = 2 * Pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        std::uint16_t p0 = b.Add({std::cos(a0) * 0.5f, y, std::sin(a0) * 0.5f}, n);
        std::uint16_t p1 = b.Add({std::cos(a1) * 0.5f, y, std::sin(a1) * 0.5f}, n);
        b.Triangle(centre, p0, p1);
    }
}

// Rings run from the +y pole down to the -y pole. Each holds slices + 1 vertices, the last at the
// first one's position, so a cell's second column is simply i + 1 with no wrap at the seam.
void Sphere(Builder& b, int slices, int stacks) {
    auto base = static_cast<std::uint16_t>(b.vertices.size());
    for (int s = 0; s <= stacks; ++s) {
        float phi = Pi * static_cast<float>(s) / static_cast<float>(stacks);
        for (int i = 0; i <= slices; ++i) {
            float theta = 2 * Pi * static_cast<float>(i) / static_cast<float>(slices);
            Vector3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            b.Add(n * 0.5f, n);
        }
    }
    for (int s = 0; s < stacks; ++s)
        for (int i = 0; i < slices; ++i) {
            auto a = static_cast<std::uint16_t>(base + s * (slices + 1) + i);
            // The vertex directly below a lies one ring further on: with 28 slices, ring 2 and
            // column 3 give a = base + 61 and c = base + 90.
            auto c = static_cast<std::uint16_t>(a + slices + 1);
            // On the first ring a and a + 1 both sit on the pole, and on the last c and c + 1 do,
            // so the triangle that would have no area is left out.
            if (s != 0) b.Triangle(a, static_cast<std::uint16_t>(a + 1), c);
            if (s != stacks - 1) b.Triangle(static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(c + 1), c);
        }
}

// A unit box whose four upright edges and four top edges are rounded with radius `r`; the rings
// run up the side and over the rounded rim, each a rounded square of the same corners.
void RoundedBox(Builder& b, float r, int cornerSteps, int rimSteps, bool top) {
    const float core = 0.5f - r;
    // Each corner contributes both ends of its quarter arc, so the straight sides are the gaps
    // between one corner's last vertex and the next one's first; 4 corner steps make rings of 20.
    const int perimeter = 4 * (cornerSteps + 1);
    // Adds one closed ring and returns its first index. The distance from the corner centres is r
    // times reach, 1 on the walls and 0 at the centres themselves, while up tilts the normal.
    // Vertex count and order are the same for each ring, which band relies on to join two of them
    // index by index.
    auto ring = [&](float y, float reach, float up) {
        auto first = static_cast<std::uint16_t>(b.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            const float cx = corner == 0 || corner == 3 ? core : -core, cz = corner < 2 ? core : -core;
            for (int k = 0; k <= cornerSteps; ++k) {
                float a =
                    Pi * 0.5f * (static_cast<float>(corner) + static_cast<float>(k) / static_cast<float>(cornerSteps));
                Vector3 out{std::cos(a), 0, std::sin(a)};
                b.Add({cx + out.x * r * reach, y, cz + out.z * r * reach},
                      Vector3{out.x * reach, up, out.z * reach}.Normalized());
            }
        }
        return first;
    };
    auto band = [&](std::uint16_t lower, std::uint16_t upper) {
        for (int j = 0; j < perimeter; ++j) {
            auto j1 = static_cast<std::uint16_t>((j + 1) % perimeter);
            auto l0 = static_cast<std::uint16_t>(lower + j), l1 = static_cast<std::uint16_t>(lower + j1);
            auto u0 = static_cast<std::uint16_t>(upper + j), u1 = static_cast<std::uint16_t>(upper + j1);
            b.Triangle(l0, l1, u1);
            b.Triangle(l0, u1, u0);
        }
    };
    auto fan = [&](std::uint16_t rim, Vector3 centre, Vector3 normal) {
        std::uint16_t c = b.Add(centre, normal);
        for (int j = 0; j < perimeter; ++j) {
            auto j1 = static_cast<std::uint16_t>((j + 1) % perimeter);
            // The rim's own normals lean outwards; the flat face needs its own copies.
            std::uint16_t p0 = b.Add(b.vertices[static_cast<std::size_t>(rim + j)].position, normal);
            // Add takes the position by value, so it stays good even when the new vertex makes the
            // vector it was read from reallocate.
            std::uint16_t p1 = b.Add(b.vertices[static_cast<std::size_t>(rim + j1)].position, normal);
            b.Triangle(c, p0, p1);
        }
    };
    if (!top) {
        std::uint16_t bottom = ring(-0.5f, 1, 0);
        // The walls stop at core, 0.34 for a radius of 0.16. The other sub-mesh starts its rim
        // with an equal ring at that height, so the two meet without a gap.
        band(bottom, ring(core, 1, 0));
        fan(bottom, {0, -0.5f, 0}, {0, -1, 0});
        return;
    }
    std::uint16_t lower = ring(core, 1, 0);
    for (int step = 1; step <= rimSteps; ++step) {
        // Climbs the quarter circle of the rim: at step 2 of 4 the angle is 45 degrees, which puts
        // the ring at 0.34 + 0.16 × 0.707, about 0.453.
        float phi = Pi * 0.5f * static_cast<float>(step) / static_cast<float>(rimSteps);
        float reach = std::cos(phi), up = std::sin(phi);
        if (step == rimSteps) reach = 0; // the rim closes on the flat top's edge
        std::uint16_t upper = ring(core + r * up, reach, up);
        band(lower, upper);
        lower = upper;
    }
    fan(lower, {0, 0.5f, 0}, {0, 1, 0});
}

// 10 × 10 in x and z facing +y, in cells: what is lit or fogged per vertex changes across it.
void Grid(Builder& b, int cells) {
    const Vector3 up{0, 1, 0};
    auto first = static_cast<std::uint16_t>(b.vertices.size());
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            b.Add({-5 + 10.0f * static_cast<float>(i) / static_cast<float>(cells), 0,
                   -5 + 10.0f * static_cast<float>(j) / static_cast<float>(cells)},
                  up);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // A row holds cells + 1 vertices, shared between neighbouring cells: 20 cells a side
            // make 21 × 21 = 441 vertices, 0.5 apart.
            auto a = static_cast<std::uint16_t>(first + j * (cells + 1) + i);
            auto c = static_cast<std::uint16_t>(a + cells + 1);
            b.Triangle(a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(c + 1));
            b.Triangle(a, static_cast<std::uint16_t>(c + 1), c);
        }
}

// A flat disc of radius 0.5 facing +y, in rings: the soft program fades each vertex by its radius.
void Disc(Builder& b, int segments, int rings) {
    const Vector3 up{0, 1, 0};
    std::uint16_t centre = b.Add({0, 0, 0}, up);
    std::uint16_t previous = centre;
    for (int k = 1; k <= rings; ++k) {
        float radius = 0.5f * static_cast<float>(k) / static_cast<float>(rings);
        auto first = static_cast<std::uint16_t>(b.vertices.size());
        for (int i = 0; i < segments; ++i) {
            float a = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
            b.Add({std::cos(a) * radius, 0, std::sin(a) * radius}, up);
        }
        for (int i = 0; i < segments; ++i) {
            // The last segment wraps to the ring's first vertex; no attribute differs there, so no
            // duplicate is needed.
            auto i1 = static_cast<std::uint16_t>((i + 1) % segments);
            auto o0 = static_cast<std::uint16_t>(first + i), o1 = static_cast<std::uint16_t>(first + i1);
            if (k == 1) {
                b.Triangle(centre, o0, o1);
                continue;
            }
            auto p0 = static_cast<std::uint16_t>(previous + i), p1 = static_cast<std::uint16_t>(previous + i1);
            b.Triangle(p0, o0, o1);
            b.Triangle(p0, o1, p1);
        }
        previous = first;
    }
}

// A kind's sub-meshes in order, each as what it adds to the builder.
std::vector<std::function<void(Builder&)>> PartsOf(MeshKind kind) {
    // A part's place in the list becomes its sub-mesh index. Mesh has room for two, so a kind may
    // return at most two parts.
    switch (kind) {
    case MeshKind::Box: return {[](Builder& b) { BoxFaces(b, false); }, [](Builder& b) { BoxFaces(b, true); }};
    case MeshKind::Cylinder:
        return {[](Builder& b) {
                    CylinderSide(b, 40);
                    CylinderCap(b, 40, -1);
                },
                [](Builder& b) { CylinderCap(b, 40, 1); }};
    case MeshKind::Sphere: return {[](Builder& b) { Sphere(b, 28, 18); }};
    case MeshKind::Plane: return {[](Builder& b) { Grid(b, 20); }};
    case MeshKind::RoundedBox:
        return {[](Builder& b) { RoundedBox(b, 0.16f, 4, 4, false); },
                [](Builder& b) { RoundedBox(b, 0.16f, 4, 4, true); }};
    case MeshKind::SoftDisc: return {[](Builder& b) { Disc(b, 32, 4); }};
    }
    return {};
}

} // namespace

MeshLibrary::MeshLibrary() {
    for (int kind = 0; kind < static_cast<int>(meshes.size()); ++kind) {
        Builder b;
        Mesh& mesh = meshes[static_cast<std::size_t>(kind)];
        for (const auto& part : PartsOf(static_cast<MeshKind>(kind))) {
            const GLsizei start = b.Mark();
            part(b);
            mesh.subMeshes[static_cast<std::size_t>(mesh.subMeshCount++)] = {start, b.Mark() - start};
        }
        GLuint& vbo = buffers[static_cast<std::size_t>(kind * 2)];
        GLuint& ibo = buffers[static_cast<std::size_t>(kind * 2 + 1)];
        glGenVertexArrays(1, &mesh.vao);
        // A vertex array records the element buffer bound while it is bound, so it must be bound
        // before the index buffer is made and released only after the attributes are set.
        glBindVertexArray(mesh.vao);
        vbo = NewBuffer(GL_ARRAY_BUFFER, b.vertices.size() * sizeof(Vertex), b.vertices.data(), GL_STATIC_DRAW);
        ibo = NewBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices.size() * sizeof(std::uint16_t), b.indices.data(),
                        GL_STATIC_DRAW);
        FloatAttribute(0, 3, sizeof(Vertex), 0);
        FloatAttribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
        glBindVertexArray(0);
        Shape& shape = shapes[static_cast<std::size_t>(kind)];
        for (const Vertex& v : b.vertices)
            shape.vertices.insert(shape.vertices.end(),
                                  {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z});
        // The move empties the builder's indices, so it has to follow the upload and the sub-mesh
        // counts.
        shape.indices = std::move(b.indices);
    }
}

MeshLibrary::~MeshLibrary() {
    for (Mesh& mesh : meshes)
        if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (auto& entry : posed) {
        PosedMesh& p = entry.second;
        glDeleteVertexArrays(1, &p.mesh.vao);
        glDeleteBuffers(1, &p.vbo);
        glDeleteBuffers(1, &p.ibo);
    }
}

const MeshLibrary::Mesh* MeshLibrary::Posed(const PoseSet& set) {
    if (set.parts.size() > MaxPosedParts) return nullptr;
    std::vector<MeshKind> kinds;
    kinds.reserve(set.parts.size());
    for (const PoseSet::Part& part : set.parts) kinds.push_back(part.mesh);
    // Only the parts' kinds, in order, enter the key, so sets that differ in anything else share
    // one mesh.
    if (auto found = posed.find(kinds); found != posed.end()) return &found->second.mesh;

    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    for (std::size_t part = 0; part < kinds.size(); ++part) {
        const Shape& shape = shapes.at(static_cast<std::size_t>(kinds[part]));
        // Merged vertices have 7 floats, the 6 of Shape plus the part index, so this is the number
        // already written. The part's indices are shifted by it: after one box of 24 vertices,
        // index 3 of the next part becomes 27.
        const std::size_t base = vertices.size() / 7;
        // The highest 16-bit index is 65,535. Returning here, before a GL object or a cache entry
        // exists, leaves nothing to undo.
        if (base + shape.vertices.size() / 6 > 65536) return nullptr;
        for (std::size_t v = 0; v < shape.vertices.size(); v += 6) {
            vertices.insert(vertices.end(), shape.vertices.begin() + static_cast<std::ptrdiff_t>(v),
                            shape.vertices.begin() + static_cast<std::ptrdiff_t>(v + 6));
            vertices.push_back(static_cast<float>(part));
        }
        for (std::uint16_t i : shape.indices) indices.push_back(static_cast<std::uint16_t>(base + i));
    }
    // Entries of a std::map stay in place as others are added, so pointers returned earlier remain
    // valid while the library lives.
    PosedMesh& made = posed[std::move(kinds)];
    glGenVertexArrays(1, &made.mesh.vao);
    glBindVertexArray(made.mesh.vao);
    made.vbo = NewBuffer(GL_ARRAY_BUFFER, vertices.size() * sizeof(float), vertices.data(), GL_STATIC_DRAW);
    made.ibo =
        NewBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(std::uint16_t), indices.data(), GL_STATIC_DRAW);
    FloatAttribute(0, 3, 7 * sizeof(float), 0);
    FloatAttribute(1, 3, 7 * sizeof(float), 3 * sizeof(float));
    FloatAttribute(2, 1, 7 * sizeof(float), 6 * sizeof(float));
    glBindVertexArray(0);
    made.mesh.subMeshCount = 1;
    made.mesh.subMeshes[0] = {0, static_cast<GLsizei>(indices.size())};
    return &made.mesh;
}

const MeshLibrary::Mesh& MeshLibrary::Get(MeshKind kind) const {
    auto index = static_cast<std::size_t>(kind);
    if (index >= meshes.size()) throw std::invalid_argument("No built-in mesh of kind " + std::to_string(index));
    return meshes[index];
}

} // namespace Engine
