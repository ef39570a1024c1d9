/*
 * Finds draws that read the texture they write to, by comparing the bound frame buffer's colour
 * texture with the textures bound to the program's 2D samplers. Enabling it registers checkDraw as
 * the director's draw observer, which counts and logs each match. The comparison can also be
 * called directly, without enabling anything.
 */
#include "engine/gl/draw_feedback_check.h"

#include "engine/core/log.h"
#include "engine/gl/gl.h"
#include "engine/scene/director.h"

#include <vector>

namespace eng {

namespace {

bool s_enabled = false;
unsigned s_offendingDraws = 0;

// The texture attached as colour 0 of the bound draw frame buffer; 0 for the default frame
// buffer or a render-buffer attachment.
GLuint targetTexture() {
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    // The default frame buffer has no GL_COLOR_ATTACHMENT0, so the attachment queries below would
    // not be valid for it.
    if (framebuffer == 0) {
        return 0;
    }
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // Render buffers and textures are numbered separately, so a render buffer's name could equal
    // that of an unrelated texture.
    if (type != GL_TEXTURE) {
        return 0;
    }
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return static_cast<GLuint>(name);
}

// The texture units the current program's 2D samplers read.
std::vector<GLint> sampledUnits() {
    std::vector<GLint> units;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    if (program == 0) {
        return units;
    }
    GLint uniforms = 0;
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(static_cast<GLuint>(program), static_cast<GLuint>(i), sizeof name,
                           nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D) {
            continue;
        }
        // The index of an active uniform is not its location, so the location is looked up by name
        // before the value is read.
        const GLint location = glGetUniformLocation(static_cast<GLuint>(program), name);
        GLint unit = 0;
        // A sampler's value is a unit number: 2 means the texture bound to GL_TEXTURE2.
        glGetUniformiv(static_cast<GLuint>(program), location, &unit);
        units.push_back(unit);
    }
    return units;
}

void checkDraw() {
    if (DrawFeedbackCheck::currentDrawSamplesItsTarget()) {
        ++s_offendingDraws;
        log("draw check: a draw samples the texture it renders into (%u so far)", s_offendingDraws);
    }
}

} // namespace

void DrawFeedbackCheck::setEnabled(bool enabled) {
    s_enabled = enabled;
    // Switching off keeps the count, so it can still be read afterwards.
    if (enabled) {
        s_offendingDraws = 0;
    }
    Director::getInstance()->setDrawObserver(enabled ? std::function<void()>(checkDraw)
                                                     : std::function<void()>());
}

bool DrawFeedbackCheck::isEnabled() {
    return s_enabled;
}

unsigned DrawFeedbackCheck::getOffendingDraws() {
    return s_offendingDraws;
}

bool DrawFeedbackCheck::currentDrawSamplesItsTarget() {
    const GLuint target = targetTexture();
    // Returning here also keeps a unit with no texture bound, which reports 0, from matching.
    if (target == 0) {
        return false;
    }
    GLint active = GL_TEXTURE0;
    // The binding query reads the active unit, so the loop has to switch units. The current one is
    // saved here and put back afterwards, leaving the renderer's GL state as it was.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    bool samples = false;
    for (GLint unit : sampledUnits()) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        samples = samples || static_cast<GLuint>(bound) == target;
    }
    glActiveTexture(static_cast<GLenum>(active));
    return samples;
}

} // namespace eng
