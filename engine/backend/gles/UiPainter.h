#pragma once

#include "engine/backend/gles/GlProgram.h"
#include "engine/backend/gles/Matrix4.h"
#include "engine/backend/gles/TextCache.h"
#include "engine/render/Color.h"
#include "engine/ui/TextEffects.h"

#include <array>
#include <vector>
#include <string_view>

namespace Engine {

// Flat shapes, sprites and text as quads: the interface pass, world-space labels and overlays.
// Screen coordinates are pixels of the viewport with the origin at the bottom-left. Quads are
// recorded and drawn together at Flush (or the next Begin) from one upload: rewriting a buffer
// between draws would make a software GL wait for every draw before it.
class UiPainter {
public:
    enum class Mode {
        Flat = 0,
        RoundedRect = 1,
        Ellipse = 2,
        AlphaTexture = 3,
        Wipe = 4,
        Gradient = 5,
        LayeredText = 6
    };

    // What a quad looks like beyond its corners.
    struct Style {
        Mode mode = Mode::Flat;
        Color color = Color::White();
        Color color2 = Color::White(); // wipe, gradient, a shaded rounded rectangle's bottom, an outline
        Color color3 = Color::Clear(); // layered text: the shadow
        float radius = 0;              // rounded rectangle, pixels
        float softness = 0;            // rounded rectangle: pixels its edge fades over (a shadow)
        bool shaded = false;           // rounded rectangle: from color at the top to color2 at the bottom
        float progress = 0;            // wipe: the covered share, 0 … 1
        GLuint texture = 0;            // alpha texture
    };

    explicit UiPainter(TextCache& text);
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;
    ~UiPainter();

    static constexpr std::size_t MaxQuads = 4096; // per pass; more are dropped

    // Starts drawing over a screen of this size (pixels, a screen-space pass).
    void BeginScreen(int width, int height);
    // Starts drawing in the world with this view-projection (depth-tested, labels in 3D).
    void BeginWorld(const Matrix4& viewProjection);
    // Draws what the pass recorded, in order.
    void Flush();
    int Width() const { return width; }
    int Height() const { return height; }
    TextCache& Text() { return text; }

    // Corners bottom-left, top-left, top-right, bottom-right; uv spans (u0, v0) … (u1, v1).
    // `pixelSize` is the quad's size in pixels, for shapes whose edges are measured in pixels.
    void Quad(const std::array<Vector3, 4>& corners, const Style& style, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1, Vector2 pixelSize = {});

    void Rect(float x, float y, float w, float h, Color color, float radius = 0);
    void Ellipse(float x, float y, float w, float h, Color color);
    // Text centred on (centreX, centreY), with its outline and shadow when `effects` has them;
    // returns its size in pixels without them (zero when nothing drew).
    Vector2 TextAt(std::string_view value, float centreX, float centreY, float pixelSize, Color color,
                   std::string_view font = "Default", float wrapWidth = 0, const TextEffects* effects = nullptr);
    // Size of text as TextAt would draw it, without drawing.
    Vector2 MeasureText(std::string_view value, float pixelSize, std::string_view font = "Default",
                        float wrapWidth = 0);
    // Rasterised size: text is rendered at whole pixel sizes in steps, so zooming reuses textures.
    static int RasterSize(float pixelSize);
    // The outline and shadow, in pixels, of a text rasterised at `rasterSize`; none without effects.
    static TextLayers LayersFor(const TextEffects* effects, int rasterSize);

    // Where a text texture goes: the bottom-left corner of its text (inside any outline padding)
    // and one texture pixel's step to the right and up, in the pass's coordinates.
    struct TextFrame {
        Vector3 origin;
        Vector3 across;
        Vector3 up;
    };
    // Draws a text texture from the cache in `color`, its layers in the colours of `effects`, raised
    // `lift` texture pixels and showing only what lies between `clipLow` and `clipHigh` texture
    // pixels above the frame's origin (a counter's digit rolling through its slot).
    void TextTexture(const TextCache::Texture& texture, const TextFrame& frame, Color color, const TextEffects* effects,
                     float lift = 0, float clipLow = -1e9f, float clipHigh = 1e9f);

private:
    struct Command {
        Style style;
        Vector2 pixelSize;
    };

    TextCache& text;
    std::vector<float> vertices; // 4 × (x, y, z, u, v) per recorded quad
    std::vector<Command> commands;
    Matrix4 passTransform;
    bool passDepthTested = false;
    // One program per mode, with its uniform locations.
    struct ModeProgram {
        GlProgram program;
        GLint uTransform = -1, uColor = -1, uColor2 = -1, uColor3 = -1, uSize = -1, uRadius = -1, uSoftness = -1,
              uProgress = -1, uTexture = -1;
    };
    static constexpr std::size_t ModeCount = 7;
    ModeProgram& Program(std::size_t mode);
    std::array<ModeProgram, ModeCount> programs;
    GLuint vao = 0, vbo = 0, ibo = 0;
    int width = 0, height = 0;
};

// Something drawn over the scene after the interface (ad screens of a stand-in SDK, a status line).
class IOverlay {
public:
    virtual ~IOverlay() = default;
    virtual void Draw(UiPainter& painter) = 0;
};

} // namespace Engine
