/*
 * Draws one frame of the game with OpenGL ES. Render first has Collect walk the scene trees into
 * one list per kind of item, then DrawScene draws the 3D lists through the main camera, and last
 * come the canvases and overlays through the UiPainter, on top. The lists hold raw pointers into
 * the scene and are good for that one frame. DrawMeshes must run before the other 3D passes,
 * because it sets the eye, view-projection and point scale they read. GPU objects are dropped when
 * the context is lost and made again when it returns; programs are compiled on first use.
 */
#include "engine/backend/gles/GlesRenderer.h"

#include "engine/backend/gles/GlBuffers.h"
#include "engine/core/Application.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"
#include "engine/core/NameHash.h"
#include "engine/core/Runtime.h"
#include "engine/render/Animator.h"
#include "engine/render/Atmosphere.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RollingNumber.h"
#include "engine/ui/SpriteLook.h"

#include "engine/backend/gles/ShaderSources.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>

namespace Engine {

namespace {

// One limit for the whole frame, shared by the emitters: both particle loops stop at it, so the
// emitters collected last are the first to lose particles.
constexpr std::size_t MaxParticles = 8192;
constexpr float WorldTextUnitsPerFontSize = 1.0f; // a 3D label's line is its font size in world units
constexpr Color SkyColor{0.66f, 0.68f, 0.88f, 1}; // without an atmosphere
constexpr Color SparkColor{1.0f, 0.86f, 0.52f, 1};
constexpr float InvisibleAlpha = 0.002f; // below half a step of an 8-bit channel
constexpr float RadiansToDegrees = 57.29577951308232f;

const Vector3 LightDirection = Vector3{-0.35f, 0.8f, -0.5f}.Normalized();

// Determinant of the upper-left 3×3 part. The callers use just its sign: a scale of (-1, 1, 1)
// gives -1, which means the matrix mirrors and turns the winding of the triangles round.
float Determinant3(const Matrix4& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// A repeatable number in [0, 1) for particle `index` of an emitter.
float Noise(std::uint32_t seed, std::uint32_t index, std::uint32_t channel) {
    // The same seed, index and channel give the same number in each frame, so a particle keeps its
    // angle, speed and size without being stored anywhere. The channel gives one particle several
    // independent numbers.
    std::uint32_t h = seed ^ (index * 0x9E3779B1u) ^ (channel * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The low 24 bits over 2^24: a float holds each such number exactly, so even the largest,
    // 0xFFFFFF, gives a result below 1 instead of rounding up to it.
    return static_cast<float>(h & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

Color Lighter(Color c, float towardsWhite) { return Color::Lerp(c, Color::White(), towardsWhite).WithAlpha(c.a); }

// Black, which adds no light, stands in when the index is out of range, the material is null or it
// has no emission property. The callers can therefore pass index 0 for a renderer without
// materials.
Color EmissionOf(const MeshRenderer& renderer, int materialIndex) {
    const auto& materials = renderer.SharedMaterials();
    if (materialIndex < 0 || static_cast<std::size_t>(materialIndex) >= materials.size()) return Color::Black();
    const Material* m = materials[static_cast<std::size_t>(materialIndex)].get();
    if (!m || !m->HasProperty("_EmissionColor")) return Color::Black();
    return renderer.EffectiveColor(materialIndex, "_EmissionColor");
}

// Returns a reference into the table, not a copy, so the table has to stay alive while the look is
// in use.
const SpriteLook& LookIn(const SpriteLookTable* table, std::string_view spriteName) {
    return table ? table->For(spriteName) : SpriteLookTable::Default();
}

// Ties a location field of the renderer to the uniform's name in the shader; Compile writes
// through the pointer once the program is linked.
struct UniformSlot {
    GLint* location;
    const char* name;
};

// Builds `program` the first time it is asked for and looks up its uniforms; later calls do nothing.
void Compile(GlProgram& program, const char* label, const char* vertexSource, const char* fragmentSource,
             std::initializer_list<UniformSlot> uniforms) {
    // A nonzero id marks a built program. ReleaseGpuResources puts empty programs back, so the
    // next Prepare call compiles again and looks up fresh locations; the old ones belonged to the
    // old program.
    if (program.Id() != 0) return;
    program = GlProgram(label, vertexSource, fragmentSource);
    for (const UniformSlot& u : uniforms) *u.location = program.Uniform(u.name);
}

// Starts at the object itself and climbs, so the nearest animator wins and one on a parent drives
// the models below it.
const Animator* FindAnimator(const GameObject& object) {
    for (const GameObject* o = &object; o != nullptr; o = o->Parent())
        if (const Animator* a = o->GetComponent<Animator>()) return a;
    return nullptr;
}

} // namespace

GlesRenderer::GlesRenderer(IGlSurface& glSurface, Options opts) : surface(glSurface), options(std::move(opts)) {
    // Has to exist before CreateGpuResources, which hands the UiPainter a reference to it.
    text = std::make_unique<TextCache>(options.fontFolder);
    CreateGpuResources();
    // Starting sizes, not limits: the lists may grow, and since they are cleared and not freed,
    // they keep their capacity from frame to frame. Particles alone are held to the reserved
    // number by their loops.
    meshItems.reserve(256);
    transparentItems.reserve(64);
    softItems.reserve(64);
    labelItems.reserve(64);
    particleItems.reserve(32);
    canvasItems.reserve(16);
    particleVertices.reserve(MaxParticles);
    overlays.reserve(8);
    // Flat float arrays in the layout the uniform calls take: 16 per part for the model matrix, 9
    // for the normal matrix, 4 for the colour and 3 for the emission.
    partModels.reserve(MeshLibrary::MaxPosedParts * 16);
    partNormals.reserve(MeshLibrary::MaxPosedParts * 9);
    partColors.reserve(MeshLibrary::MaxPosedParts * 4);
    partEmissions.reserve(MeshLibrary::MaxPosedParts * 3);
}

GlesRenderer::GlesRenderer(IGlSurface& glSurface) : GlesRenderer(glSurface, Options{}) {}

GlesRenderer::~GlesRenderer() {
    // GL objects go while their context is still current: the surface outlives the renderer.
    ReleaseGpuResources();
    // Goes last because the painter, released just above, was built on a reference to it.
    text.reset();
}

// Everything made here is made from what the renderer keeps itself (mesh shapes, shader sources,
// the text cache's fonts): at start, and again when a lost context comes back. The programs and
// the text textures follow on first use, as at start.
void GlesRenderer::CreateGpuResources() {
    // When a step throws, what was already made is given back here, since a constructor that
    // throws gets no destructor call. It also leaves meshes null, so Render would start the
    // creation over.
    try {
        meshes = std::make_unique<MeshLibrary>();
        painter = std::make_unique<UiPainter>(*text);

        glGenVertexArrays(1, &particleVao);
        glBindVertexArray(particleVao);
        // NewBuffer leaves the buffer bound, and each FloatAttribute call records the buffer bound
        // at that moment in the vertex array. The three attributes are position, four floats
        // starting at r, and size; their offsets must follow ParticleVertex.
        particleVbo = NewBuffer(GL_ARRAY_BUFFER, MaxParticles * sizeof(ParticleVertex), nullptr, GL_DYNAMIC_DRAW);
        FloatAttribute(0, 3, sizeof(ParticleVertex), 0);
        FloatAttribute(1, 4, sizeof(ParticleVertex), offsetof(ParticleVertex, r));
        FloatAttribute(2, 1, sizeof(ParticleVertex), offsetof(ParticleVertex, size));
        glBindVertexArray(0);

        // Four corners in fan order. Across, they span the whole clip range; upwards they run from
        // 0 to 1, and the sky program is given the height of the horizon as a uniform.
        const float corners[] = {-1, 0, 1, 0, 1, 1, -1, 1};
        glGenVertexArrays(1, &skyVao);
        glBindVertexArray(skyVao);
        skyVbo = NewBuffer(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        FloatAttribute(0, 2, 2 * sizeof(float), 0);
        glBindVertexArray(0);
    } catch (...) {
        ReleaseGpuResources();
        throw;
    }
}

// On a lost context the deletes do nothing on the GPU, but the names are given back all the same.
void GlesRenderer::ReleaseGpuResources() {
    // The name 0 is ignored by the glDelete calls, so this also works after a creation that
    // stopped halfway, and when called a second time by the destructor after a lost context.
    glDeleteBuffers(1, &particleVbo);
    glDeleteVertexArrays(1, &particleVao);
    glDeleteBuffers(1, &skyVbo);
    glDeleteVertexArrays(1, &skyVao);
    // The scaled 3D pass's target goes too: it is made again, at the size then wanted, on the
    // first scaled frame after the context comes back.
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    particleVbo = particleVao = skyVbo = skyVao = 0;
    sceneFbo = sceneColor = sceneDepth = 0;
    // Forgetting the size makes BindSceneTarget allocate storage for the new renderbuffers even
    // when the wanted size is the same as before.
    sceneTargetWidth = sceneTargetHeight = 0;
    painter.reset();
    // Cleared but kept: the painter made after the context returns refers to this same cache.
    if (text) text->Clear();
    // A null meshes is the mark by which Render knows that the GPU resources are gone and have to
    // be made again.
    meshes.reset();
    lit = GlProgram();
    sparks = GlProgram();
    soft = GlProgram();
    sky = GlProgram();
}

// Compiled when first drawn with, like the interface's programs: a software GL takes milliseconds
// per program, and the first frame (the splash) draws neither.
void GlesRenderer::PrepareLit() {
    // The model, normal matrix, colour and emission uniforms are arrays in the program. These
    // locations point at their first entries, which is what a single mesh fills; DrawPosed uploads
    // one entry per part from the same location.
    Compile(lit, "lit", Shaders::LitVertex, Shaders::LitFragment,
            {{&uModel, "uModel"},
             {&uViewProjection, "uViewProjection"},
             {&uNormalMatrix, "uNormalMatrix"},
             {&uColor, "uColor"},
             {&uEmission, "uEmission"},
             {&uLight, "uLightDirection"},
             {&uEye, "uCameraPosition"},
             {&uFog, "uFog"},
             {&uFogColor, "uFogColor"}});
}

void GlesRenderer::PrepareSoft() {
    Compile(soft, "soft", Shaders::SoftVertex, Shaders::FlatFragment,
            {{&uSoftModel, "uModel"}, {&uSoftViewProjection, "uViewProjection"}, {&uSoftColor, "uColor"}});
}

void GlesRenderer::PrepareSky() {
    Compile(sky, "sky", Shaders::SkyVertex, Shaders::FlatFragment,
            {{&uSkyHorizon, "uHorizon"}, {&uSkyHorizonColor, "uHorizonColor"}, {&uSkyZenithColor, "uZenithColor"}});
}

void GlesRenderer::PrepareSparks() {
    Compile(sparks, "particles", Shaders::ParticleVertex, Shaders::ParticleFragment,
            {{&uSparkViewProjection, "uViewProjection"}, {&uPointScale, "uPointScale"}});
}

// Keeps the bare pointer, so an overlay has to be removed before it is destroyed. Overlays are
// drawn in the order they were added, the last one on top.
void GlesRenderer::AddOverlay(IOverlay& overlay) { overlays.push_back(&overlay); }

// Takes out each entry of this overlay, even if it was added twice; one that was never added
// changes nothing.
void GlesRenderer::RemoveOverlay(IOverlay& overlay) { std::erase(overlays, &overlay); }

void GlesRenderer::Collect(Runtime& runtime) {
    meshItems.clear();
    transparentItems.clear();
    softItems.clear();
    labelItems.clear();
    particleItems.clear();
    canvasItems.clear();
    // Reset each frame, as the camera found last time may have been destroyed or switched off
    // since.
    camera = nullptr;
    atmosphere = nullptr;
    sceneIndex = 0;
    const Matrix4 identity;
    // The persistent scene comes first, which decides two ties: its main camera wins over one in
    // the active scene, and its canvases lie below the active scene's at the same sorting order.
    for (Scene* scene : {&runtime.PersistentScene(), &runtime.ActiveScene()})
        for (auto& root : scene->Roots())
            if (!root->IsPendingDestroy()) Visit(*root, identity, nullptr);
    // Unique scene indices make the order total, so an unstable sort is deterministic.
    std::sort(canvasItems.begin(), canvasItems.end(), [](const CanvasItem& a, const CanvasItem& b) {
        return a.order != b.order ? a.order < b.order : a.sceneIndex < b.sceneIndex;
    });
    // Looked up on the camera's own object alone. Without a camera it stays null, and Render then
    // clears with SkyColor.
    if (camera) atmosphere = camera->GetGameObject().GetComponent<Atmosphere>();
}

// Walks one object and its subtree, multiplying transforms on the way down, so each item stores a
// finished world matrix. An inactive object, or one about to be destroyed, hides its whole
// subtree.
void GlesRenderer::Visit(GameObject& object, const Matrix4& parent, const Color* inheritedTint) {
    if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
    const Transform& t = object.GetTransform();
    const Matrix4 world = parent * Matrix4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());

    // Sparks take the colour of the nearest mesh at or above them (a glow follows its button).
    Color ownTint;
    // Points at the caller's colour or at ownTint in this call. That is good for the recursion
    // below, which ends before this call returns; a particle item copies the colour because it
    // lives longer.
    const Color* tint = inheritedTint;
    for (auto& component : object.Components())
        if (auto* renderer = ComponentCast<MeshRenderer>(component.get())) {
            // The last material gives the colour: with three materials that is index 2. Without
            // materials the index stays 0 rather than becoming -1.
            int last = std::max(0, static_cast<int>(renderer->SharedMaterials().size()) - 1);
            ownTint = renderer->EffectiveColor(last, "_BaseColor");
            tint = &ownTint;
            break;
        }

    for (auto& component : object.Components()) {
        Component* c = component.get();
        if (auto* canvas = ComponentCast<Canvas>(c)) {
            // The interface pass draws this subtree.
            canvasItems.push_back({canvas, canvas->sortingOrder, sceneIndex++});
            // Ends the walk here, so a canvas nested deeper gets no entry of its own; VisitUi
            // draws it as part of this one, and its sorting order plays no part.
            return;
        }
        if (auto* cam = ComponentCast<Camera>(c)) {
            // The first camera marked as main is kept; later ones are ignored.
            if (!camera && cam->mainCamera) camera = cam;
        } else if (auto* renderer = ComponentCast<MeshRenderer>(c)) {
            if (!renderer->Visible()) continue;
            // A PosedModel is drawn from its own parts in the lit passes, so its mesh kind must
            // not send it to the soft discs.
            if (renderer->Kind() == MeshKind::SoftDisc && !ComponentCast<PosedModel>(c)) {
                softItems.push_back({renderer, world});
                continue;
            }
            // Material 0 decides for the whole renderer. The opaque list is drawn first, with
            // depth writes and no blending; the other one later, blended over it.
            bool opaque = renderer->EffectiveColor(0, "_BaseColor").a >= 0.999f;
            (opaque ? meshItems : transparentItems).push_back({renderer, world});
        } else if (auto* label = ComponentCast<TextMesh>(c)) {
            labelItems.push_back({label, world});
        } else if (auto* system = ComponentCast<ParticleSystem>(c)) {
            particleItems.push_back({system, world, tint ? Lighter(*tint, 0.45f) : SparkColor});
        }
    }
    for (auto& child : object.Children()) Visit(*child, world, tint);
}

// Draws one part of a posed model in a single colour, whatever its number of submeshes. The lit
// program must already be in use with its view, light and fog set.
void GlesRenderer::DrawPart(MeshKind kind, const Matrix4& world, Color color, Color emission) {
    const MeshLibrary::Mesh& mesh = meshes->Get(kind);
    glBindVertexArray(mesh.vao);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, world.Data());
    auto normal = world.NormalMatrix();
    glUniformMatrix3fv(uNormalMatrix, 1, GL_FALSE, normal.data());
    // The meshes wind their front faces clockwise. A mirroring matrix turns that round on screen,
    // so the front is switched with it; otherwise culling would drop the outside and show the
    // inside.
    glFrontFace(Determinant3(world) < 0 ? GL_CCW : GL_CW);
    glUniform4f(uColor, color.r, color.g, color.b, color.a);
    glUniform3f(uEmission, emission.r, emission.g, emission.b);
    for (int s = 0; s < mesh.subMeshCount; ++s) {
        const MeshLibrary::SubMesh& sub = mesh.subMeshes[static_cast<std::size_t>(s)];
        // GL wants the start as a byte offset into the bound index buffer: with two-byte indices,
        // a submesh that begins at index 6 starts at byte 12.
        glDrawElements(GL_TRIANGLES, sub.count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.first) * sizeof(GLushort)));
    }
}

void GlesRenderer::DrawMesh(const MeshRenderer& renderer, const Matrix4& world) {
    // A posed model is also a MeshRenderer, so both kinds arrive through the same lists and part
    // ways here.
    if (auto* posed = dynamic_cast<const PosedModel*>(&renderer)) {
        DrawPosed(*posed, world);
        return;
    }
    const MeshLibrary::Mesh& mesh = meshes->Get(renderer.Kind());
    glBindVertexArray(mesh.vao);
    glUniformMatrix4fv(uModel, 1, GL_FALSE, world.Data());
    auto normal = world.NormalMatrix();
    glUniformMatrix3fv(uNormalMatrix, 1, GL_FALSE, normal.data());
    glFrontFace(Determinant3(world) < 0 ? GL_CCW : GL_CW);
    int materialCount = static_cast<int>(renderer.SharedMaterials().size());
    for (int s = 0; s < mesh.subMeshCount; ++s) {
        // Submesh s takes material s, and surplus submeshes share the last one: three submeshes
        // with two materials use 0, 1 and 1. Without materials the index stays 0.
        int m = std::clamp(s, 0, std::max(0, materialCount - 1));
        Color color = renderer.EffectiveColor(m, "_BaseColor");
        Color emission = EmissionOf(renderer, m);
        glUniform4f(uColor, color.r, color.g, color.b, color.a);
        glUniform3f(uEmission, emission.r, emission.g, emission.b);
        const MeshLibrary::SubMesh& sub = mesh.subMeshes[static_cast<std::size_t>(s)];
        glDrawElements(GL_TRIANGLES, sub.count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.first) * sizeof(GLushort)));
    }
    // Counts renderers, not draw calls: several submeshes still add one.
    ++counts.meshes;
}

void GlesRenderer::DrawPosed(const PosedModel& model, const Matrix4& world) {
    const PoseSet* set = model.Model();
    if (!set) return;
    std::string_view state;
    float time = 0;
    if (const Animator* animator = FindAnimator(model.GetGameObject())) {
        AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
        state = info.name;
        time = info.normalizedTime;
    }
    // Fills poseParts, a buffer shared by the models and overwritten for each. Entry i is the
    // placement of set->parts[i], so the two are read side by side below.
    model.Evaluate(state, time, poseParts);
    int lastMaterial = std::max(0, static_cast<int>(model.SharedMaterials().size()) - 1);
    // One draw of the merged parts, each placed and coloured by its entry in the program's arrays;
    // part by part only where one part would turn inside out against the rest (a negative scale).
    const MeshLibrary::Mesh* merged = meshes->Posed(*set);
    const bool mirrored = Determinant3(world) < 0;
    // Emptied for each model, as the arrays are shared and a merge given up halfway leaves entries
    // behind.
    partModels.clear();
    partNormals.clear();
    partColors.clear();
    partEmissions.clear();
    for (std::size_t i = 0; merged && i < poseParts.size(); ++i) {
        const PoseSet::Part& part = set->parts[i];
        int m = std::clamp(part.material, 0, lastMaterial);
        const PartTransform& at = poseParts[i];
        const Matrix4 placed = world * Matrix4::TRS(at.position, at.rotation, at.scale);
        // A single front-face setting holds for the whole merged draw. With an unmirrored world, a
        // part scaled by -1 on one axis gives a negative determinant, differs from the rest and
        // sends the model down the part-by-part path.
        if ((Determinant3(placed) < 0) != mirrored) {
            merged = nullptr;
            break;
        }
        partModels.insert(partModels.end(), placed.Data(), placed.Data() + 16);
        const auto normal = placed.NormalMatrix();
        partNormals.insert(partNormals.end(), normal.begin(), normal.end());
        const Color color = model.EffectiveColor(m, "_BaseColor"), emission = EmissionOf(model, m);
        partColors.insert(partColors.end(), {color.r, color.g, color.b, color.a});
        partEmissions.insert(partEmissions.end(), {emission.r, emission.g, emission.b});
    }
    if (merged) {
        const auto parts = static_cast<GLsizei>(poseParts.size());
        glBindVertexArray(merged->vao);
        // Uploads the arrays for all parts at once. The order in which they were filled is the
        // order of the parts in the set, which the merged mesh relies on to find each part's
        // entry.
        glUniformMatrix4fv(uModel, parts, GL_FALSE, partModels.data());
        glUniformMatrix3fv(uNormalMatrix, parts, GL_FALSE, partNormals.data());
        glUniform4fv(uColor, parts, partColors.data());
        glUniform3fv(uEmission, parts, partEmissions.data());
        glFrontFace(mirrored ? GL_CCW : GL_CW);
        glDrawElements(GL_TRIANGLES, merged->subMeshes[0].count, GL_UNSIGNED_SHORT, nullptr);
        ++counts.meshes;
        return;
    }
    // Reached when there is no merged mesh or a part is mirrored against the rest. DrawPart picks
    // the front face for each part by itself; the model still counts once.
    for (std::size_t i = 0; i < poseParts.size(); ++i) {
        const PoseSet::Part& part = set->parts[i];
        int m = std::clamp(part.material, 0, lastMaterial);
        const PartTransform& at = poseParts[i];
        DrawPart(part.mesh, world * Matrix4::TRS(at.position, at.rotation, at.scale),
                 model.EffectiveColor(m, "_BaseColor"), EmissionOf(model, m));
    }
    ++counts.meshes;
}

// Sets up the view for the whole 3D pass besides drawing the opaque meshes: eye, viewProjection
// and pointScale are read by the passes after it. It therefore runs even when there is no mesh to
// draw.
void GlesRenderer::DrawMeshes(const Camera& cam) {
    const Transform& t = cam.GetTransform();
    float aspect = screenHeight > 0 ? static_cast<float>(screenWidth) / static_cast<float>(screenHeight) : 1.0f;
    const float half = cam.HalfHeight(aspect);
    // For an orthographic camera half is half the visible height in world units. For a perspective
    // one it is that height at distance 1, so 2·atan(half) is the vertical field of view: half = 1
    // gives 90 degrees.
    Matrix4 projection =
        cam.orthographic
            ? Matrix4::Orthographic(-half * aspect, half * aspect, -half, half, cam.nearClipPlane, cam.farClipPlane)
            : Matrix4::Perspective(2 * std::atan(half) * RadiansToDegrees, aspect, cam.nearClipPlane, cam.farClipPlane);
    eye = t.Position();
    viewProjection = projection * Matrix4::View(eye, t.Rotation());
    // Pixels covered by one world unit at clip w = 1. With a 90 degree view projection(1, 1) is 1,
    // so a target 1000 pixels high gives 500. In the scaled pass screenHeight is the smaller
    // target's, and points shrink with it.
    pointScale = static_cast<float>(screenHeight) * projection(1, 1) * 0.5f;

    PrepareLit();
    lit.Use();
    glUniformMatrix4fv(uViewProjection, 1, GL_FALSE, viewProjection.Data());
    glUniform3f(uLight, LightDirection.x, LightDirection.y, LightDirection.z);
    glUniform3f(uEye, eye.x, eye.y, eye.z);
    const Vector3 forward = t.Rotation() * Vector3::Forward();
    if (atmosphere && atmosphere->HasFog()) {
        // The share grows linearly with the depth along the view: dot(forward, p - eye).
        const float span = atmosphere->fogEnd - atmosphere->fogStart;
        const Vector3 f = forward * (1 / span);
        // Packs the fog into one plane, so that dot(xyz, p) + w is (depth - fogStart) / span. With
        // fog from 20 to 60, a point at depth 40 gets 0.5, one at 20 gets 0 and one at 60 gets 1.
        glUniform4f(uFog, f.x, f.y, f.z, -(Vector3::Dot(forward, eye) + atmosphere->fogStart) / span);
        const Color c = atmosphere->horizonColor;
        glUniform3f(uFogColor, c.r, c.g, c.b);
    } else {
        // A zero plane gives a share of 0 at each point, so the fog colour can be left as it was.
        glUniform4f(uFog, 0, 0, 0, 0);
    }
    // Sets the state in full instead of counting on what came before: the interface and the
    // blended passes of the last frame leave other settings behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // Nearest first, so the depth test spares the pixels hidden behind them (the ground mostly).
    std::sort(meshItems.begin(), meshItems.end(), [&](const MeshItem& a, const MeshItem& b) {
        // Compares the depth of the objects' origins along the view, not their nearest points.
        // That is enough here, as the order affects speed and the depth test settles the picture.
        return Vector3::Dot(a.world.TransformPoint({}) - eye, forward) <
               Vector3::Dot(b.world.TransformPoint({}) - eye, forward);
    });
    for (const MeshItem& item : meshItems) DrawMesh(*item.renderer, item.world);
    // The last mesh may have been a mirrored one and left the front face at counter-clockwise.
    glFrontFace(GL_CW);
}

// After the opaque meshes, at the far plane: the depth test leaves it only the pixels they left.
void GlesRenderer::DrawSky(const Camera& cam) {
    if (!atmosphere) return;
    // Where level directions vanish: the forward direction laid flat, projected as a direction.
    const Vector3 forward = cam.GetTransform().Rotation() * Vector3::Forward();
    // Dropping the height leaves nothing when the camera looks straight up or down, so the
    // direction is normalised only above a small length. Otherwise the value chosen below stands:
    // up fills the view with sky, down draws none.
    Vector3 level{forward.x, 0, forward.z};
    float horizon = forward.y > 0 ? -1.0f : 1.0f; // looking straight up or down
    if (level.Magnitude() > 1e-4f) {
        level = level.Normalized();
        const float y =
            viewProjection(1, 0) * level.x + viewProjection(1, 1) * level.y + viewProjection(1, 2) * level.z;
        const float w =
            viewProjection(3, 0) * level.x + viewProjection(3, 1) * level.y + viewProjection(3, 2) * level.z;
        // A level camera projects this direction to y = 0, so the sky takes the upper half;
        // tilting up moves the horizon down. For an orthographic camera w is 0, and the division
        // is avoided by taking the bottom edge.
        horizon = std::fabs(w) > 1e-6f ? y / w : -1.0f; // an orthographic view has its horizon at infinity
    }
    // The horizon lies at or above the top edge, so no sky is in view and the haze of the clear is
    // left. One below the bottom edge is pulled up to -1 on the next line.
    if (horizon >= 1) return;
    horizon = std::max(horizon, -1.0f);
    PrepareSky();
    sky.Use();
    const Color h = atmosphere->horizonColor, z = atmosphere->zenithColor;
    glUniform1f(uSkyHorizon, horizon);
    glUniform3f(uSkyHorizonColor, h.r, h.g, h.b);
    glUniform3f(uSkyZenithColor, z.r, z.g, z.b);
    glEnable(GL_DEPTH_TEST);
    // The quad lies at the same depth as a cleared pixel, so a strict less-than test would reject
    // it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray(0);
}

// Laid over the surfaces under them: blended, tested against depth but not writing it, pulled a
// little towards the camera so a disc on a floor does not flicker with it.
void GlesRenderer::DrawSoftDiscs() {
    if (softItems.empty()) return;
    PrepareSoft();
    soft.Use();
    glUniformMatrix4fv(uSoftViewProjection, 1, GL_FALSE, viewProjection.Data());
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour is mixed by alpha, but the alpha channel is summed so that an opaque target stays
    // opaque: 0.5 over 1 gives 0.5 + 1·0.5 = 1. With the colour's factors it would drop to 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values move the fragments nearer for the depth test alone; their place on screen
    // does not change.
    glPolygonOffset(-1, -4);
    const MeshLibrary::Mesh& mesh = meshes->Get(MeshKind::SoftDisc);
    glBindVertexArray(mesh.vao);
    for (const MeshItem& item : softItems) {
        const Color color = item.renderer->EffectiveColor(0, "_BaseColor");
        if (color.a <= InvisibleAlpha) continue;
        glUniformMatrix4fv(uSoftModel, 1, GL_FALSE, item.world.Data());
        glUniform4f(uSoftColor, color.r, color.g, color.b, color.a);
        glDrawElements(GL_TRIANGLES, mesh.subMeshes[0].count, GL_UNSIGNED_SHORT, nullptr);
        ++counts.meshes;
    }
    glBindVertexArray(0);
    // Left on, the offset would also pull the meshes and text drawn afterwards forward.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws in the order of collection, without sorting. Depth is tested but not written, so opaque
// meshes still hide these, while they do not cut holes into one another.
void GlesRenderer::DrawTransparentMeshes() {
    if (transparentItems.empty()) return;
    PrepareLit();
    // Uniforms stay with their program, so the view, light and fog that DrawMeshes set earlier in
    // the frame still hold.
    lit.Use();
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const MeshItem& item : transparentItems) DrawMesh(*item.renderer, item.world);
    glFrontFace(GL_CW);
}

void GlesRenderer::DrawWorldLabels() {
    if (labelItems.empty()) return;
    painter->BeginWorld(viewProjection);
    for (const LabelItem& item : labelItems) {
        const TextMesh& label = *item.label;
        Color color = label.GetColor();
        if (label.Text().empty() || color.a <= 0.002f) continue;
        // Rasterise at about the size the label covers on screen.
        float height = label.FontSize() * WorldTextUnitsPerFontSize;
        Vector3 centre = item.world.TransformPoint({0, 0, 0});
        Vector3 top = item.world.TransformPoint({0, height, 0});
        Vector3 a = viewProjection.TransformPoint(centre), b = viewProjection.TransformPoint(top);
        // The fourth clip coordinate, which is the depth in a perspective view. At 0 or below the
        // point is beside or behind the eye, where dividing by it would give a mirrored or endless
        // size, so such labels are skipped.
        auto clipW = [&](Vector3 p) {
            return viewProjection(3, 0) * p.x + viewProjection(3, 1) * p.y + viewProjection(3, 2) * p.z +
                   viewProjection(3, 3);
        };
        float wa = clipW(centre), wb = clipW(top);
        if (wa <= 0 || wb <= 0) continue;
        // Clip space spans 2 units over the height of the screen, hence the half: a label 0.1
        // units high on a target of 1000 pixels covers 50.
        float pixels = std::fabs(b.y / wb - a.y / wa) * 0.5f * static_cast<float>(screenHeight);
        int raster = UiPainter::RasterSize(pixels);
        if (raster <= 0) continue;

        const TextEffects* effects = &label.Effects();
        const TextLayers layers = UiPainter::LayersFor(effects, raster);
        const std::vector<TextRun>& runs = label.Runs();
        // A first pass over the runs adds up the width, so that the second can start half of it to
        // the left of the origin. Runs that are not text take no room in either pass.
        float total = 0;
        for (const TextRun& run : runs)
            if (run.kind == TextRun::Kind::Text)
                if (const TextCache::Texture* tex = text->Get(run.text, label.Font(), raster, 0, layers))
                    total += tex->TextWidth();
        // With a height of 2 and textures rasterised at 40, one raster pixel is 0.05 local units.
        // Turned into the world directions across and up, it carries the label's rotation and
        // scale into the quads.
        float unit = height / static_cast<float>(raster); // local units per raster pixel
        const Vector3 across = item.world.TransformDirection({unit, 0, 0});
        const Vector3 up = item.world.TransformDirection({0, unit, 0});
        float x = -total * 0.5f;
        for (const TextRun& run : runs) {
            if (run.kind != TextRun::Kind::Text) continue;
            const TextCache::Texture* tex = text->Get(run.text, label.Font(), raster, 0, layers);
            if (!tex) continue;
            const float h = tex->TextHeight() * unit;
            painter->TextTexture(*tex, {item.world.TransformPoint({x * unit, -h * 0.5f, 0}), across, up}, color,
                                 effects);
            x += tex->TextWidth();
        }
        ++counts.labels3d;
    }
    painter->Flush();
}

// No particle is stored between frames. Particle i leaves at i / rate, and its place, size and
// fade follow from its age and from Noise, so the same playback time gives the same picture.
void GlesRenderer::DrawParticles() {
    particleVertices.clear();
    for (const ParticleItem& item : particleItems) {
        const ParticleSystem& system = *item.system;
        if (!system.IsAlive()) continue;
        const float rate = system.rate, life = system.lifetime;
        // Written this way round, the test also turns away a lifetime that is not a number; the
        // divisions by life below need a positive one.
        if (!(life > 0)) continue;
        float now = system.PlaybackTime();
        Vector3 centre = item.world.TransformPoint({0, 0, 0});
        Vector3 ax = item.world.TransformDirection({1, 0, 0}), ay = item.world.TransformDirection({0, 1, 0}),
                az = item.world.TransformDirection({0, 0, 1});
        float scale = (ax.Magnitude() + ay.Magnitude() + az.Magnitude()) / 3.0f;
        // The name is the seed, so two emitters of the same name show the same pattern.
        const std::uint32_t seed = NameHash(system.GetGameObject().GetName());
        // Starts at the oldest particle that can still be alive: at 5 s with a life of 2 s and a
        // rate of 10 that is number 30. Rounding may let in one that has just expired, which the
        // age test in the loop drops.
        auto first = static_cast<std::int64_t>(std::max(0.0f, std::floor((now - life) * rate)));
        auto last = static_cast<std::int64_t>(std::floor(system.EmissionEnd() * rate));
        for (std::int64_t i = first; rate > 0 && i <= last && particleVertices.size() < MaxParticles; ++i) {
            float age = now - static_cast<float>(i) / rate;
            if (age < 0 || age >= life) continue;
            float u = age / life;
            auto index = static_cast<std::uint32_t>(i);
            float angle = 6.2831853f * Noise(seed, index, 0);
            // The particles start on a ring of radius 0.45 to 0.55 around the emitter's upright
            // axis, widen by a quarter over their life and rise at 0.8 to 2 local units a second
            // from a height between -1 and 1.
            float ring = 0.5f * (0.9f + 0.2f * Noise(seed, index, 1)) * (1 + 0.25f * u);
            float height = Noise(seed, index, 4) * 2 - 1 + (0.4f + 0.6f * Noise(seed, index, 2)) * age * 2;
            Vector3 p = centre + ax * (std::cos(angle) * ring) + az * (std::sin(angle) * ring) + ay * height;
            // Fades in over the first eighth of the life, then out in step with the age. The peak,
            // at u = 0.125, is 0.875·0.8 = 0.7.
            float alpha = std::min(u * 8, 1.0f) * (1 - u) * 0.8f;
            float size = system.size * std::sqrt(scale) * (1.1f - 0.6f * u) * (0.7f + 0.6f * Noise(seed, index, 3));
            particleVertices.push_back({p.x, p.y, p.z, item.tint.r, item.tint.g, item.tint.b, alpha, size});
        }
        if (system.burst > 0 && now < life) {
            // Out and up from the emitter, slowed by the air (speed falls by e every half second),
            // then pulled down; bright at first, gone at the end of their life.
            const float u = now / life;
            // The speed exp(-2t) summed up over time: about 0.43 after one second and never more
            // than 0.5, so a burst particle flies at most half of burstSpeed, times the scale,
            // before gravity is added.
            const float travelled = (1 - std::exp(-2 * now)) / 2;
            const Vector3 alongX = ax.Normalized(), alongY = ay.Normalized(), alongZ = az.Normalized();
            // Down is against the emitter's own upright axis, so a tilted emitter pulls its sparks
            // along the tilt. The axes are normalised, which keeps the emitter's scale out of the
            // fall.
            const Vector3 down = alongY * (-0.5f * system.gravity * now * now);
            // Full until 60 % of the life, where (1 - 0.6)·2.5 is 1, then falling evenly to 0.
            const float alpha = std::min(1.0f, (1 - u) * 2.5f);
            for (int i = 0; i < system.burst && particleVertices.size() < MaxParticles; ++i) {
                // Shifted so that burst particle 0 does not draw the same random numbers as
                // particle 0 of the steady stream.
                auto index = static_cast<std::uint32_t>(i) + 0x8000u;
                float angle = 6.2831853f * Noise(seed, index, 0);
                float rise = 0.15f + 1.25f * Noise(seed, index, 1); // radians above the emitter's plane
                float speed = system.burstSpeed * (0.55f + 0.45f * Noise(seed, index, 2)) * travelled;
                Vector3 direction = alongX * (std::cos(rise) * std::cos(angle)) +
                                    alongZ * (std::cos(rise) * std::sin(angle)) + alongY * std::sin(rise);
                Vector3 p = centre + direction * (speed * scale) + down;
                Color tint = item.tint;
                // Picks a colour by the particle's own noise: 0.6 with four colours gives 2.4, so
                // index 2. The modulo catches a product that rounds up to the size itself.
                if (!system.colors.empty())
                    tint = system.colors[static_cast<std::size_t>(Noise(seed, index, 3) *
                                                                  static_cast<float>(system.colors.size())) %
                                         system.colors.size()];
                float size = system.size * std::sqrt(scale) * (0.7f + 0.6f * Noise(seed, index, 4)) * (1.2f - 0.5f * u);
                particleVertices.push_back({p.x, p.y, p.z, tint.r, tint.g, tint.b, alpha, size});
            }
        }
        // Counts emitters that were gone through, not single particles.
        ++counts.particles;
    }
    if (particleVertices.empty()) return;
    PrepareSparks();
    sparks.Use();
    glUniformMatrix4fv(uSparkViewProjection, 1, GL_FALSE, viewProjection.Data());
    glUniform1f(uPointScale, pointScale);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Plain adding gives the same sum in whatever order the particles come, so they need no
    // sorting from back to front.
    glBlendFunc(GL_ONE, GL_ONE);
    glBindVertexArray(particleVao);
    // A vertex array does not bring back the array-buffer binding itself, so the upload needs it
    // bound here. Giving the buffer new storage each frame spares a wait for the GPU to finish
    // with the old contents.
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVertices.size() * sizeof(ParticleVertex)),
                 particleVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(particleVertices.size()));
    glBindVertexArray(0);
}

void GlesRenderer::DrawCanvas(Canvas& canvas) {
    // Lays the canvas out for the current screen; it has to happen before the walk reads the
    // corners of the rectangles.
    canvas.FitToScreen(screenWidth, screenHeight, insets);
    // Set for the length of this walk, as DrawImage and DrawLabel look sprites up in it, and
    // cleared afterwards so that no canvas is drawn with another one's table.
    spriteLooks = canvas.spriteLooks.get();
    VisitUi(canvas.GetGameObject(), 1.0f);
    spriteLooks = nullptr;
    ++counts.canvases;
}

// Goes through the canvases in drawing order and lets a later find replace an earlier one, so the
// topmost cover is returned. Without one both arguments stay as the caller set them.
void GlesRenderer::FindCover(std::size_t& canvasIndex, const Image*& cover) {
    for (std::size_t i = 0; i < canvasItems.size(); ++i) {
        Canvas& canvas = *canvasItems[i].canvas;
        canvas.FitToScreen(screenWidth, screenHeight, insets);
        spriteLooks = canvas.spriteLooks.get();
        const Image* found = nullptr;
        FindCoverIn(canvas.GetGameObject(), found);
        spriteLooks = nullptr;
        if (found) {
            canvasIndex = i;
            cover = found;
        }
    }
}

// The last image in drawing order under `object` that hides every pixel of the viewport.
void GlesRenderer::FindCoverIn(GameObject& object, const Image*& cover) {
    if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
    // A group below full alpha makes its whole subtree see-through, so nothing in it can be a
    // cover.
    for (auto& component : object.Components())
        if (auto* group = dynamic_cast<const CanvasGroup*>(component.get()); group && group->alpha < 1) return;
    // Own components first, then the children, as in VisitUi. The two orders have to agree,
    // because VisitUi leaves out what it meets before the cover.
    for (auto& component : object.Components())
        if (auto* image = dynamic_cast<const Image*>(component.get()); image && CoversViewport(*image)) cover = image;
    for (auto& child : object.Children()) FindCoverIn(*child, cover);
}

bool GlesRenderer::CoversViewport(const Image& image) const {
    const RectTransform* rect = image.GetRectTransform();
    // Each test here rules out an image that lets something show through: partly transparent, in a
    // wipe, not completely filled, or with a shape that leaves its corners open. An image without
    // a sprite is a plain rectangle and passes.
    if (!rect || image.GetColor().a < 1 || image.Wipe()) return false;
    if (image.GetType() == Image::Type::Filled && image.FillAmount() < 1) return false;
    if (image.GetSprite() && LookIn(spriteLooks, image.GetSprite()->name).shape != SpriteLook::Shape::Flat)
        return false;
    std::array<Vector3, 4> c;
    rect->GetWorldCorners(c);
    constexpr float Slack = 0.01f;
    // Corners 0 and 1 must share one side and 2 and 3 the other, with 0 and 3 level and 1 and 2
    // level. A rotated rectangle fails, even if its outermost points reach past the screen.
    bool upright = std::fabs(c[0].x - c[1].x) < Slack && std::fabs(c[2].x - c[3].x) < Slack &&
                   std::fabs(c[0].y - c[3].y) < Slack && std::fabs(c[1].y - c[2].y) < Slack;
    // Every pixel centre inside, so nothing behind shows through at an edge.
    constexpr float Edge = 0.25f;
    // The first pixel centre is at 0.5, so an edge at 0.25 still covers it; on a width of 800 the
    // last centre is 799.5 and the limit 799.75. Taking min and max accepts a flipped rectangle as
    // well.
    return upright && std::min(c[0].x, c[2].x) <= Edge && std::min(c[0].y, c[2].y) <= Edge &&
           std::max(c[0].x, c[2].x) >= static_cast<float>(screenWidth) - Edge &&
           std::max(c[0].y, c[2].y) >= static_cast<float>(screenHeight) - Edge;
}

void GlesRenderer::VisitUi(GameObject& object, float groupAlpha) {
    if (!object.ActiveSelf() || object.IsPendingDestroy()) return;
    const RollingNumber* roll = nullptr;
    // A pass of its own before drawing, so the group's alpha and the rolling number count for the
    // components of this object in whatever order they are listed. The alpha multiplies down the
    // tree: 0.5 inside 0.5 gives 0.25.
    for (auto& component : object.Components()) {
        if (auto* group = ComponentCast<CanvasGroup>(component.get())) groupAlpha *= group->alpha;
        else if (auto* r = ComponentCast<RollingNumber>(component.get())) roll = r;
    }
    if (groupAlpha <= InvisibleAlpha) return;
    for (auto& component : object.Components()) {
        // Active in the first frame alone, when Render has found a cover. Components are passed
        // over until the walk meets the cover itself; what comes after it, here and in later
        // canvases, is drawn.
        if (skipUntil) {
            if (component.get() == skipUntil) skipUntil = nullptr; // drawn by the clear
            continue;
        }
        // A TextMesh passes as a TextLabel too, but it is world text, so this pass leaves it out.
        if (auto* image = ComponentCast<Image>(component.get())) DrawImage(*image, groupAlpha);
        else if (auto* label = ComponentCast<TextLabel>(component.get()))
            if (!ComponentCast<TextMesh>(component.get())) DrawLabel(*label, groupAlpha, roll);
    }
    // After the object's own components, so children lie on top of their parent and later siblings
    // on top of earlier ones.
    for (auto& child : object.Children()) VisitUi(*child, groupAlpha);
}

void GlesRenderer::DrawImage(const Image& image, float groupAlpha) {
    const RectTransform* rect = image.GetRectTransform();
    Color color = image.GetColor();
    color.a *= groupAlpha;
    if (!rect || color.a <= InvisibleAlpha) return;
    std::array<Vector3, 4> c;
    rect->GetWorldCorners(c);
    // Measured between corners, so the size in pixels is right for a rotated image as well. One
    // under half a pixel either way is not drawn.
    Vector2 size{(c[3] - c[0]).Magnitude(), (c[1] - c[0]).Magnitude()};
    if (size.x < 0.5f || size.y < 0.5f) return;

    UiPainter::Style style;
    style.color = color;
    if (const std::optional<ScreenWipe>& wipe = image.Wipe()) {
        const Material* material = image.GetMaterial();
        style.mode = UiPainter::Mode::Wipe;
        // The wipe's progress is read from the material property it names. Without a material it
        // is 0, and at 0 or less there is nothing to draw.
        style.progress = material ? wipe->Progress(material->GetFloat(wipe->property)) : 0.0f;
        if (style.progress <= 0) return;
        style.color2 = Color{color.r * 0.72f, color.g * 0.72f, color.b * 0.8f, color.a};
        painter->Quad(c, style);
        ++counts.images;
        return;
    }

    // For images without a sprite. One whose sprite is not listed gets the table's answer from
    // LookIn instead.
    static const SpriteLook flat{SpriteLook::Shape::Flat, {}, 0};
    const SpriteLook& look = image.GetSprite() ? LookIn(spriteLooks, image.GetSprite()->name) : flat;
    float u1 = 1;
    if (image.GetType() == Image::Type::Filled) {
        float fill = image.FillAmount();
        if (fill <= 0) return;
        // Pulls the two far corners in: a fill of 0.25 on 200 pixels leaves 50. u1 is cut by the
        // same share while size stays the full one, so the shape is cut off and not squeezed.
        c[3] = c[0] + (c[3] - c[0]) * fill;
        c[2] = c[1] + (c[2] - c[1]) * fill;
        u1 = fill;
    }
    switch (look.shape) {
    case SpriteLook::Shape::Glyph: {
        Vector3 centre = (c[0] + c[2]) * 0.5f;
        painter->TextAt(look.glyph, centre.x, centre.y, std::min(size.x, size.y) * 0.8f, color);
        break;
    }
    case SpriteLook::Shape::Ellipse: style.mode = UiPainter::Mode::Ellipse; break;
    case SpriteLook::Shape::RoundedRect: {
        style.mode = UiPainter::Mode::RoundedRect;
        // A share of the shorter side: 0.25 on an image of 200 by 40 pixels gives a radius of 10.
        style.radius = std::min(size.x, size.y) * look.radiusFraction;
        const Rect local = rect->GetRect();
        const float unit = local.width > 0 ? size.x / local.width : 1.0f; // pixels per unit of the image
        if (look.shadowColor.a > 0) {
            // The same shape, offset and grown by half its blur, which then fades out across it.
            UiPainter::Style shadow = style;
            // Multiplied by the image's alpha, which already holds the group's, so the shadow
            // fades out along with its image.
            shadow.color = look.shadowColor.WithAlpha(look.shadowColor.a * color.a);
            shadow.softness = look.shadowBlur * unit;
            shadow.radius += shadow.softness * 0.5f;
            // A blur of 8 units at 2 pixels per unit gives a softness of 16: the quad grows by 8
            // pixels on each side and the radius by 8. It is handed over before the image's own
            // quad, so it lies underneath.
            const float grow = shadow.softness * 0.5f;
            const Vector3 shift{look.shadowOffset.x * unit, look.shadowOffset.y * unit, 0};
            const Vector3 dx = (c[3] - c[0]).Normalized() * grow, dy = (c[1] - c[0]).Normalized() * grow;
            painter->Quad(
                {c[0] + shift - dx - dy, c[1] + shift - dx + dy, c[2] + shift + dx + dy, c[3] + shift + dx - dy},
                shadow, 0, 0, 1, 1, {size.x + 2 * grow, size.y + 2 * grow});
        }
        if (look.sheen > 0) {
            style.shaded = true;
            // Two shades of the image's colour: a sheen of 0.1 moves one a tenth towards white and
            // the other a tenth towards black. WithAlpha keeps the lerp from changing the
            // transparency.
            style.color = Color::Lerp(color, Color::White(), look.sheen).WithAlpha(color.a);
            style.color2 = Color::Lerp(color, Color::Black(), look.sheen).WithAlpha(color.a);
        }
        break;
    }
    case SpriteLook::Shape::Flat: style.mode = UiPainter::Mode::Flat; break;
    }
    if (look.shape != SpriteLook::Shape::Glyph) painter->Quad(c, style, 0, 0, u1, 1, size);
    ++counts.images;
}

void GlesRenderer::DrawLabel(const TextLabel& label, float groupAlpha, const RollingNumber* roll) {
    const RectTransform* rect = label.GetRectTransform();
    Color color = label.GetColor();
    color.a *= groupAlpha;
    if (!rect || color.a <= InvisibleAlpha || label.Text().empty()) return;
    std::array<Vector3, 4> c;
    rect->GetWorldCorners(c);
    Rect local = rect->GetRect();
    float widthPx = (c[3] - c[0]).Magnitude();
    // Pixels per canvas unit: a rectangle 100 units wide that covers 250 pixels gives 2.5, so a
    // font size of 20 is drawn at 50 pixels.
    float scale = local.width > 0 ? widthPx / local.width : 1.0f;
    float pixelSize = label.FontSize() * scale;
    Vector3 centre = (c[0] + c[2]) * 0.5f;
    const TextEffects& effects = label.Effects();
    const std::vector<TextRun>& runs = label.Runs();
    const int raster = UiPainter::RasterSize(pixelSize);
    if (runs.empty() || raster <= 0) return;

    // A rolling number draws the digits at the end of its last run as wheels, the label popping a
    // little meanwhile; textures stay at the label's own size and are only drawn larger.
    std::size_t digitsAt = 0, wheelDigits = 0;
    float pop = 1;
    if (roll && roll->Rolling() && runs.back().kind == TextRun::Kind::Text) {
        std::uint64_t target = 0;
        if (RollingNumber::TrailingNumber(runs.back().text, digitsAt, target)) {
            // Room for the larger of the target and the number now shown. Counting down from 120
            // to 5 thus keeps three wheels until the shown value, rounded up, falls below 100.
            const auto widest = std::max(target, static_cast<std::uint64_t>(std::ceil(std::max(0.0, roll->Shown()))));
            wheelDigits = 1;
            for (std::uint64_t v = widest; v >= 10; v /= 10) ++wheelDigits;
            // Half a sine wave over the roll: no growth at the start and the end, the most in the
            // middle. With a pop of 0.1 the label is then 1.1 times its size.
            const float bump = std::sin(3.14159265f * roll->Progress());
            pop = 1 + roll->pop * bump;
        }
    }

    // Textures exist at whole raster sizes, and k stretches them to the wanted one: 30 pixels from
    // a raster of 32 is 0.9375, times the pop.
    const float k = pixelSize / static_cast<float>(raster) * pop;
    const TextLayers layers = UiPainter::LayersFor(&effects, raster);
    const int iconRaster = UiPainter::RasterSize(pixelSize * 0.9f);
    const TextLayers iconLayers = UiPainter::LayersFor(&effects, iconRaster);
    auto texture = [&](std::string_view s) { return text->Get(s, label.Font(), raster, 0, layers); };
    auto widthOf = [&](std::string_view s) {
        const TextCache::Texture* t = texture(s);
        return t ? t->TextWidth() * k : 0.0f;
    };
    // The wheels' slots are a zero's.
    const TextCache::Texture* zero = wheelDigits ? texture("0") : nullptr;
    // One width for every digit, so the number does not shift sideways while the wheels turn.
    const float digitWidth = zero ? zero->TextWidth() * k : 0;
    // The text of a run, without the trailing digits in the last one while wheels draw them:
    // "Score: 120" has digitsAt 7 and leaves "Score: ".
    auto textOf = [&](std::size_t i) {
        std::string_view s = runs[i].text;
        return i + 1 == runs.size() && wheelDigits ? s.substr(0, digitsAt) : s;
    };

    // Measure, then draw left to right around the rectangle's centre.
    float total = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
        total += runs[i].kind == TextRun::Kind::Text ? widthOf(textOf(i)) : pixelSize * 1.1f * pop;
    total += digitWidth * static_cast<float>(wheelDigits);
    // A single text run more than 2 % wider than its rectangle goes to TextAt together with that
    // width, provided the rectangle is wider than two font sizes. Labels with icons, several runs
    // or wheels stay on one line below.
    if (runs.size() == 1 && !wheelDigits && runs[0].kind == TextRun::Kind::Text && total > widthPx * 1.02f &&
        widthPx > pixelSize * 2) {
        painter->TextAt(runs[0].text, centre.x, centre.y, pixelSize, color, label.Font(), widthPx, &effects);
        ++counts.labels;
        return;
    }
    const SpriteAsset* sprites = label.GetSpriteAsset().get();
    float x = centre.x - total * 0.5f;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (run.kind == TextRun::Kind::Text) {
            if (const TextCache::Texture* t = texture(textOf(i))) {
                const float h = t->TextHeight() * k;
                // The corner is rounded to whole pixels to keep the glyphs sharp. x itself keeps
                // its fraction, so the rounding does not add up from run to run.
                painter->TextTexture(*t,
                                     {Vector3{std::round(x), std::round(centre.y - h * 0.5f), 0}, {k, 0, 0}, {0, k, 0}},
                                     color, &effects);
                x += t->TextWidth() * k;
            }
            continue;
        }
        // The same 1.1 as in the measuring loop; if one changes the other must too, or the label
        // is no longer centred. The icon is drawn smaller than this box and centred in it.
        float box = pixelSize * 1.1f * pop;
        const Sprite* sprite = nullptr;
        // An index outside the asset, or a label without one, leaves the sprite null. The default
        // look is drawn then, and the icon still takes its room.
        if (sprites && run.spriteIndex >= 0 && static_cast<std::size_t>(run.spriteIndex) < sprites->sprites.size())
            sprite = sprites->sprites[static_cast<std::size_t>(run.spriteIndex)].get();
        const SpriteLook& look = sprite ? LookIn(spriteLooks, sprite->name) : SpriteLookTable::Default();
        float cx = x + box * 0.5f;
        if (look.shape == SpriteLook::Shape::Glyph) {
            if (const TextCache::Texture* t = text->Get(look.glyph, "Default", iconRaster, 0, iconLayers)) {
                const float ik = pixelSize * 0.9f / static_cast<float>(iconRaster) * pop;
                const float w = t->TextWidth() * ik, h = t->TextHeight() * ik;
                painter->TextTexture(
                    *t,
                    {Vector3{std::round(cx - w * 0.5f), std::round(centre.y - h * 0.5f), 0}, {ik, 0, 0}, {0, ik, 0}},
                    color, &effects);
            }
        } else {
            float s = pixelSize * 0.8f * pop;
            if (look.shape == SpriteLook::Shape::Ellipse)
                painter->Ellipse(cx - s * 0.5f, centre.y - s * 0.5f, s, s, color);
            else painter->Rect(cx - s * 0.5f, centre.y - s * 0.5f, s, s, color, s * look.radiusFraction);
        }
        x += box;
    }
    // After the loop x stands at the end of the text before the digits, which is where the highest
    // wheel belongs.
    if (zero) {
        const float bottom = std::round(centre.y - zero->TextHeight() * k * 0.5f);
        DrawWheels(*roll, wheelDigits, *zero, x, bottom, k, raster, layers, color, effects, label.Font());
    }
    ++counts.labels;
}

void GlesRenderer::DrawWheels(const RollingNumber& roll, std::size_t digits, const TextCache::Texture& zero, float left,
                              float bottom, float k, int raster, const TextLayers& layers, Color color,
                              const TextEffects& effects, const std::string& font) {
    static constexpr std::string_view Digits = "0123456789";
    const float advance = zero.TextWidth();
    const auto pad = static_cast<float>(zero.padding);
    // Each wheel shows one digit through a slot around a digit's ink and its outline; the next
    // digit follows one slot below, so one leaves as the other comes in, fading as it goes.
    const auto inkLow = static_cast<float>(zero.inkLow), inkHigh = static_cast<float>(zero.inkHigh);
    // With ink from 10 to 50 and a padding of 4 the margin is 8.8, so the slot runs from 1.2 to
    // 58.8 and the pitch is 57.6.
    const float margin = (inkHigh - inkLow) * 0.12f + pad;
    const float slotLow = inkLow - margin, slotHigh = inkHigh + margin, pitch = slotHigh - slotLow;
    const double shown = std::max(0.0, roll.Shown());
    double unit = 1;
    // Value of the highest wheel: three digits give 100. The loop below divides it by 10 after
    // each wheel.
    for (std::size_t p = 1; p < digits; ++p) unit *= 10;
    float x = left;
    // From the highest wheel down; a wheel turns on from 9 only in the last step of the one below.
    for (std::size_t p = digits; p-- > 0; unit /= 10) {
        const double turns = std::floor(shown / unit);
        const double rest = shown - turns * unit;
        // For 129.4 the ones wheel shows 9 and has turned 0.4. The tens wheel has a rest of 9.4,
        // and 9.4 - 9 turns it by the same 0.4 from 2 to 3; the hundreds wheel, with a rest of
        // 29.4, stands still.
        const float turning = static_cast<float>(p == 0 ? rest : std::max(0.0, rest - (unit - 1)));
        // The remainder is taken while still a double, so only a digit from 0 to 9 is ever
        // converted to int, however large the number.
        const int current = static_cast<int>(std::fmod(turns, 10.0));
        const UiPainter::TextFrame frame{Vector3{std::round(x), bottom, 0}, {k, 0, 0}, {0, k, 0}};
        // A leading zero stays blank; the digit turning in from below still shows.
        if (p == 0 || turns > 0)
            if (const TextCache::Texture* t =
                    text->Get(Digits.substr(static_cast<std::size_t>(current), 1), font, raster, 0, layers))
                painter->TextTexture(*t, frame, color.WithAlpha(color.a * std::min(1.0f, 2 * (1 - turning))), &effects,
                                     turning * pitch, slotLow, slotHigh);
        // The next digit, with 0 after 9, sits exactly one pitch from the leaving one: at a
        // quarter turn they are shifted by 0.25 and -0.75 pitches. It reaches full strength at
        // half a turn, just when the other begins to fade.
        if (turning > 0)
            if (const TextCache::Texture* t =
                    text->Get(Digits.substr(static_cast<std::size_t>((current + 1) % 10), 1), font, raster, 0, layers))
                painter->TextTexture(*t, frame, color.WithAlpha(color.a * std::min(1.0f, 2 * turning)), &effects,
                                     (turning - 1) * pitch, slotLow, slotHigh);
        // Blank leading wheels take their width too, so the digits below them stay in place.
        x += advance * k;
    }
}

void GlesRenderer::ReadViewport(PngImage& out) {
    const PixelRect& v = surface.View().Viewport();
    out.width = v.width;
    out.height = v.height;
    out.channels = 3;
    // Read as RGBA, the format and type that OpenGL ES guarantees for such a buffer, and packed
    // down to three channels below.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(v.x, v.y, v.width, v.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    out.pixels.resize(static_cast<std::size_t>(v.width) * static_cast<std::size_t>(v.height) * 3);
    for (int y = 0; y < v.height; ++y) {
        // GL rows run bottom-up; PNG rows top-down.
        const std::uint8_t* src =
            &rgba[static_cast<std::size_t>(v.height - 1 - y) * static_cast<std::size_t>(v.width) * 4];
        std::uint8_t* dst = &out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(v.width) * 3];
        for (int x = 0; x < v.width; ++x) {
            dst[x * 3] = src[x * 4];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
}

void GlesRenderer::BindSceneTarget(int width, int height) {
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    // With the size unchanged, binding is enough. Otherwise both renderbuffers get new storage;
    // the target is only copied from, so it needs no texture.
    if (width == sceneTargetWidth && height == sceneTargetHeight) return;
    sceneTargetWidth = width;
    sceneTargetHeight = height;
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("The scene's off-screen target is incomplete");
}

// The order matters: opaque meshes fill the depth buffer, the sky takes what they leave, and the
// blended passes need both behind them. DrawMeshes also prepares the view for the others. Expects
// a camera.
void GlesRenderer::DrawScene() {
    DrawMeshes(*camera);
    DrawSky(*camera);
    DrawSoftDiscs();
    DrawTransparentMeshes();
    DrawParticles();
    DrawWorldLabels();
}

void GlesRenderer::Render(Runtime& runtime) {
    counts = {};
    // While the context is lost nothing is drawn and the game goes on; once it is back every GPU
    // resource is made again as at start, and the next frame shows the game as it is then.
    if (surface.ContextLost()) {
        // Done once, in the first frame that finds the context lost; after that meshes is null.
        if (meshes) ReleaseGpuResources();
        lastPresent.reset(); // the time without a context is no frame time for the render scale
        Debug::Prune(runtime.GetClock().realTimeSinceStartup);
        return;
    }
    if (!meshes) CreateGpuResources();
    const ScreenView& view = surface.View();
    const PixelRect& v = view.Viewport();
    // The size of the viewport, not of the whole drawable; the interface is laid out in it.
    screenWidth = v.width;
    screenHeight = v.height;
    insets = Application::ReservedInsets();

    glViewport(v.x, v.y, v.width, v.height);
    // A clear ignores the viewport but obeys the scissor box, which keeps it off the area outside.
    glEnable(GL_SCISSOR_TEST);
    glScissor(v.x, v.y, v.width, v.height);
    // Comes before the clear, since the clear colour depends on the atmosphere found.
    Collect(runtime);
    // Below the horizon whatever no mesh covers is the haze; without an atmosphere the whole sky is
    // the clear colour (a clear costs next to nothing, a full-screen quad does).
    const Color clear = atmosphere ? atmosphere->horizonColor : SkyColor;
    glClearColor(clear.r, clear.g, clear.b, 1);
    // A clear also obeys the depth mask, and the blended passes of the last frame left it off;
    // without this the old depths would remain.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The first frame draws only what lies in front of an opaque cover over the whole viewport (the
    // splash): what it hides would cost shader compiles and text rasterisation before the window
    // shows anything. From the second frame on everything is drawn, behind the cover still up.
    std::size_t firstCanvas = 0;
    skipUntil = nullptr;
    // Without a cover skipUntil stays null and firstCanvas 0, so the first frame is drawn like the
    // others.
    if (framesPresented == 0) FindCover(firstCanvas, skipUntil);
    if (skipUntil) {
        // The cover is one colour over the viewport: a clear draws it without a program of its own.
        const Color cover = skipUntil->GetColor();
        glClearColor(cover.r, cover.g, cover.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const auto now = std::chrono::steady_clock::now();
    // The scale is fed with the time since the last frame and the shorter side of the viewport.
    // With no earlier frame to measure from, the current scale is used as it is.
    const float scale = lastPresent ? renderScale.Update(std::chrono::duration<double>(now - *lastPresent).count(),
                                                         std::min(v.width, v.height))
                                    : renderScale.Current();
    lastPresent = now;
    // A viewport 1280 wide at a scale of 0.75 gives 960; a tiny one still keeps a single pixel.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(v.width) * scale)));
    const int sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(v.height) * scale)));
    lastRenderScale = 1;
    if (camera && !skipUntil && (sceneWidth < v.width || sceneHeight < v.height)) {
        // Drawn smaller off screen, then stretched over the viewport; the interface goes on top.
        lastRenderScale = scale;
        BindSceneTarget(sceneWidth, sceneHeight);
        // The scissor box is in window coordinates and would cut into both the off-screen clear
        // and the copy back. It is switched on again after the copy.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, sceneWidth, sceneHeight);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // in the clear colour set above
        // The 3D passes take aspect, point size and label raster from these fields, so they hold
        // the small target's size during DrawScene and go back before the interface is laid out.
        screenWidth = sceneWidth;
        screenHeight = sceneHeight;
        DrawScene();
        screenWidth = v.width;
        screenHeight = v.height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Copies colour alone, stretched from the small target to the viewport's place in the
        // window. Linear filtering is allowed for colour but not for depth, and the interface
        // needs no depth from the scene.
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, v.x, v.y, v.x + v.width, v.y + v.height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(v.x, v.y, v.width, v.height);
        glEnable(GL_SCISSOR_TEST);
        glScissor(v.x, v.y, v.width, v.height);
    } else if (camera && !skipUntil) {
        DrawScene();
    }
    painter->BeginScreen(screenWidth, screenHeight);
    for (std::size_t i = firstCanvas; i < canvasItems.size(); ++i) DrawCanvas(*canvasItems[i].canvas);
    for (IOverlay* overlay : overlays) {
        painter->BeginScreen(screenWidth, screenHeight);
        overlay->Draw(*painter);
    }
    painter->Flush();
    glDisable(GL_SCISSOR_TEST);

    if (capture) {
        // Read after the flush, so the interface is in the picture, and before the present, after
        // which the back buffer's contents are no longer certain. Clearing the pointer makes a
        // request count for one frame.
        ReadViewport(*capture);
        capture = nullptr;
    }
    // Waits for the GPU, so that firstPresent is not taken while the first frame is still being
    // drawn.
    if (framesPresented == 0) glFinish();
    surface.Present();
    if (framesPresented == 0) firstPresent = std::chrono::steady_clock::now();
    // Frames passed over during a lost context do not get here, so the cover is looked for in the
    // first frame that is really shown.
    ++framesPresented;
    text->EndFrame();
    Debug::Prune(runtime.GetClock().realTimeSinceStartup);
}

} // namespace Engine
