/*
 * Builds a linked shader program and owns its GL name. The constructor compiles both stages, links
 * them and then releases the shader objects; a failed compile or link deletes what was made so far
 * and throws with the driver's log. A name of 0 means no program, which assignment and the
 * destructor test before deleting.
 */
#include "engine/backend/gles/GlProgram.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Engine {

namespace {

// Nothing when `status` of the shader or program is set, else the driver's log, read through that
// object's pair of getters.
std::optional<std::string> Failure(GLuint object, GLenum status, decltype(&glGetShaderiv) getParameter,
                                   decltype(&glGetShaderInfoLog) getLog) {
    GLint ok = 0;
    getParameter(object, status, &ok);
    if (ok) return std::nullopt;
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed character, so a driver that offers no log still yields a valid empty
    // string.
    std::vector<char> log(static_cast<std::size_t>(length > 1 ? length : 1));
    getLog(object, length, nullptr, log.data());
    return log.data();
}

GLuint Compile(const char* label, GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    if (std::optional<std::string> log = Failure(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog)) {
        glDeleteShader(shader);
        throw std::runtime_error(std::string("Shader '") + label + "' does not compile: " + *log);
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
        // Without this the vertex shader would leak when the fragment shader fails.
        glDeleteShader(vs);
        throw;
    }
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // Attached shaders are only marked for deletion here and go away with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (std::optional<std::string> log = Failure(id, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog)) {
        // The destructor does not run when a constructor throws, so the program is freed here.
        glDeleteProgram(id);
        id = 0;
        throw std::runtime_error(std::string("Shader '") + label + "' does not link: " + *log);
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
