#pragma once
// Drawing of client-side V3F_C4B_T2F vertices for the render nodes that build their own
// geometry each frame (the progress timer, the 9-slice sprite).

#include "engine/core/color.h"
#include "engine/core/vertex.h"
#include "engine/gl/gl.h"

namespace eng {

class GLProgram;
class Texture2D;

// Uses the program with its built-in uniforms, sets the blend, binds the texture on unit 0 and
// draws `count` vertices as `mode` (through `indices` when given), counting one draw. False,
// drawing nothing, when the program is missing or did not link.
bool drawTexturedVertices(GLProgram* program, const BlendFunc& blend, const Texture2D* texture,
                          const V3F_C4B_T2F* vertices, GLenum mode, GLsizei count,
                          const GLushort* indices = nullptr);

// The displayed colour and opacity of a node as a vertex colour: `color` in 0..1 (already
// premultiplied when the node's opacity modifies RGB), rounded to bytes.
Color4B vertexColor(const Color4F& color);

} // namespace eng
