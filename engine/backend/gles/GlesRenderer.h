#pragma once

// The renderer half of the backend contract, in OpenGL ES 3.0 calls only (WebGL 2 has every one
// of them) and without platform code: the platform supplies the surface (IGlSurface).
// Implemented: the main camera (perspective or orthographic) over a sky-coloured clear, or the sky
// and fog of an Atmosphere beside it; box, rounded box, cylinder, sphere and plane meshes with one
// key light, ambient, highlight and rim, colour from "_BaseColor" (per-material and per-renderer
// property blocks first) and "_EmissionColor" where a material has it; soft discs blended over
// what is under them; posed models (PosedModel) posed from their animator's state; world-space
// text labels; particle systems as glowing sparks; root canvases in sorting order (scaled to their reference
// resolution, their safe area above the reserved bottom inset), canvas groups' alpha, images (sprites drawn
// by the canvas's sprite looks, fill amount, alpha), text labels with inline sprites, and screen
// wipes (ScreenWipe) driven by their material, rounded panels with shading and soft shadows (sprite
// looks), text outlines and shadows (TextEffects), numbers rolling to a new value (RollingNumber);
// overlays; PNG screenshots of the viewport. Text is
// rasterised with stb_truetype from DejaVu, so every platform draws the same glyphs; its textures
// are cached by content and nothing is allocated per frame once every text and object has been seen.
// Missing: sprite pixels (sprites carry none), textures and custom shaders on meshes, cast shadows,
// debug lines (pruned, not drawn), multiple cameras, masks and clipping, text alignment options.

#include "engine/backend/gles/GlSurface.h"
#include "engine/backend/gles/Matrix4.h"
#include "engine/backend/gles/MeshLibrary.h"
#include "engine/backend/gles/PngImage.h"
#include "engine/backend/gles/RenderScale.h"
#include "engine/backend/gles/TextCache.h"
#include "engine/backend/gles/UiPainter.h"
#include "engine/core/Platform.h"
#include "engine/render/PosedModel.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Engine {

class Atmosphere;
class Camera;
class Canvas;
class GameObject;
class Image;
class MeshRenderer;
class ParticleSystem;
class RollingNumber;
class SpriteLookTable;
class TextLabel;
class TextMesh;

class GlesRenderer : public IRenderer {
public:
    struct Options {
        std::filesystem::path fontFolder = BREV_FONT_DIR;
    };

    // Draws on the surface's current context, which must outlive the renderer. Each program is
    // compiled when first drawn with; Render throws std::runtime_error when one does not compile.
    // While the surface's context is lost Render draws nothing; when it is back Render makes every
    // GPU resource again, as the constructor did.
    GlesRenderer(IGlSurface& surface, Options options);
    explicit GlesRenderer(IGlSurface& surface);
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;
    ~GlesRenderer() override;

    void Render(Runtime& runtime) override;

    // Drawn over the interface in the order added; the overlay must outlive the renderer or be removed.
    void AddOverlay(IOverlay& overlay);
    void RemoveOverlay(IOverlay& overlay);
    // The next Render also reads the viewport back into `out` (before presenting it).
    void CaptureNextFrame(PngImage& out) { capture = &out; }

    std::uint64_t FramesPresented() const { return framesPresented; }
    // When the first present returned; the clock's epoch before it.
    std::chrono::steady_clock::time_point FirstPresent() const { return firstPresent; }
    const TextCache& Texts() const { return *text; }
    // What the last frame drew, for checks and the status line.
    struct Counts {
        int meshes = 0, labels3d = 0, particles = 0, canvases = 0, images = 0, labels = 0;
    };
    const Counts& LastCounts() const { return counts; }

    // The 3D pass draws at a share of the viewport's resolution, scaled up under the interface,
    // which keeps full resolution: chosen from the frame time on large viewports (RenderScale),
    // or fixed (1 for scenario runs and screenshots, whose pictures are compared).
    void FixRenderScale(std::optional<float> scale) { renderScale.Fix(scale); }
    // The scale the last frame's 3D pass was drawn at.
    float LastRenderScale() const { return lastRenderScale; }

private:
    struct MeshItem {
        const MeshRenderer* renderer;
        Matrix4 world;
    };
    struct LabelItem {
        const TextMesh* label;
        Matrix4 world;
    };
    struct ParticleItem {
        const ParticleSystem* system;
        Matrix4 world;
        Color tint;
    };
    struct CanvasItem {
        Canvas* canvas;
        int order;
        int sceneIndex;
    };
    struct ParticleVertex {
        float x, y, z;
        float r, g, b, a;
        float size;
    };

    void CreateGpuResources();
    void ReleaseGpuResources();
    void PrepareLit();
    void PrepareSparks();
    void PrepareSoft();
    void PrepareSky();
    void Collect(Runtime& runtime);
    void FindCover(std::size_t& canvasIndex, const Image*& cover);
    void FindCoverIn(GameObject& object, const Image*& cover);
    bool CoversViewport(const Image& image) const;
    void Visit(GameObject& object, const Matrix4& parent, const Color* inheritedTint);
    void DrawMeshes(const Camera& camera); // opaque ones; sets the view for the passes after it
    void DrawSky(const Camera& camera);
    void DrawSoftDiscs();
    void DrawTransparentMeshes();
    void DrawMesh(const MeshRenderer& renderer, const Matrix4& world);
    void DrawPosed(const PosedModel& model, const Matrix4& world);
    void DrawPart(MeshKind kind, const Matrix4& world, Color color, Color emission);
    void DrawWorldLabels();
    void DrawParticles();
    void DrawCanvas(Canvas& canvas);
    void VisitUi(GameObject& object, float groupAlpha);
    void DrawImage(const Image& image, float groupAlpha);
    void DrawLabel(const TextLabel& label, float groupAlpha, const RollingNumber* roll);
    // A rolling number's digits as wheels from `left`; `zero` is a 0 of the label's text at `raster`
    // with `layers`, whose size and ink give the wheels' slots.
    void DrawWheels(const RollingNumber& roll, std::size_t digits, const TextCache::Texture& zero, float left,
                    float bottom, float scale, int raster, const TextLayers& layers, Color color,
                    const TextEffects& effects, const std::string& font);
    void ReadViewport(PngImage& out);
    // Binds the off-screen target of the 3D pass at that size, made or resized as needed.
    void BindSceneTarget(int width, int height);
    void DrawScene();

    IGlSurface& surface;
    Options options;
    std::unique_ptr<MeshLibrary> meshes;
    std::unique_ptr<TextCache> text;
    std::unique_ptr<UiPainter> painter;
    GlProgram lit;
    GlProgram sparks;
    GlProgram soft;
    GlProgram sky;
    GLint uModel = -1, uViewProjection = -1, uNormalMatrix = -1, uColor = -1, uEmission = -1, uLight = -1, uEye = -1;
    GLint uFog = -1, uFogColor = -1;
    GLint uSoftModel = -1, uSoftViewProjection = -1, uSoftColor = -1;
    GLint uSkyHorizon = -1, uSkyHorizonColor = -1, uSkyZenithColor = -1;
    GLint uSparkViewProjection = -1, uPointScale = -1;
    GLuint particleVao = 0, particleVbo = 0;
    GLuint skyVao = 0, skyVbo = 0;
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0; // the 3D pass below full resolution
    int sceneTargetWidth = 0, sceneTargetHeight = 0;
    RenderScale renderScale;
    float lastRenderScale = 1;
    std::optional<std::chrono::steady_clock::time_point> lastPresent;

    // Reused every frame.
    std::vector<MeshItem> meshItems;
    std::vector<MeshItem> transparentItems;
    std::vector<MeshItem> softItems;
    std::vector<LabelItem> labelItems;
    std::vector<ParticleItem> particleItems;
    std::vector<CanvasItem> canvasItems;
    std::vector<ParticleVertex> particleVertices;
    std::vector<IOverlay*> overlays;
    std::vector<PartTransform> poseParts;
    std::vector<float> partModels, partNormals, partColors, partEmissions; // a posed model's arrays

    const Camera* camera = nullptr;
    const Atmosphere* atmosphere = nullptr; // beside the camera
    Matrix4 viewProjection;
    Vector3 eye;
    int screenWidth = 0, screenHeight = 0;
    ScreenInsets insets; // reserved along the screen's edges, pixels
    float pointScale = 1;
    Counts counts;
    const SpriteLookTable* spriteLooks = nullptr; // of the canvas being drawn
    PngImage* capture = nullptr;
    const Image* skipUntil = nullptr; // the first frame's cover: what is drawn before it is skipped
    std::uint64_t framesPresented = 0;
    std::chrono::steady_clock::time_point firstPresent;
    int sceneIndex = 0;
};

} // namespace Engine
