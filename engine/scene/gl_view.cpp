/*
 * Maps between design points and frame pixels, and turns raw touch input into dispatched touch
 * objects. Any change of frame or design size goes through updateFit, which derives the scale,
 * viewport and visible area that the point and scissor conversions then read. A touch takes a slot
 * when it begins, keeps it through its moves and frees it on end or cancel. Events are gathered
 * into one set per call and sent together, and scissor calls go to the director's frame renderer
 * if there is one.
 */
#include "engine/scene/gl_view.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/core/set.h"
#include "engine/input/touch.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/frame_renderer.h"

#include <algorithm>

namespace eng {

// This one event object accompanies every dispatch for the life of the view.
GLView::GLView() : m_event(Event::create()) {
    m_event->retain();
}

GLView::~GLView() {
    resetTouches();
    m_event->release();
}

bool GLView::initWithFrameSize(float width, float height) {
    setFrameSize(width, height);
    return true;
}

void GLView::setFrameSize(float width, float height) {
    m_frameSize = {width, height};
    updateFit();
}

void GLView::setScissorInPoints(float x, float y, float width, float height) {
    if (FrameRenderer* renderer = Director::getInstance()->getFrameRenderer()) {
        // Points are scaled and then shifted by the viewport origin, which is negative on a
        // cropped axis. With scale 2.5 and origin y -80, a y of 32 points lands on pixel 0.
        // getScissorRect applies the inverse.
        renderer->setScissorInPixels(Rect(x * m_scale + m_viewPort.origin.x,
                                          y * m_scale + m_viewPort.origin.y, width * m_scale,
                                          height * m_scale));
    }
}

bool GLView::isScissorEnabled() const {
    FrameRenderer* renderer = Director::getInstance()->getFrameRenderer();
    return renderer && renderer->isScissorEnabled();
}

Rect GLView::getScissorRect() const {
    FrameRenderer* renderer = Director::getInstance()->getFrameRenderer();
    if (!renderer || m_scale == 0) {
        return Rect();
    }
    Rect pixels = renderer->getScissorInPixels();
    return Rect((pixels.origin.x - m_viewPort.origin.x) / m_scale,
                (pixels.origin.y - m_viewPort.origin.y) / m_scale, pixels.size.width / m_scale,
                pixels.size.height / m_scale);
}

// The fit is the same whatever policy is passed. An invalid size leaves the previous design size
// in force.
void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    if (width <= 0 || height <= 0) {
        log("GLView::setDesignResolutionSize: invalid size %gx%g", width, height);
        return;
    }
    m_designSize = {width, height};
    m_hasDesignResolution = true;
    updateFit();
}

void GLView::updateFit() {
    // Until a design size is set, the design follows the frame, which gives scale 1 and no
    // cropping.
    if (!m_hasDesignResolution) {
        m_designSize = m_frameSize;
    }
    const Size& frame = m_frameSize;
    const Size& design = m_designSize;
    // An empty frame or design would make the scale zero or a division by zero, so scale 1 is used
    // until both sizes are positive.
    if (frame.width <= 0 || frame.height <= 0 || design.width <= 0 || design.height <= 0) {
        m_scale = 1;
        m_viewPort = Rect(0, 0, frame.width, frame.height);
        m_visibleSize = design;
        m_visibleOrigin = Point();
        return;
    }
    // The larger ratio fills the frame and crops the other axis. For a 1200 x 640 frame and a 480
    // x 320 design the ratios are 2.5 and 2, so the scale is 2.5. The viewport is then 1200 x 800
    // at y -80, and the visible area is 480 x 256 points from (0, 32).
    m_scale = std::max(frame.width / design.width, frame.height / design.height);
    const float viewWidth = design.width * m_scale;
    const float viewHeight = design.height * m_scale;
    m_viewPort =
        Rect((frame.width - viewWidth) / 2, (frame.height - viewHeight) / 2, viewWidth, viewHeight);
    m_visibleSize = {frame.width / m_scale, frame.height / m_scale};
    m_visibleOrigin = {(design.width - m_visibleSize.width) / 2,
                       (design.height - m_visibleSize.height) / 2};
}

Point GLView::frameToView(const Point& framePixel) const {
    // Touch pixels count y down from the frame's top, while the viewport origin counts up from the
    // bottom, so the viewport's top edge is worked out first. In the 1200 x 640 example it is 640
    // - (-80 + 800) = -80, and pixel y 0 becomes 80 / 2.5 = 32. The result still counts down from
    // the design's top.
    const float top = m_frameSize.height - (m_viewPort.origin.y + m_viewPort.size.height);
    return {(framePixel.x - m_viewPort.origin.x) / m_scale, (framePixel.y - top) / m_scale};
}

Point GLView::viewToFrame(const Point& viewPoint) const {
    const float top = m_frameSize.height - (m_viewPort.origin.y + m_viewPort.size.height);
    return {viewPoint.x * m_scale + m_viewPort.origin.x, viewPoint.y * m_scale + top};
}

int GLView::slotOf(intptr_t id) const {
    for (int slot = 0; slot < kMaxTouches; ++slot) {
        // The pointer is tested first because ids are not cleared when a slot is freed, so an old
        // id may still be stored there.
        if (m_touches[slot] && m_touchIds[slot] == id) {
            return slot;
        }
    }
    return -1;
}

void GLView::handleTouchesBegin(int count, const intptr_t ids[], const float xs[],
                                const float ys[]) {
    ENG_ASSERT_MAIN_THREAD();
    Set* touches = Set::create();
    for (int i = 0; i < count; ++i) {
        if (slotOf(ids[i]) >= 0) {
            log("GLView: touch %ld began twice, ignored", static_cast<long>(ids[i]));
            continue;
        }
        // The lowest free slot is taken, and its index becomes the touch's id. Platform ids 70 and
        // 91 get 0 and 1; once 70 ends, the next touch gets 0 again.
        Touch** freeSlot = std::find(std::begin(m_touches), std::end(m_touches), nullptr);
        if (freeSlot == std::end(m_touches)) {
            log("GLView: more than %d touches, touch %ld ignored", kMaxTouches,
                static_cast<long>(ids[i]));
            continue;
        }
        const int slot = static_cast<int>(freeSlot - std::begin(m_touches));
        Touch* touch = Touch::create();
        // This reference belongs to the slot and keeps the touch alive between events, until an
        // end, a cancel or resetTouches.
        touch->retain();
        const Point view = frameToView({xs[i], ys[i]});
        touch->setTouchInfo(slot, view.x, view.y);
        touch->setTimestamp(Clock::wallMs());
        m_touches[slot] = touch;
        m_touchIds[slot] = ids[i];
        touches->addObject(touch);
    }
    // Touches are recorded even without a dispatcher, so one set later still receives their moves
    // and ends.
    if (touches->count() > 0 && m_dispatcher) {
        m_dispatcher->touchesBegan(touches, m_event);
    }
}

void GLView::handleTouchesMove(int count, const intptr_t ids[], const float xs[],
                               const float ys[]) {
    handleTouchesUpdate(Phase::Move, count, ids, xs, ys);
}

void GLView::handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesUpdate(Phase::End, count, ids, xs, ys);
}

void GLView::handleTouchesCancel(int count, const intptr_t ids[], const float xs[],
                                 const float ys[]) {
    handleTouchesUpdate(Phase::Cancel, count, ids, xs, ys);
}

void GLView::handleTouchesUpdate(Phase phase, int count, const intptr_t ids[], const float xs[],
                                 const float ys[]) {
    ENG_ASSERT_MAIN_THREAD();
    Set* touches = Set::create();
    for (int i = 0; i < count; ++i) {
        const int slot = slotOf(ids[i]);
        // Ids without a slot are skipped: their begin was refused, or resetTouches has dropped
        // them since.
        if (slot < 0) {
            continue;
        }
        Touch* touch = m_touches[slot];
        const Point view = frameToView({xs[i], ys[i]});
        touch->setTouchInfo(slot, view.x, view.y);
        touch->setTimestamp(Clock::wallMs());
        touches->addObject(touch);
        // Slots are freed before the dispatch, so a handler that causes a new begin finds them
        // available.
        if (phase != Phase::Move) {
            // The set keeps the touch alive through the dispatch.
            m_touches[slot] = nullptr;
            touch->release();
        }
    }
    if (touches->count() == 0 || !m_dispatcher) {
        return;
    }
    switch (phase) {
    case Phase::Move:
        m_dispatcher->touchesMoved(touches, m_event);
        break;
    case Phase::End:
        m_dispatcher->touchesEnded(touches, m_event);
        break;
    case Phase::Cancel:
        m_dispatcher->touchesCancelled(touches, m_event);
        break;
    }
}

// The touches are dropped without a cancel being dispatched. Later moves or ends for their ids are
// ignored until those ids begin again.
void GLView::resetTouches() {
    for (Touch*& touch : m_touches) {
        safeRelease(touch);
    }
}

} // namespace eng
