#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace Engine {

// One linked GLSL program; uniform locations are looked up once, at link time, by their users.
class GlProgram {
public:
    GlProgram() = default;
    // Throws std::runtime_error with the compiler's log, naming `label`.
    GlProgram(const char* label, const char* vertexSource, const char* fragmentSource);
    GlProgram(GlProgram&& other) noexcept : id(other.id) { other.id = 0; }
    GlProgram& operator=(GlProgram&& other) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    GLuint Id() const { return id; }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id, name); }
    void Use() const { glUseProgram(id); }

private:
    GLuint id = 0;
};

} // namespace Engine
