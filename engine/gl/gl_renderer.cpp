/*
 * Brackets each frame with GL state and ties the engine's GL objects to the life of the context.
 * start() reads the capabilities, loads the programs and hands this object to the director, which
 * then drives frames through the FrameRenderer overrides; stop() undoes this. Both need the
 * context to be current, and the registered handlers stay in their lists, so they serve later
 * restarts as well.
 */
#include "engine/gl/gl_renderer.h"

#include "engine/core/main_thread.h"
#include "engine/gl/gl.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng {

// The instance is never deleted, so no destructor runs at process exit, when the context may be
// gone.
GLRenderer* GLRenderer::getInstance() {
    static GLRenderer* instance = new GLRenderer();
    return instance;
}

bool GLRenderer::start() {
    ENG_ASSERT_MAIN_THREAD();
    GLCaps::readFromCurrentContext();
    // A failed program doesn't cut the start short: the renderer is still installed and the
    // handlers still run, and only the return value tells of it.
    bool ok = ShaderCache::getInstance()->loadDefaultPrograms();
    glClearColor(0, 0, 0, 1);
    glDisable(GL_DEPTH_TEST);
    Director::getInstance()->setFrameRenderer(this);
    m_started = true;
    // By index: a handler may add another.
    for (size_t i = 0; i < m_startHandlers.size(); ++i) {
        m_startHandlers[i]();
    }
    return ok;
}

void GLRenderer::addStartHandler(std::function<void()> handler) {
    if (m_started) {
        handler();
    }
    m_startHandlers.push_back(std::move(handler));
}

void GLRenderer::addStopHandler(std::function<void()> handler) {
    m_stopHandlers.push_back(std::move(handler));
}

void GLRenderer::stop() {
    // Handlers go first, while the cached programs and the capabilities are still there for them
    // to use.
    for (size_t i = 0; i < m_stopHandlers.size(); ++i) {
        m_stopHandlers[i]();
    }
    ShaderCache::getInstance()->purge();
    // Another renderer may have been installed since start(), and that one is left in place.
    if (Director::getInstance()->getFrameRenderer() == this) {
        Director::getInstance()->setFrameRenderer(nullptr);
    }
    GLCaps::reset();
    m_started = false;
}

void GLRenderer::beginFrame() {
    setupFrame();
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GLRenderer::setupFrame() {
    ENG_ASSERT_MAIN_THREAD();
    Director::getInstance()->setViewport();
    glBlendEquation(GL_FUNC_ADD);
}

void GLRenderer::endFrame() {
    gl::unbindBuffers();
}

void GLRenderer::applyViewport(const Rect& viewport) {
    glViewport(static_cast<GLint>(std::lround(viewport.origin.x)),
               static_cast<GLint>(std::lround(viewport.origin.y)),
               static_cast<GLsizei>(std::lround(viewport.size.width)),
               static_cast<GLsizei>(std::lround(viewport.size.height)));
}

} // namespace eng

namespace eng {

// Rounding outwards keeps partly covered pixels: a box from x 10.4 to 20.2 becomes 10 to 21, width
// 11. Rounding the width by itself would give 10 and lose the last column.
void GLRenderer::setScissorInPixels(const Rect& box) {
    const GLint x = static_cast<GLint>(std::floor(box.getMinX()));
    const GLint y = static_cast<GLint>(std::floor(box.getMinY()));
    const GLint right = static_cast<GLint>(std::ceil(box.getMaxX()));
    const GLint top = static_cast<GLint>(std::ceil(box.getMaxY()));
    glEnable(GL_SCISSOR_TEST);
    // glScissor rejects negative sizes, so an inverted box becomes an empty one, which clips
    // everything.
    glScissor(x, y, std::max(0, right - x), std::max(0, top - y));
}

bool GLRenderer::isScissorEnabled() const {
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

// GL keeps the box while the test is off, so ask isScissorEnabled() whether it has an effect.
Rect GLRenderer::getScissorInPixels() const {
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return Rect(float(box[0]), float(box[1]), float(box[2]), float(box[3]));
}

} // namespace eng
