#include "engine/gl/gl_state.h"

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
            glDisableVertexAttribArray(attrib.index);
        }
    }
}

void unbindBuffers() {
    ENG_ASSERT_MAIN_THREAD();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (GLCaps::get().isES3()) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindVertexArray(0);
    }
}

} // namespace eng::gl
