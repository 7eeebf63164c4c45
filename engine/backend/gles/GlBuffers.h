#pragma once

#include <GLES3/gl3.h>

#include <cstddef>

namespace Engine {

// A new buffer, left bound to `target`, holding `bytes` from `data`; a null `data` leaves them
// unset, for a buffer filled again every frame.
inline GLuint NewBuffer(GLenum target, std::size_t bytes, const void* data, GLenum usage) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    return buffer;
}

// Attribute `index` of the bound vertex array: `components` floats at byte `offset` of every
// `stride`-byte vertex in the bound array buffer.
inline void FloatAttribute(GLuint index, GLint components, std::size_t stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
}

} // namespace Engine
