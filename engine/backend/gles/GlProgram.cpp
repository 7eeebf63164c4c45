#include "engine/backend/gles/GlProgram.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace Engine {

namespace {

GLuint Compile(const char* label, GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        glDeleteShader(shader);
        throw std::runtime_error(std::string("Shader '") + label + "' does not compile: " + log.data());
    }
    return shader;
}

} // namespace

GlProgram::GlProgram(const char* label, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = Compile(label, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = 0;
    try {
        fs = Compile(label, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(id, length, nullptr, log.data());
        glDeleteProgram(id);
        id = 0;
        throw std::runtime_error(std::string("Shader '") + label + "' does not link: " + log.data());
    }
}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
    if (this != &other) {
        if (id) glDeleteProgram(id);
        id = std::exchange(other.id, 0);
    }
    return *this;
}

GlProgram::~GlProgram() {
    if (id) glDeleteProgram(id);
}

} // namespace Engine
