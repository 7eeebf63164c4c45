#include "engine/backend/gles/MeshLibrary.h"

#include "engine/backend/gles/GlBuffers.h"
#include "engine/core/Math.h"

#include <cmath>
#include <cstdint>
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

    std::uint16_t Add(Vector3 p, Vector3 n) {
        vertices.push_back({p, n});
        return static_cast<std::uint16_t>(vertices.size() - 1);
    }
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        Vector3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
        Vector3 facing = vertices[a].normal + vertices[b].normal + vertices[c].normal;
        if (Vector3::Dot(Vector3::Cross(pb - pa, pc - pa), facing) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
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
        bool isTop = f.n.y > 0.5f;
        if (isTop != top) continue;
        Vector3 c = f.n * h, u = f.u * h, v = f.v * h;
        b.Quad(c - u - v, c + u - v, c + u + v, c - u + v, f.n);
    }
}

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
            auto c = static_cast<std::uint16_t>(a + slices + 1);
            if (s != 0) b.Triangle(a, static_cast<std::uint16_t>(a + 1), c);
            if (s != stacks - 1) b.Triangle(static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(c + 1), c);
        }
}

} // namespace

MeshLibrary::MeshLibrary() {
    for (int kind = 0; kind < 4; ++kind) {
        Builder b;
        Mesh& mesh = meshes[static_cast<std::size_t>(kind)];
        switch (static_cast<MeshKind>(kind)) {
        case MeshKind::Box:
            BoxFaces(b, false);
            mesh.subMeshes[0] = {0, b.Mark()};
            BoxFaces(b, true);
            mesh.subMeshes[1] = {mesh.subMeshes[0].count, b.Mark() - mesh.subMeshes[0].count};
            mesh.subMeshCount = 2;
            break;
        case MeshKind::Cylinder:
            CylinderSide(b, 40);
            CylinderCap(b, 40, -1);
            mesh.subMeshes[0] = {0, b.Mark()};
            CylinderCap(b, 40, 1);
            mesh.subMeshes[1] = {mesh.subMeshes[0].count, b.Mark() - mesh.subMeshes[0].count};
            mesh.subMeshCount = 2;
            break;
        case MeshKind::Sphere:
            Sphere(b, 28, 18);
            mesh.subMeshes[0] = {0, b.Mark()};
            mesh.subMeshCount = 1;
            break;
        default:
            b.Quad({-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
            mesh.subMeshes[0] = {0, b.Mark()};
            mesh.subMeshCount = 1;
            break;
        }
        GLuint& vbo = buffers[static_cast<std::size_t>(kind * 2)];
        GLuint& ibo = buffers[static_cast<std::size_t>(kind * 2 + 1)];
        glGenVertexArrays(1, &mesh.vao);
        glBindVertexArray(mesh.vao);
        vbo = NewBuffer(GL_ARRAY_BUFFER, b.vertices.size() * sizeof(Vertex), b.vertices.data(), GL_STATIC_DRAW);
        ibo = NewBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indices.size() * sizeof(std::uint16_t), b.indices.data(),
                        GL_STATIC_DRAW);
        FloatAttribute(0, 3, sizeof(Vertex), 0);
        FloatAttribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
        glBindVertexArray(0);
    }
}

MeshLibrary::~MeshLibrary() {
    for (Mesh& mesh : meshes)
        if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
}

const MeshLibrary::Mesh& MeshLibrary::Get(MeshKind kind) const {
    auto index = static_cast<std::size_t>(kind);
    if (index >= meshes.size()) throw std::invalid_argument("No built-in mesh of kind " + std::to_string(index));
    return meshes[index];
}

} // namespace Engine
