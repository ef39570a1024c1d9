/*
 * Sets up the program, blend, texture and vertex pointers, then issues one draw from client memory
 * and counts it; a helper turns float colours into byte colours for such vertices.
 */
#include "engine/render/textured_vertices.h"

#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/texture2d.h"
#include "engine/scene/director.h"

#include <cmath>

namespace eng {

bool drawTexturedVertices(GLProgram* program, const BlendFunc& blend, const Texture2D* texture,
                          const V3F_C4B_T2F* vertices, GLenum mode, GLsizei count,
                          const GLushort* indices) {
    if (!program || !program->isLinked()) {
        return false;
    }
    program->use();
    program->setUniformsForBuiltins();
    gl::blendFunc(blend.src, blend.dst);
    // Name 0 unbinds, so a texture left by an earlier draw is not sampled.
    gl::bindTexture2DN(0, texture ? texture->getName() : 0);
    gl::texturedVertexPointers(vertices);
    // Client-side indices: no buffer may be bound to ELEMENT_ARRAY_BUFFER while they are read.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // `count` is the number of indices here, and the number of vertices in the other branch.
    if (indices) {
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(mode, 0, count);
    }
    Director::getInstance()->addDrawCalls(1);
    return true;
}

Color4B vertexColor(const Color4F& color) {
    const auto byte = [](float channel) {
        // Rounds to nearest: 0.5 gives 127.5 and so 128, where a plain cast would give 127.
        return static_cast<uint8_t>(std::lround(channel * 255.0f));
    };
    return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

} // namespace eng
