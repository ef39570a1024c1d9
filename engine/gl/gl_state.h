#pragma once
// Thin helpers over GL state. They always issue their GL calls: code outside the engine makes
// raw GL calls between engine draws, so a cache that skipped a "redundant" call would be wrong.

#include "engine/core/vertex.h"
#include "engine/gl/gl.h"

#include <cstdint>

namespace eng {

enum VertexAttrib : GLuint {
    kVertexAttribPosition = 0,
    kVertexAttribColor = 1,
    kVertexAttribTexCoords = 2,
};

enum VertexAttribFlag : uint32_t {
    kVertexAttribFlagNone = 0,
    kVertexAttribFlagPosition = 1 << 0,
    kVertexAttribFlagColor = 1 << 1,
    kVertexAttribFlagTexCoords = 1 << 2,
    kVertexAttribFlagPosColorTex =
        kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoords,
};

namespace gl {

// glActiveTexture(GL_TEXTURE0 + unit) and glBindTexture; `unit` stays active afterwards.
void bindTexture2DN(GLuint unit, GLuint texture);
inline void bindTexture2D(GLuint texture) {
    bindTexture2DN(0, texture);
}
void deleteTexture(GLuint texture);
// (ONE, ZERO) disables blending; any other pair enables it and sets it.
void blendFunc(GLenum src, GLenum dst);
void useProgram(GLuint program);
// Enables exactly the attributes in `flags` among position, colour and texture coordinates.
void enableVertexAttribs(uint32_t flags);
// Enables position, colour and texture coordinates and points them at client-side
// V3F_C4B_T2F vertices (stride 24), with nothing bound to ARRAY_BUFFER.
void texturedVertexPointers(const V3F_C4B_T2F* vertices);
// No buffer bound to ARRAY_BUFFER or ELEMENT_ARRAY_BUFFER (and, on ES 3, the pixel buffers and
// vertex array): the state callers that use client-side arrays rely on.
void unbindBuffers();

} // namespace gl
} // namespace eng
