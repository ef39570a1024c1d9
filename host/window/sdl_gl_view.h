#pragma once
// The desktop window: an SDL2 window with an OpenGL ES context (ES 3, or a real ES 2.0 one
// under ENGINE_GLES=2), RGBA8 with stencil 8. The frame is the window's drawable in pixels; the
// design resolution is fitted to it again whenever the window changes size.
//
// Frames are drawn into a framebuffer the view owns (window_framebuffer.h), bound between
// frames and copied to the window at swap, so reads of the bound framebuffer during an update
// see the last frame drawn, as on the headless view.

#include "engine/core/geometry.h"
#include "engine/scene/gl_view.h"
#include "host/window/window_framebuffer.h"

#include <cstdint>
#include <string>

struct SDL_Window;

namespace eng {
class Image;
}

namespace host {

class SDLGLView : public eng::GLView {
public:
    // Opens a window of `width` x `height` pixels. Null with `error` set when SDL has no video,
    // or the window or its context cannot be made.
    static SDLGLView* create(const std::string& title, int width, int height, std::string& error);
    ~SDLGLView() override;

    bool init(const std::string& title, int width, int height, std::string& error);

    // Resizes the window to a drawable of that size.
    void setFrameSize(float width, float height) override;
    // Copies the frame to the window and swaps; the frame's framebuffer stays bound.
    void swapBuffers() override;

    // Takes the window's drawable size as the frame, when it changed (after a resize).
    void updateFrameFromWindow();
    // A point in window coordinates (mouse events) as frame pixels (y down), and back.
    eng::Point windowToFrame(const eng::Point& windowPoint) const;
    eng::Point frameToWindow(const eng::Point& framePixel) const;

    SDL_Window* window() const { return m_window; }
    uint32_t windowId() const;
    // 2 or 3, from the context itself.
    int glesVersion() const { return m_glesVersion; }
    // The display's diagonal dots per inch as SDL reports it; 0 when it cannot tell.
    float displayDpi() const;
    // The frame's framebuffer, bound between frames.
    GLuint framebuffer() const { return m_framebuffer.id(); }
    // The last frame drawn, RGBA, top row first.
    eng::Image* readFrame() const;
    void makeCurrent();

private:
    // Sets the frame (and the framebuffer) to a drawable of that size.
    bool applyDrawableSize(int width, int height);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    int m_glesVersion = 0;
    WindowFramebuffer m_framebuffer;
};

} // namespace host
