#pragma once

// OpenGL ES 3.0 renderer on an SDL window: the renderer half of the backend contract.
// Implemented: the main camera (perspective or orthographic) over a sky-coloured clear; box, cylinder,
// sphere and plane meshes with one key light, ambient, highlight and rim, colour from "_BaseColor"
// (per-material and per-renderer property blocks first) and "_EmissionColor" where a material has
// it; the avatar posed from its animator (idle, "Hooray", frozen at speed 0); world-space text
// labels; particle systems as glowing sparks; root canvases in sorting order with images (sprites
// drawn from their names, fill amount, alpha), text labels with inline sprites, and the
// transition material's "Shift" 0 → 3 as a diamond wipe that covers fully at 3; overlays; vsync
// on or off; PNG screenshots of the viewport. Text textures are cached by content and nothing is
// allocated per frame once every text and object has been seen.
// Missing: sprite pixels (sprites carry none), textures and custom shaders on meshes, shadows,
// debug lines (pruned, not drawn), multiple cameras, masks and clipping, text alignment options.

#include "engine/backend/sdl/AvatarPose.h"
#include "engine/backend/sdl/Matrix4.h"
#include "engine/backend/sdl/MeshLibrary.h"
#include "engine/backend/sdl/PngImage.h"
#include "engine/backend/sdl/TextCache.h"
#include "engine/backend/sdl/UiPainter.h"
#include "engine/core/Platform.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

typedef void* SDL_GLContext;

namespace Engine {

class Camera;
class Canvas;
class GameObject;
class Image;
class MeshRenderer;
class ParticleSystem;
class SdlPlatform;
class TextLabel;
class TextMesh;

class SdlRenderer : public IRenderer {
public:
    struct Options {
        bool vsync = true;
        std::filesystem::path fontFolder = BREV_FONT_DIR;
    };

    // Creates the GL context on the platform's window; throws std::runtime_error when it cannot.
    SdlRenderer(SdlPlatform& platform, Options options);
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;
    ~SdlRenderer() override;

    void Render(Runtime& runtime) override;

    // Drawn over the interface in the order added; the overlay must outlive the renderer or be removed.
    void AddOverlay(IOverlay& overlay);
    void RemoveOverlay(IOverlay& overlay);
    // The next Render also reads the viewport back into `out` (before presenting it).
    void CaptureNextFrame(PngImage& out) { capture = &out; }

    std::uint64_t FramesPresented() const { return framesPresented; }
    // SDL performance-counter ticks at the end of the first present, 0 before it.
    std::uint64_t FirstPresentTicks() const { return firstPresentTicks; }
    const TextCache& Texts() const { return *text; }
    // What the last frame drew, for checks and the status line.
    struct Counts {
        int meshes = 0, labels3d = 0, particles = 0, canvases = 0, images = 0, labels = 0;
    };
    const Counts& LastCounts() const { return counts; }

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

    void Collect(Runtime& runtime);
    void Visit(GameObject& object, const Matrix4& parent, const Color* inheritedTint);
    void DrawMeshes(const Camera& camera); // opaque ones; sets the view for the passes after it
    void DrawTransparentMeshes();
    void DrawMesh(const MeshRenderer& renderer, const Matrix4& world);
    void DrawAvatar(const MeshRenderer& renderer, const Matrix4& world);
    void DrawPart(MeshKind kind, const Matrix4& world, Color color, Color emission);
    void DrawWorldLabels();
    void DrawParticles();
    void DrawCanvas(Canvas& canvas);
    void VisitUi(GameObject& object);
    void DrawImage(const Image& image);
    void DrawLabel(const TextLabel& label);
    void ReadViewport(PngImage& out);

    SdlPlatform& platform;
    Options options;
    SDL_GLContext context = nullptr;
    std::unique_ptr<MeshLibrary> meshes;
    std::unique_ptr<TextCache> text;
    std::unique_ptr<UiPainter> painter;
    GlProgram lit;
    GlProgram sparks;
    GLint uModel = -1, uViewProjection = -1, uNormalMatrix = -1, uColor = -1, uEmission = -1, uLight = -1, uEye = -1;
    GLint uSparkViewProjection = -1, uPointScale = -1;
    GLuint particleVao = 0, particleVbo = 0;

    // Reused every frame.
    std::vector<MeshItem> meshItems;
    std::vector<MeshItem> transparentItems;
    std::vector<LabelItem> labelItems;
    std::vector<ParticleItem> particleItems;
    std::vector<CanvasItem> canvasItems;
    std::vector<ParticleVertex> particleVertices;
    std::vector<IOverlay*> overlays;

    const Camera* camera = nullptr;
    Matrix4 viewProjection;
    Vector3 eye;
    int screenWidth = 0, screenHeight = 0;
    float pointScale = 1;
    Counts counts;
    PngImage* capture = nullptr;
    std::uint64_t framesPresented = 0;
    std::uint64_t firstPresentTicks = 0;
    int sceneIndex = 0;
};

} // namespace Engine
