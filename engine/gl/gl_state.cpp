/*
 * Wraps the GL calls for textures, blending, programs and vertex input that drawing code shares.
 * The functions keep no state of their own; what they set lives in the context and holds until the
 * next call changes it, so a draw sets up what it needs each time.
 */
#include "engine/gl/gl_state.h"

#include <cstddef>

#include "engine/core/main_thread.h"
#include "engine/gl/gl_caps.h"

namespace eng::gl {

void bindTexture2DN(GLuint unit, GLuint texture) {
    ENG_ASSERT_MAIN_THREAD();
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture) {
    ENG_ASSERT_MAIN_THREAD();
    glDeleteTextures(1, &texture);
}

void blendFunc(GLenum src, GLenum dst) {
    ENG_ASSERT_MAIN_THREAD();
    // With the ADD equation this pair just writes the source colour, which is what GL does with
    // blending off.
    if (src == GL_ONE && dst == GL_ZERO) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendFunc(src, dst);
}

void useProgram(GLuint program) {
    ENG_ASSERT_MAIN_THREAD();
    glUseProgram(program);
}

void enableVertexAttribs(uint32_t flags) {
    ENG_ASSERT_MAIN_THREAD();
    const struct {
        uint32_t flag;
        GLuint index;
    } attribs[] = {{kVertexAttribFlagPosition, kVertexAttribPosition},
                   {kVertexAttribFlagColor, kVertexAttribColor},
                   {kVertexAttribFlagTexCoords, kVertexAttribTexCoords}};
    for (const auto& attrib : attribs) {
        if (flags & attrib.flag) {
            glEnableVertexAttribArray(attrib.index);
        } else {
            // Attributes left over from an earlier draw are switched off, since GL would otherwise
            // go on reading through their old pointers.
            glDisableVertexAttribArray(attrib.index);
        }
    }
}

void unbindBuffers() {
    ENG_ASSERT_MAIN_THREAD();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // The pixel buffer targets and vertex arrays came with ES 3; on an ES 2 context these calls
    // would be errors.
    if (GLCaps::get().isES3()) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindVertexArray(0);
    }
}

// GL stores only the addresses and reads the vertices at draw time, so the array must stay alive
// and in place until the draw has been issued. One vertex is 12 bytes of position, 4 of colour and
// 8 of texture coordinates, 24 in all.
void texturedVertexPointers(const V3F_C4B_T2F* vertices) {
    enableVertexAttribs(kVertexAttribFlagPosColorTex);
    // Client-side arrays: nothing may be bound to ARRAY_BUFFER while the pointers are set.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const unsigned char*>(vertices);
    constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
    glVertexAttribPointer(kVertexAttribPosition, 3, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V3F_C4B_T2F, vertices));
    // Normalised, so a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          base + offsetof(V3F_C4B_T2F, colors));
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                          base + offsetof(V3F_C4B_T2F, texCoords));
}

} // namespace eng::gl
