/*
 * Joins the engine's view to the pbuffer context: the view takes its first size from the context,
 * and later size changes reach the pbuffer before the engine's base view.
 */
#include "host/headless_gl_view.h"

#include "engine/core/log.h"
#include "host/egl_pbuffer_context.h"

#include <cmath>

namespace host {

HeadlessGLView* HeadlessGLView::create(EGLPbufferContext* context) {
    return eng::create<HeadlessGLView>(context);
}

bool HeadlessGLView::init(EGLPbufferContext* context) {
    if (!context || !context->isValid()) {
        eng::log("HeadlessGLView: no GL context");
        return false;
    }
    m_context = context;
    return initWithFrameSize(static_cast<float>(context->width()),
                             static_cast<float>(context->height()));
}

// Sizes are rounded to whole pixels, so 479.6 counts as 480, and an equal size leaves the pbuffer
// alone. If the resize fails, the base class is not told and the view keeps its former size.
void HeadlessGLView::setFrameSize(float width, float height) {
    int w = static_cast<int>(std::lround(width));
    int h = static_cast<int>(std::lround(height));
    if (m_context && (w != m_context->width() || h != m_context->height()) &&
        !m_context->resize(w, h)) {
        eng::log("HeadlessGLView: cannot resize the frame to %dx%d: %s", w, h,
                 m_context->error().c_str());
        return;
    }
    GLView::setFrameSize(width, height);
}

void HeadlessGLView::swapBuffers() {
    if (m_context) {
        m_context->swapBuffers();
    }
}

} // namespace host
