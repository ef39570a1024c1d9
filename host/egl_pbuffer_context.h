#pragma once
// An OpenGL ES context on an EGL pbuffer of Mesa's surfaceless platform: a real context with a
// default framebuffer and no display. ES 3 by default; ENGINE_GLES=2 gives a real ES 2.0
// context (Mesa otherwise answers a request for 2 with 3.2).

#include <EGL/egl.h>

#include <string>

namespace host {

class EGLPbufferContext {
public:
    EGLPbufferContext() = default;
    ~EGLPbufferContext();
    EGLPbufferContext(const EGLPbufferContext&) = delete;
    EGLPbufferContext& operator=(const EGLPbufferContext&) = delete;

    // False, with the reason in error(), when no display, config, surface or context can be had.
    bool create(int width, int height);
    // The pbuffer is replaced by one of the new size; the context stays.
    bool resize(int width, int height);
    void destroy();
    bool makeCurrent();
    void swapBuffers();

    bool isValid() const { return m_context != EGL_NO_CONTEXT; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // 2 or 3: what ENGINE_GLES asked for.
    int requestedVersion() const { return m_requestedVersion; }
    const std::string& error() const { return m_error; }

    // The version ENGINE_GLES selects: 2 for "2", otherwise 3.
    static int versionFromEnvironment();

private:
    bool fail(const char* what);

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    int m_width = 0;
    int m_height = 0;
    int m_requestedVersion = 3;
    std::string m_error;
};

} // namespace host
