/*
 * Draws flat quads, on the screen or in the world, with one shader program. BeginScreen or
 * BeginWorld has to come first, because Quad relies on the program, transform, depth and blend
 * state they set. Rect, Ellipse and TextAt fill a Style and pass their corners to Quad, which
 * rewrites one shared vertex buffer and draws at once, so on the screen later calls paint over
 * earlier ones. Text comes from the TextCache at stepped raster sizes and is scaled to the size
 * asked for.
 */
#include "engine/backend/sdl/UiPainter.h"

#include "engine/backend/sdl/ShaderSources.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
void SetColor(GLint location, Color c) { glUniform4f(location, c.r, c.g, c.b, c.a); }
} // namespace

UiPainter::UiPainter(TextCache& cache) : text(cache), program("interface", Shaders::UiVertex, Shaders::UiFragment) {
    uTransform = program.Uniform("uTransform");
    uMode = program.Uniform("uMode");
    uColor = program.Uniform("uColor");
    uColor2 = program.Uniform("uColor2");
    uSize = program.Uniform("uSize");
    uRadius = program.Uniform("uRadius");
    uShift = program.Uniform("uShift");
    uTexture = program.Uniform("uTexture");

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Room for four vertices of five floats, x, y, z, u, v: 20 bytes each, with the texture
    // coordinates starting at byte 12. Quad refills exactly this much.
    glBufferData(GL_ARRAY_BUFFER, 4 * 5 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    const GLushort indices[] = {0, 1, 2, 0, 2, 3};
    glGenBuffers(1, &ibo);
    // The vertex array records this binding, so Quad needs to bind only the array to get the
    // indices back. It must therefore happen while vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
}

UiPainter::~UiPainter() {
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
}

void UiPainter::BeginScreen(int w, int h) {
    width = w;
    height = h;
    program.Use();
    // One unit is one pixel, with the origin at the bottom left and y growing upwards.
    Matrix4 ortho = Matrix4::Orthographic(0, static_cast<float>(w), 0, static_cast<float>(h), -1000, 1000);
    glUniformMatrix4fv(uTransform, 1, GL_FALSE, ortho.Data());
    glUniform1i(uTexture, 0);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that the target's alpha stays right: 0.5 drawn over an
    // opaque pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void UiPainter::BeginWorld(const Matrix4& viewProjection) {
    program.Use();
    glUniformMatrix4fv(uTransform, 1, GL_FALSE, viewProjection.Data());
    glUniform1i(uTexture, 0);
    // Depth is tested, so nearer scene objects hide the quad, but not written, so the transparent
    // parts of a quad do not block what is drawn behind it later.
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Corners run bottom left, top left, top right, bottom right, matching the index order and the
// texture coordinates given to each below.
void UiPainter::Quad(const std::array<Vector3, 4>& c, const Style& style, float u0, float v0, float u1, float v1,
                     Vector2 pixelSize) {
    // Nearly invisible quads are skipped, except gradients, whose second colour may still be
    // visible.
    if (style.color.a <= 0.002f && style.mode != Mode::Gradient) return;
    const float vertices[] = {c[0].x, c[0].y, c[0].z, u0, v0, c[1].x, c[1].y, c[1].z, u0, v1,
                              c[2].x, c[2].y, c[2].z, u1, v1, c[3].x, c[3].y, c[3].z, u1, v0};
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    glUniform1i(uMode, static_cast<int>(style.mode));
    SetColor(uColor, style.color);
    SetColor(uColor2, style.color2);
    // Without a size from the caller, width and height are measured along two edges from corner 0,
    // which is right only where one unit is one pixel.
    if (pixelSize.x <= 0 || pixelSize.y <= 0)
        pixelSize = {(c[3] - c[0]).Magnitude(), (c[1] - c[0]).Magnitude()};
    glUniform2f(uSize, pixelSize.x, pixelSize.y);
    // The radius is capped at half the short side: a 100x20 quad asking for 30 gets 10, which
    // makes its ends half circles.
    glUniform1f(uRadius, std::min(style.radius, std::min(pixelSize.x, pixelSize.y) * 0.5f));
    glUniform1f(uShift, style.shift);
    if (style.mode == Mode::AlphaTexture) {
        // Unit 0 is the one uTexture was pointed at when drawing began.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, style.texture);
    }
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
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

int UiPainter::RasterSize(float pixelSize) {
    if (!(pixelSize > 0)) return 0;
    int size = static_cast<int>(std::ceil(pixelSize));
    int step = size < 32 ? 2 : size < 96 ? 4 : 8;
    size = (size + step - 1) / step * step;
    return std::clamp(size, 6, 320);
}

// Measuring renders the text on a miss, so a TextAt call with the same value, size, font and wrap
// width finds the texture ready.
Vector2 UiPainter::MeasureText(std::string_view value, float pixelSize, std::string_view font, float wrapWidth) {
    int raster = RasterSize(pixelSize);
    // The wrap width is scaled along with the text so that lines break in the same places: at size
    // 33 the raster is 36, and a width of 330 becomes 360. The factor k below turns texture pixels
    // back into the size asked for.
    const TextCache::Texture* t = text.Get(value, font, raster, static_cast<int>(wrapWidth * raster / pixelSize));
    if (!t) return {};
    float k = pixelSize / static_cast<float>(raster);
    return {static_cast<float>(t->width) * k, static_cast<float>(t->height) * k};
}

Vector2 UiPainter::TextAt(std::string_view value, float cx, float cy, float pixelSize, Color color,
                          std::string_view font, float wrapWidth) {
    int raster = RasterSize(pixelSize);
    // Leaves before the division by pixelSize below, which would otherwise meet a zero.
    if (raster <= 0) return {};
    const TextCache::Texture* t = text.Get(value, font, raster, static_cast<int>(wrapWidth * raster / pixelSize));
    if (!t) return {};
    float k = pixelSize / static_cast<float>(raster);
    float w = static_cast<float>(t->width) * k, h = static_cast<float>(t->height) * k;
    // The corner is rounded to a whole pixel, since linear filtering would blur glyphs placed
    // between pixels: a width of 33 centred on 100 starts at 84 and not at 83.5.
    float x = std::round(cx - w * 0.5f), y = std::round(cy - h * 0.5f);
    Style style;
    style.mode = Mode::AlphaTexture;
    style.color = color;
    style.texture = t->id;
    // Texture rows run top-down.
    Quad({Vector3{x, y, 0}, Vector3{x, y + h, 0}, Vector3{x + w, y + h, 0}, Vector3{x + w, y, 0}}, style, 0, 1, 1, 0);
    return {w, h};
}

} // namespace Engine
