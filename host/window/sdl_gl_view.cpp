/*
 * Opens an SDL window with an OpenGL ES context and keeps the window, the framebuffer the frame is
 * drawn into and GLView's frame size in step. `create` makes the object and `init` does the work
 * in a fixed order: video, attributes, window, context, framebuffer. Later size changes go through
 * `applyDrawableSize`, whether they come from the program or from the window. Framebuffer resizing
 * and destruction need this view's context, so it is made current first.
 */
#include "host/window/sdl_gl_view.h"

#include "engine/core/log.h"
#include "host/egl_pbuffer_context.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// SDL keeps only its latest error, so call this right after the failing call, before another SDL
// call can replace the text.
std::string sdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// "OpenGL ES 3.2 Mesa ..." -> 3.
int majorVersionOfCurrentContext() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    int minor = 0;
    // A null string (no current context) or one of another form, such as a desktop GL "4.6", gives
    // 0, which `init` rejects as below 2.
    if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2) {
        return 0;
    }
    return major;
}

// SDL's video and the GL library it loads stay from the first window to the end of the
// process. Unloaded with each window, the libraries would leave what they still hold to be
// reported as leaks without a name, and a second window would load them all again.
bool startVideo(std::string& error) {
    static bool started = false;
    if (started) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = sdlError("SDL has no video");
        return false;
    }
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        error = sdlError("no OpenGL ES library");
        // SDL counts subsystem starts; without this, a second attempt after a failure would leave
        // one start too many.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Set only when both steps have worked, so a failed start is tried again for the next window.
    started = true;
    return true;
}

} // namespace

SDLGLView* SDLGLView::create(const std::string& title, int width, int height, std::string& error) {
    auto* view = new SDLGLView();
    if (!view->init(title, width, height, error)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool SDLGLView::init(const std::string& title, int width, int height, std::string& error) {
    const int requested = EGLPbufferContext::versionFromEnvironment();
    if (requested == 2) {
        // Mesa gives an ES 3 context to an ES 2 request unless told otherwise.
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    }
    if (!startVideo(error)) {
        return false;
    }
    // Attributes count only for windows and contexts made after they are set, so they all come
    // before SDL_CreateWindow; the reset clears values set earlier.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, requested);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!m_window) {
        error = sdlError("no window");
        return false;
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        error = sdlError(requested == 2 ? "no OpenGL ES 2 context" : "no OpenGL ES 3 context");
        return false;
    }
    SDL_GL_MakeCurrent(m_window, m_context);
    // A driver may give another version than the one requested, so the framebuffer is set up for
    // what the context reports.
    m_glesVersion = majorVersionOfCurrentContext();
    if (m_glesVersion < 2) {
        error = "the context is not OpenGL ES 2 or 3";
        return false;
    }
    // Swaps wait for the display's refresh where the driver can; the frame loop paces itself
    // in any case.
    SDL_GL_SetSwapInterval(1);
    // The size is asked for, not taken from `width` and `height`, since the window system may have
    // granted another.
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    if (!m_framebuffer.create(drawableWidth, drawableHeight, m_glesVersion, error)) {
        return false;
    }
    // The base class's method on purpose: the override would resize the window again.
    GLView::setFrameSize(static_cast<float>(drawableWidth), static_cast<float>(drawableHeight));
    return true;
}

SDLGLView::~SDLGLView() {
    // Either pointer may be null after an `init` that failed halfway. The framebuffer goes while
    // its context is current, then the context, then the window.
    if (m_context) {
        makeCurrent();
        m_framebuffer.destroy();
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
}

void SDLGLView::makeCurrent() {
    if (m_context) {
        SDL_GL_MakeCurrent(m_window, m_context);
    }
}

uint32_t SDLGLView::windowId() const {
    return m_window ? SDL_GetWindowID(m_window) : 0;
}

void SDLGLView::setFrameSize(float width, float height) {
    const int w = static_cast<int>(std::lround(width));
    const int h = static_cast<int>(std::lround(height));
    if (m_window) {
        SDL_SetWindowSize(m_window, w, h);
    }
    // The frame takes the requested size at once. If the window settles on another, its size event
    // leads to `updateFrameFromWindow`, which takes over the real one.
    applyDrawableSize(w, h);
}

void SDLGLView::updateFrameFromWindow() {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    applyDrawableSize(width, height);
}

bool SDLGLView::applyDrawableSize(int width, int height) {
    const eng::Size& frame = getFrameSize();
    // Both sizes must match before the work is skipped. The size event that follows `setFrameSize`
    // with an unchanged size ends here and does not resize the framebuffer a second time.
    if (width == m_framebuffer.width() && height == m_framebuffer.height() &&
        frame.width == width && frame.height == height) {
        return true;
    }
    std::string error;
    makeCurrent();
    // On failure GLView keeps its former frame size.
    if (!m_framebuffer.resize(width, height, error)) {
        eng::log("SDLGLView: cannot resize the frame to %dx%d: %s", width, height, error.c_str());
        return false;
    }
    GLView::setFrameSize(static_cast<float>(width), static_cast<float>(height));
    return true;
}

eng::Point SDLGLView::windowToFrame(const eng::Point& windowPoint) const {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    const eng::Size& frame = getFrameSize();
    // A window without area would mean dividing by zero, so the point is returned unscaled.
    if (windowWidth <= 0 || windowHeight <= 0) {
        return windowPoint;
    }
    // With a window 800 wide and a frame 1600 wide, x = 100 becomes 200; `frameToWindow` turns it
    // back into 100.
    return {windowPoint.x * frame.width / windowWidth, windowPoint.y * frame.height / windowHeight};
}

eng::Point SDLGLView::frameToWindow(const eng::Point& framePixel) const {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    const eng::Size& frame = getFrameSize();
    if (frame.width <= 0 || frame.height <= 0) {
        return framePixel;
    }
    return {framePixel.x * windowWidth / frame.width, framePixel.y * windowHeight / frame.height};
}

void SDLGLView::swapBuffers() {
    // The copy comes first, as the swap shows what the window's back buffer holds by then.
    m_framebuffer.present();
    SDL_GL_SwapWindow(m_window);
}

float SDLGLView::displayDpi() const {
    float diagonal = 0;
    const int display = SDL_GetWindowDisplayIndex(m_window);
    if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0) {
        return 0;
    }
    return diagonal;
}

eng::Image* SDLGLView::readFrame() const {
    return m_framebuffer.read();
}

} // namespace host
