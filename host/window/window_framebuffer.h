#pragma once
// The framebuffer a window's frames are drawn into: an RGBA8 texture with an 8-bit stencil
// renderbuffer, of the frame size. It stays bound between frames, so whatever reads the bound
// framebuffer during an update reads the last frame drawn; present() copies it to the
// window's own framebuffer (0) for the swap: a blit on ES 3, a textured quad on ES 2.

#include "engine/gl/gl.h"

#include <string>

namespace eng {
class GLProgram;
class Image;
} // namespace eng

namespace host {

class WindowFramebuffer {
public:
    WindowFramebuffer() = default;
    ~WindowFramebuffer();
    WindowFramebuffer(const WindowFramebuffer&) = delete;
    WindowFramebuffer& operator=(const WindowFramebuffer&) = delete;

    // With the window's context current: makes the framebuffer and binds it. False with
    // `error` set when the attachments are not complete or (ES 2) the copy program fails.
    bool create(int width, int height, int glesVersion, std::string& error);
    // New attachments of that size, cleared to transparent black; still bound afterwards.
    bool resize(int width, int height, std::string& error);
    // Deletes the GL objects; the context must still be current.
    void destroy();

    // Copies the frame into framebuffer 0 at its bottom left, restoring every GL state it
    // touches, and binds this framebuffer again.
    void present();
    void bind() const;
    // The frame as it is now, RGBA, top row first, whatever framebuffer is bound.
    eng::Image* read() const;

    GLuint id() const { return m_framebuffer; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    bool allocate(int width, int height, std::string& error);
    void drawQuad();

    GLuint m_framebuffer = 0;
    GLuint m_color = 0;   // texture
    GLuint m_stencil = 0; // renderbuffer
    eng::GLProgram* m_copyProgram = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_glesVersion = 3;
};

} // namespace host
