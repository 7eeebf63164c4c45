/*
 * Records quads for the interface and world labels, then draws them in order from a single vertex
 * upload. Shapes and text all end in Quad, which appends four vertices and one command; Flush
 * walks the commands, and a command's index locates its vertices, so both lists must grow
 * together. A Begin call flushes the previous pass before changing the transform, and the last
 * pass needs a Flush of its own. Commands hold only texture names, so a text texture must outlive
 * the flush that draws it.
 */
#include "engine/backend/gles/UiPainter.h"

#include "engine/backend/gles/GlBuffers.h"
#include "engine/backend/gles/ShaderSources.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <cmath>

namespace Engine {

namespace {
void SetColor(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }
} // namespace

// Needs a current GL context. The element buffer's binding belongs to the vertex array, so Flush
// has to bind only `vao` to get the indices back.
UiPainter::UiPainter(TextCache& cache) : text(cache) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    vbo = NewBuffer(GL_ARRAY_BUFFER, MaxQuads * 4 * 5 * sizeof(float), nullptr, GL_STREAM_DRAW);
    std::vector<GLushort> indices;
    indices.reserve(MaxQuads * 6);
    // The pattern never changes, so it is built once: quad 1 gets 4, 5, 6, 4, 6, 7. The highest
    // index, 4095 * 4 + 3 = 16383, fits in a GLushort.
    for (std::size_t q = 0; q < MaxQuads; ++q)
        for (GLushort i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<GLushort>(q * 4 + i));
    ibo = NewBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(GLushort), indices.data(), GL_STATIC_DRAW);
    FloatAttribute(0, 3, 5 * sizeof(float), 0);
    FloatAttribute(1, 2, 5 * sizeof(float), 3 * sizeof(float));
    glBindVertexArray(0);
    vertices.reserve(MaxQuads * 20);
    commands.reserve(MaxQuads);
}

UiPainter::~UiPainter() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
}

void UiPainter::BeginScreen(int w, int h) {
    // First, because Flush reads the transform and depth setting that are replaced below.
    Flush();
    width = w;
    height = h;
    passTransform = Matrix4::Orthographic(0, static_cast<float>(w), 0, static_cast<float>(h), -1000, 1000);
    passDepthTested = false;
}

// Width and Height keep the values of the last BeginScreen.
void UiPainter::BeginWorld(const Matrix4& viewProjection) {
    Flush();
    passTransform = viewProjection;
    passDepthTested = true;
}

void UiPainter::Quad(const std::array<Vector3, 4>& c, const Style& style, float u0, float v0, float u1, float v1,
                     Vector2 pixelSize) {
    // Alpha this low is about half a step of an 8-bit channel. A gradient is exempt because its
    // second colour may still be visible.
    if (style.color.a <= 0.002f && style.mode != Mode::Gradient) return;
    // The index buffer covers MaxQuads and no more.
    if (commands.size() >= MaxQuads) return;
    const float quad[] = {c[0].x, c[0].y, c[0].z, u0, v0, c[1].x, c[1].y, c[1].z, u0, v1,
                          c[2].x, c[2].y, c[2].z, u1, v1, c[3].x, c[3].y, c[3].z, u1, v0};
    vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
    // Without a given size the bottom and left edges are measured, which yields pixels only where
    // the pass's units are pixels.
    if (pixelSize.x <= 0 || pixelSize.y <= 0) pixelSize = {(c[3] - c[0]).Magnitude(), (c[1] - c[0]).Magnitude()};
    commands.push_back({style, pixelSize});
}

UiPainter::ModeProgram& UiPainter::Program(std::size_t mode) {
    // Compiled when a shape first appears: a software GL compiles slowly, and start-up waits for it.
    ModeProgram& m = programs[mode];
    if (m.program.Id() != 0) return m;
    std::string source = Shaders::UiFragment;
    // The define goes in after the first line because GLSL wants #version ahead of any other
    // directive. The number is the Mode value, so the enum and the shader must agree.
    source.insert(source.find('\n') + 1, "#define MODE " + std::to_string(mode) + "\n");
    m.program = GlProgram("interface", Shaders::UiVertex, source.c_str());
    m.uTransform = m.program.Uniform("uTransform");
    m.uColor = m.program.Uniform("uColor");
    m.uColor2 = m.program.Uniform("uColor2");
    m.uColor3 = m.program.Uniform("uColor3");
    m.uSize = m.program.Uniform("uSize");
    m.uRadius = m.program.Uniform("uRadius");
    m.uSoftness = m.program.Uniform("uSoftness");
    m.uProgress = m.program.Uniform("uProgress");
    m.uTexture = m.program.Uniform("uTexture");
    return m;
}

// Depth writes, culling and blending stay as set here; code drawing afterwards must set its own.
void UiPainter::Flush() {
    if (commands.empty()) return;
    if (passDepthTested) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Labels are tested against the scene but write no depth, so overlapping quads layer by draw
    // order.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Alpha has its own factors so that a target stays opaque: 0.5 over 1 gives 0.5 + 0.5 = 1,
    // where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    int blending = -1; // unknown; opaque flat quads and gradients skip blending, a cost in software
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Fresh storage each pass: no draw of an earlier pass still reads what is written here.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    // Each program gets the pass's transform once, when the pass first uses it.
    std::array<bool, ModeCount> prepared{};
    // Out of range on purpose, so the first command always selects its program.
    std::size_t current = ModeCount;
    GLuint bound = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Style& style = commands[i].style;
        Vector2 size = commands[i].pixelSize;
        auto mode = static_cast<std::size_t>(style.mode);
        ModeProgram& m = Program(mode);
        if (mode != current) {
            m.program.Use();
            current = mode;
            if (!prepared[mode]) {
                glUniformMatrix4fv(m.uTransform, 1, GL_FALSE, passTransform.Data());
                glUniform1i(m.uTexture, 0);
                prepared[mode] = true;
            }
        }
        // Rounded rectangles, ellipses, wipes and text blend even at full alpha, as their coverage
        // can vary within the quad.
        bool opaque = (style.mode == Mode::Flat && style.color.a >= 1) ||
                      (style.mode == Mode::Gradient && style.color.a >= 1 && style.color2.a >= 1);
        if (blending != (opaque ? 0 : 1)) {
            if (opaque) glDisable(GL_BLEND);
            else glEnable(GL_BLEND);
            blending = opaque ? 0 : 1;
        }
        SetColor(m.uColor, style.color);
        if (style.mode == Mode::Wipe || style.mode == Mode::Gradient || style.mode == Mode::LayeredText)
            SetColor(m.uColor2, style.color2);
        if (style.mode == Mode::LayeredText) SetColor(m.uColor3, style.color3);
        glUniform2f(m.uSize, size.x, size.y);
        if (style.mode == Mode::RoundedRect) {
            // Uniforms persist in the program, so an unshaded rectangle must overwrite the second
            // colour left by a shaded one.
            SetColor(m.uColor2, style.shaded ? style.color2 : style.color);
            // Corners can't exceed half the shorter side: radius 30 on a 100 by 20 rectangle
            // becomes 10.
            glUniform1f(m.uRadius, std::min(style.radius, std::min(size.x, size.y) * 0.5f));
            glUniform1f(m.uSoftness, style.softness);
        }
        if (style.mode == Mode::Wipe) glUniform1f(m.uProgress, style.progress);
        if ((style.mode == Mode::AlphaTexture || style.mode == Mode::LayeredText) && style.texture != bound) {
            glBindTexture(GL_TEXTURE_2D, style.texture);
            bound = style.texture;
        }
        // The offset is in bytes: quad 3 starts at 3 * 6 * 2 = 36.
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(i * 6 * sizeof(GLushort)));
    }
    glBindVertexArray(0);
    vertices.clear();
    commands.clear();
}

void UiPainter::Rect(float x, float y, float w, float h, Color color, float radius) {
    Style style;
    style.mode = radius > 0 ? Mode::RoundedRect : Mode::Flat;
    style.color = color;
    style.radius = radius;
    Quad({Vector3{x, y, 0}, Vector3{x, y + h, 0}, Vector3{x + w, y + h, 0}, Vector3{x + w, y, 0}}, style);
}

void UiPainter::Ellipse(float x, float y, float w, float h, Color color) {
    Style style;
    style.mode = Mode::Ellipse;
    style.color = color;
    Quad({Vector3{x, y, 0}, Vector3{x, y + h, 0}, Vector3{x + w, y + h, 0}, Vector3{x + w, y, 0}}, style);
}

// Rounds up to a step that grows with size: 17.2 gives 18, 33 gives 36, 100 gives 104. The negated
// test also turns NaN into 0. Above 320 the texture is stretched when drawn.
int UiPainter::RasterSize(float pixelSize) {
    if (!(pixelSize > 0)) return 0;
    int size = static_cast<int>(std::ceil(pixelSize));
    int step = size < 32 ? 2 : size < 96 ? 4 : 8;
    size = (size + step - 1) / step * step;
    return std::clamp(size, 6, 320);
}

// Effects are fractions of the text size: an outline of 0.05 at 40 is 2 pixels. An outline never
// rounds away, but a small shadow offset can become 0.
TextLayers UiPainter::LayersFor(const TextEffects* effects, int rasterSize) {
    TextLayers layers;
    if (!effects || rasterSize <= 0) return layers;
    const auto size = static_cast<float>(rasterSize);
    if (effects->HasOutline())
        layers.outline = std::max(1, static_cast<int>(std::lround(effects->outlineWidth * size)));
    if (effects->HasShadow()) {
        layers.shadowX = static_cast<int>(std::lround(effects->shadowOffset.x * size));
        layers.shadowY = static_cast<int>(std::lround(effects->shadowOffset.y * size));
    }
    return layers;
}

Vector2 UiPainter::MeasureText(std::string_view value, float pixelSize, std::string_view font, float wrapWidth) {
    int raster = RasterSize(pixelSize);
    // Measured without layers, so this may rasterise a texture apart from the one TextAt uses for
    // outlined text. The wrap width is converted to raster pixels: 100 at size 17, rastered at 18,
    // becomes 105.
    const TextCache::Texture* t = text.Get(value, font, raster, static_cast<int>(wrapWidth * raster / pixelSize));
    if (!t) return {};
    float k = pixelSize / static_cast<float>(raster);
    return {t->TextWidth() * k, t->TextHeight() * k};
}

Vector2 UiPainter::TextAt(std::string_view value, float cx, float cy, float pixelSize, Color color,
                          std::string_view font, float wrapWidth, const TextEffects* effects) {
    int raster = RasterSize(pixelSize);
    if (raster <= 0) return {};
    const TextCache::Texture* t =
        text.Get(value, font, raster, static_cast<int>(wrapWidth * raster / pixelSize), LayersFor(effects, raster));
    if (!t) return {};
    float k = pixelSize / static_cast<float>(raster);
    float w = t->TextWidth() * k, h = t->TextHeight() * k;
    // Whole-pixel corners keep the texture's pixels on the screen's when `k` is 1, so the glyphs
    // stay sharp.
    float x = std::round(cx - w * 0.5f), y = std::round(cy - h * 0.5f);
    TextTexture(*t, {Vector3{x, y, 0}, Vector3{k, 0, 0}, Vector3{0, k, 0}}, color, effects);
    return {w, h};
}

void UiPainter::TextTexture(const TextCache::Texture& t, const TextFrame& frame, Color color,
                            const TextEffects* effects, float lift, float clipLow, float clipHigh) {
    // The texture spans [-padding, size - padding) around the text's own box; texture rows run top-down.
    const auto pad = static_cast<float>(t.padding);
    const float x0 = -pad, x1 = static_cast<float>(t.width) - pad;
    // Clipping trims the quad and the texture rows together. With height 40, padding 4, no lift
    // and a clip of 0 to 32, y runs from 0 to 32 and v from 0.9 to 0.1.
    const float y0 = std::max(lift - pad, clipLow), y1 = std::min(lift + static_cast<float>(t.height) - pad, clipHigh);
    if (y1 <= y0) return;
    const auto height = static_cast<float>(t.height);
    const float v0 = 1 - (y0 - lift + pad) / height, v1 = 1 - (y1 - lift + pad) / height;
    auto at = [&](float x, float y) { return frame.origin + frame.across * x + frame.up * y; };
    Style style;
    style.mode = t.layered ? Mode::LayeredText : Mode::AlphaTexture;
    style.texture = t.id;
    style.color = color;
    if (t.layered && effects) {
        // The layers fade with the text: an outline alpha of 0.5 under text at 0.5 is drawn at
        // 0.25.
        style.color2 = effects->outlineColor.WithAlpha(effects->outlineColor.a * color.a);
        style.color3 = effects->shadowColor.WithAlpha(effects->shadowColor.a * color.a);
    } else {
        style.color2 = style.color3 = Color::Clear();
    }
    // The size is passed in texture pixels, because in a world pass the corner distances would be
    // world units.
    Quad({at(x0, y0), at(x0, y1), at(x1, y1), at(x1, y0)}, style, 0, v0, 1, v1, {static_cast<float>(t.width), y1 - y0});
}

} // namespace Engine
