/*
 * Frames are drawn into an offscreen texture with a stencil buffer, and present() copies them to
 * framebuffer 0. create() records the ES version that picks the copying path, builds the ES 2
 * program if needed and hands over to resize(). Both resize() and present() do their work inside a
 * SavedState guard, whose destructor puts the renderer's GL state back. The GL calls need the
 * window's context current. A failed resize ends in destroy(), after which present() returns at
 * once and read() gives null until the framebuffer is made again.
 */
#include "host/window/window_framebuffer.h"

#include "engine/core/log.h"
#include "engine/gl/framebuffer_readback.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"

namespace host {

namespace {

// The ES 2 copy: the frame texture over the whole viewport, texel for pixel.
const char* const kCopyVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = a_position;
    v_texCoord = a_texCoord;
}
)";

// Asks for highp where the fragment stage has it: mediump may keep only about ten bits of
// fraction, too coarse to pick single texels once a frame is around 1024 pixels across.
const char* const kCopyFragment = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform sampler2D E_Texture0;
void main() {
    gl_FragColor = texture2D(E_Texture0, v_texCoord);
}
)";

// Every piece of GL state present() and the allocation change, put back as it was found.
class SavedState {
public:
    SavedState() {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        // The active unit is read before this switch, since GL_TEXTURE_BINDING_2D reports the
        // texture of whichever unit is active. Unit 0 then stays active, so the texture allocate()
        // binds lands on the unit whose binding was saved.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_renderbuffer);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_clearColor);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &m_clearStencil);
        glGetBooleanv(GL_COLOR_WRITEMASK, m_colorMask);
        for (size_t i = 0; i < kCapabilities; ++i) {
            m_enabled[i] = glIsEnabled(kCapability[i]);
        }
        for (size_t i = 0; i < kAttributes; ++i) {
            glGetVertexAttribiv(kAttribute[i], GL_VERTEX_ATTRIB_ARRAY_ENABLED, &m_attribEnabled[i]);
        }
    }

    ~SavedState() {
        for (size_t i = 0; i < kAttributes; ++i) {
            if (m_attribEnabled[i]) {
                glEnableVertexAttribArray(kAttribute[i]);
            } else {
                glDisableVertexAttribArray(kAttribute[i]);
            }
        }
        for (size_t i = 0; i < kCapabilities; ++i) {
            if (m_enabled[i]) {
                glEnable(kCapability[i]);
            } else {
                glDisable(kCapability[i]);
            }
        }
        glColorMask(m_colorMask[0], m_colorMask[1], m_colorMask[2], m_colorMask[3]);
        glClearStencil(m_clearStencil);
        glClearColor(m_clearColor[0], m_clearColor[1], m_clearColor[2], m_clearColor[3]);
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_arrayBuffer));
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(m_renderbuffer));
        // Unit 0 is still active here, so its texture goes back first. Selecting the found unit
        // earlier would put unit 0's texture on, say, unit 3.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture));
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
        glUseProgram(static_cast<GLuint>(m_program));
        // GL_FRAMEBUFFER sets the read and the draw binding together, which also ends the split
        // present() makes on ES 3.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
    }

    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    // Binds `framebuffer` on the way out in place of the one found.
    void restoreFramebufferAs(GLuint framebuffer) {
        m_framebuffer = static_cast<GLint>(framebuffer);
    }

private:
    static constexpr size_t kCapabilities = 5;
    // Has to cover what clearForPresent() turns off; a capability missing here would stay off once
    // the guard ends.
    static constexpr GLenum kCapability[kCapabilities] = {
        GL_SCISSOR_TEST, GL_BLEND, GL_STENCIL_TEST, GL_CULL_FACE, GL_DEPTH_TEST};
    static constexpr size_t kAttributes = 2;
    // The arrays drawQuad() enables; one added there belongs here too.
    static constexpr GLuint kAttribute[kAttributes] = {eng::kVertexAttribPosition,
                                                       eng::kVertexAttribTexCoords};

    GLint m_framebuffer = 0;
    GLint m_program = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    GLint m_texture = 0;
    GLint m_renderbuffer = 0;
    GLint m_arrayBuffer = 0;
    GLint m_viewport[4] = {};
    GLfloat m_clearColor[4] = {};
    GLint m_clearStencil = 0;
    GLboolean m_colorMask[4] = {};
    GLboolean m_enabled[kCapabilities] = {};
    GLint m_attribEnabled[kAttributes] = {};
};

// A leftover scissor or colour mask would limit glClear, and blending, culling or a stencil test
// could change or drop pixels of the copied quad. Call it under a SavedState, which brings the
// renderer's settings back.
void clearForPresent() {
    for (GLenum capability :
         {GL_SCISSOR_TEST, GL_BLEND, GL_STENCIL_TEST, GL_CULL_FACE, GL_DEPTH_TEST}) {
        glDisable(capability);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

} // namespace

// Gives up the program reference alone. The framebuffer and its attachments are deleted by
// destroy(), which has to run earlier, while the context is current.
WindowFramebuffer::~WindowFramebuffer() {
    if (m_copyProgram) {
        m_copyProgram->release();
    }
}

bool WindowFramebuffer::create(int width, int height, int glesVersion, std::string& error) {
    m_glesVersion = glesVersion;
    // ES 3 copies with a blit and needs no program. A repeated create() keeps the program it
    // already has.
    if (m_glesVersion < 3 && !m_copyProgram) {
        m_copyProgram = eng::GLProgram::createWithSources(kCopyVertex, kCopyFragment);
        if (!m_copyProgram) {
            error = "the program that copies the frame to the window did not build";
            return false;
        }
        m_copyProgram->retain();
    }
    return resize(width, height, error);
}

bool WindowFramebuffer::resize(int width, int height, std::string& error) {
    bool done = false;
    {
        // The inner scope makes the guard restore state before destroy() can run, so destroy()
        // sees the real binding when it decides whether to fall back to framebuffer 0.
        SavedState saved;
        done = allocate(width, height, error);
        // Read after allocate(), because the framebuffer bound at the start may be the one
        // allocate() has just deleted.
        saved.restoreFramebufferAs(m_framebuffer);
    }
    if (!done) {
        // Failure leaves nothing half made: the old framebuffer and the copy program go too. A
        // resize to 0x512, refused before any deletion, still ends here with no framebuffer and a
        // size of 0x0.
        destroy();
    }
    return done;
}

bool WindowFramebuffer::allocate(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = eng::formatString("no framebuffer of %dx%d pixels", width, height);
        return false;
    }
    // The three names are generated together and zeroed together, so a non-zero framebuffer means
    // the attachments exist as well.
    if (m_framebuffer) {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_stencil);
        glDeleteTextures(1, &m_color);
    }
    glGenTextures(1, &m_color);
    glBindTexture(GL_TEXTURE_2D, m_color);
    // The texture has one level, so the default mipmapped minifying filter would make it
    // incomplete. ES 2 also requires edge clamping for sizes that are not powers of two, such as
    // 384x512.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &m_stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencil);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = eng::formatString("the window's framebuffer of %dx%d is not complete (0x%04x)",
                                  width, height, status);
        return false;
    }
    m_width = width;
    m_height = height;
    clearForPresent();
    // Storage made from a null pointer has undefined contents; without this clear, a read before
    // the first drawn frame would return arbitrary pixels.
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

void WindowFramebuffer::destroy() {
    if (m_framebuffer) {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (static_cast<GLuint>(bound) == m_framebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_stencil);
        glDeleteTextures(1, &m_color);
    }
    // With the names at zero, a second destroy() deletes nothing.
    m_framebuffer = m_stencil = m_color = 0;
    m_width = m_height = 0;
    if (m_copyProgram) {
        m_copyProgram->release();
        m_copyProgram = nullptr;
    }
}

void WindowFramebuffer::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
}

void WindowFramebuffer::present() {
    if (!m_framebuffer) {
        return;
    }
    SavedState saved;
    // Set before the copy starts, so the guard rebinds this framebuffer on leaving even if another
    // one was bound on entry.
    saved.restoreFramebufferAs(m_framebuffer);
    clearForPresent();
    if (m_glesVersion >= 3) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Equal rectangles give a one-to-one copy: a 384x512 frame goes from (0, 0)-(384, 512) to
        // the same corners, unflipped, as both framebuffers start at the bottom left.
        glBlitFramebuffer(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        drawQuad();
    }
}

void WindowFramebuffer::drawQuad() {
    // Strip order: bottom left, bottom right, top left, top right. Clip-space -1..1 pairs with
    // texture 0..1, so the frame stays upright.
    static const GLfloat kPositions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLfloat kTexCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
    // A viewport of the frame's size puts pixel centres on texel centres: at width 384 the first
    // column samples at 0.5/384.
    glViewport(0, 0, m_width, m_height);
    m_copyProgram->use();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_color);
    // The arrays live in client memory; with a buffer bound, GL would take these pointers as
    // offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(eng::kVertexAttribPosition);
    glEnableVertexAttribArray(eng::kVertexAttribTexCoords);
    glVertexAttribPointer(eng::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
    glVertexAttribPointer(eng::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

eng::Image* WindowFramebuffer::read() const {
    if (!m_framebuffer) {
        return nullptr;
    }
    GLint bound = 0;
    // The caller's binding is swapped out just for the read, so read() can be called in the middle
    // of drawing elsewhere.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    eng::Image* image = eng::readFramebufferPixels(0, 0, m_width, m_height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return image;
}

} // namespace host
