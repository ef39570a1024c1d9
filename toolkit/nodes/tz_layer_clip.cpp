// TZLayer: clipping its drawing to a rectangle with the GL scissor test.
#include "toolkit/nodes/tz_layer.h"

#include "app/utils/tz_utils.h"
#include "engine/gl/gl.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

#include <algorithm>

// Limits what a layer and its children draw to a rectangle, kept in the layer's or its parent's
// coordinates and mapped to the viewport as the layer is drawn. visit sends a visible clipping
// layer to visitClipped, which gets the box from computeScissorRect, cuts it by a scissor box
// already in force, draws, and restores the GL state, so clipped layers can nest. Screen captures
// reuse the box saved by the last on-screen draw.
void TZLayer::setClipArea(const eng::Rect& rect, bool inParentSpace) {
    m_clipEnabled = true;
    m_clipArea = rect;
    m_clipInParentSpace = inParentSpace;
}

eng::Rect TZLayer::computeScissorRect() const {
    eng::AffineTransform transform = nodeToWorldTransform();
    // The parent's transform leaves out the layer's own position and scale, so the window stays
    // put while the layer moves behind it.
    if (m_clipInParentSpace) {
        transform =
            getParent() ? getParent()->nodeToWorldTransform() : eng::AffineTransform::identity();
    }
    const eng::Rect world = transform.apply(m_clipArea);
    eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    if (!view) {
        return world;
    }
    const eng::Rect& viewport = view->getViewPortRect();
    const float sx = view->getScaleX();
    const float sy = view->getScaleY();
    // With viewport origin (0, 60) and scale 0.5, a world rectangle at (100, 200) sized 300 x 400
    // becomes (50, 160) sized 150 x 200.
    return eng::Rect(viewport.origin.x + sx * world.origin.x,
                     viewport.origin.y + sy * world.origin.y, sx * world.size.width,
                     sy * world.size.height);
}

void TZLayer::visit() {
    if (!m_clipEnabled || !isVisible()) {
        eng::Layer::visit();
        return;
    }
    visitClipped();
}

void TZLayer::visitClipped() {
    eng::Rect rect;
    if (TZUtils::s_isCaptureScreen) {
        // The cut of the last on-screen draw, or, never drawn on screen, the one it would get.
        rect = m_hasScissorRect ? m_scissorRect : computeScissorRect();
    } else {
        m_scissorRect = computeScissorRect();
        m_hasScissorRect = true;
        rect = m_scissorRect;
    }
    // The null renderer: visited, nothing drawn, no GL to clip.
    if (!eng::Director::getInstance()->getFrameRenderer()) {
        eng::Layer::visit();
        return;
    }
    GLint outer[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, outer);
    const bool outerEnabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;

    int x0 = static_cast<int>(rect.origin.x);
    int y0 = static_cast<int>(rect.origin.y);
    int x1 = x0 + static_cast<int>(rect.size.width);
    int y1 = y0 + static_cast<int>(rect.size.height);
    if (outerEnabled) {
        x0 = std::max(x0, outer[0]);
        y0 = std::max(y0, outer[1]);
        x1 = std::min(x1, outer[0] + outer[2]);
        y1 = std::min(y1, outer[1] + outer[3]);
    }
    // Boxes that do not overlap would give a negative size, which GL rejects while keeping the old
    // box; 0 clips everything.
    glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    glEnable(GL_SCISSOR_TEST);

    eng::Layer::visit();

    // The box is separate state from the test switch, so it is put back even when the test was
    // off.
    glScissor(outer[0], outer[1], outer[2], outer[3]);
    if (!outerEnabled) {
        glDisable(GL_SCISSOR_TEST);
    }
}
