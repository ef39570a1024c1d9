/*
 * Builds an OpenGL ES context on Mesa's surfaceless EGL platform with a pbuffer as its default
 * framebuffer. The create step works down a chain of display, config and context, then leaves the
 * surface to resize, which also makes the context current. A failure at any link goes through
 * fail, which records the reason and tears down what was built so far. The handles double as
 * state: EGL_NO_DISPLAY means there is nothing to tear down, and EGL_NO_CONTEXT makes resize and
 * makeCurrent return false.
 */
#include "host/egl_pbuffer_context.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

// The match is exact: "2" gives 2, while an unset variable, "2.0" or "3" all give 3.
int EGLPbufferContext::versionFromEnvironment() {
    const char* value = std::getenv("ENGINE_GLES");
    return (value && std::strcmp(value, "2") == 0) ? 2 : 3;
}

EGLPbufferContext::~EGLPbufferContext() {
    destroy();
}

// The error code is read before destroy() runs, because each EGL call there would replace it.
// m_error outlives the teardown, so error() still gives the reason. Text beyond 159 characters is
// cut off.
bool EGLPbufferContext::fail(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, eglGetError());
    m_error = text;
    destroy();
    return false;
}

bool EGLPbufferContext::create(int width, int height) {
    m_requestedVersion = versionFromEnvironment();
    if (m_requestedVersion == 2) {
        // Must be set before the display is opened: Mesa reads it when creating the context.
        setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 1);
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        return fail("EGL has no eglGetPlatformDisplayEXT");
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (m_display == EGL_NO_DISPLAY) {
        return fail("no surfaceless EGL display");
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(m_display, &major, &minor)) {
        // With the handle cleared, destroy() returns at once instead of working on a display that
        // was not initialized.
        m_display = EGL_NO_DISPLAY;
        return fail("eglInitialize failed");
    }
    // The sizes are minimums and no depth bits are asked for, so drawing code cannot count on a
    // depth buffer.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(m_display, configAttribs, &m_config, 1, &count) || count < 1) {
        return fail("no RGBA8 + stencil 8 pbuffer config");
    }
    // The bound API decides what kind of context eglCreateContext makes, so this has to come
    // first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        return fail("eglBindAPI(OpenGL ES) failed");
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, m_requestedVersion, EGL_NONE};
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT) {
        return fail("eglCreateContext failed");
    }
    return resize(width, height);
}

// The new surface is current before the old one is destroyed, so the context is not left without a
// surface in between. On the first call, from create, there is no old one. A failure here costs
// the context as well, since fail() destroys everything.
bool EGLPbufferContext::resize(int width, int height) {
    if (m_context == EGL_NO_CONTEXT) {
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(m_display, m_config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        return fail("eglCreatePbufferSurface failed");
    }
    if (!eglMakeCurrent(m_display, surface, surface, m_context)) {
        eglDestroySurface(m_display, surface);
        return fail("eglMakeCurrent failed");
    }
    if (m_surface != EGL_NO_SURFACE) {
        eglDestroySurface(m_display, m_surface);
    }
    m_surface = surface;
    m_width = width;
    m_height = height;
    return true;
}

void EGLPbufferContext::destroy() {
    if (m_display == EGL_NO_DISPLAY) {
        return;
    }
    // EGL puts off destroying a context or surface that is still current, so both are released
    // first.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != EGL_NO_CONTEXT) {
        eglDestroyContext(m_display, m_context);
    }
    if (m_surface != EGL_NO_SURFACE) {
        eglDestroySurface(m_display, m_surface);
    }
    eglTerminate(m_display);
    m_display = EGL_NO_DISPLAY;
    m_context = EGL_NO_CONTEXT;
    m_surface = EGL_NO_SURFACE;
}

bool EGLPbufferContext::makeCurrent() {
    return m_context != EGL_NO_CONTEXT &&
           eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

void EGLPbufferContext::swapBuffers() {
    if (m_surface != EGL_NO_SURFACE) {
        eglSwapBuffers(m_display, m_surface);
    }
}

} // namespace host
