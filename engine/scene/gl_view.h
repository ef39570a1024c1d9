#pragma once
// The view base: the frame in pixels, the design resolution fitted into it, and the touch entry
// points that turn frame pixels into touches for the dispatcher.
//
// NO_BORDER fitting of a design size (dw, dh) into a frame (fw, fh):
//   s = max(fw / dw, fh / dh), scaleX = scaleY = s
//   viewport = ((fw - dw s) / 2, (fh - dh s) / 2, dw s, dh s)   (origin <= 0 when cropped)
//   visible size = frame / s, visible origin = ((dw - vw) / 2, (dh - vh) / 2)
// A touch at frame pixel (px, py), y down, arrives in view space (design points, y down) at
//   ((px - vpX) / s, (py - vpTop) / s), vpTop = fh - (vpY + vpH).
// Before a design resolution is set, the design size is the frame and s is 1.

#include "engine/core/geometry.h"
#include "engine/core/object.h"

#include <cstdint>

namespace eng {

class Event;
class Set;
class Touch;
class TouchDispatcher;

enum class ResolutionPolicy { NO_BORDER };

class GLView : public Object {
public:
    static constexpr int kMaxTouches = 10;

    ~GLView() override;

    const Size& getFrameSize() const { return m_frameSize; }
    virtual void setFrameSize(float width, float height);
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return m_designSize; }
    float getScaleX() const { return m_scale; }
    float getScaleY() const { return m_scale; }
    const Rect& getViewPortRect() const { return m_viewPort; }
    const Size& getVisibleSize() const { return m_visibleSize; }
    const Point& getVisibleOrigin() const { return m_visibleOrigin; }

    // Scissoring in design points (origin bottom left), through the director's frame renderer;
    // without one (the null renderer) nothing is clipped and the rectangle reads empty.
    void setScissorInPoints(float x, float y, float width, float height);
    bool isScissorEnabled() const;
    Rect getScissorRect() const;

    // Shows the frame just drawn.
    virtual void swapBuffers() = 0;

    // The dispatcher the touch entry points feed (not retained; the director sets its own).
    void setTouchDispatcher(TouchDispatcher* dispatcher) { m_dispatcher = dispatcher; }
    TouchDispatcher* getTouchDispatcher() const { return m_dispatcher; }

    // `count` touches with platform ids and frame pixels (y down). Each platform id keeps one
    // Touch from begin to end or cancel; its getID() is the slot it was given (the lowest free
    // one of kMaxTouches). Touches are stamped with Clock::wallMs(). A begin for an id already
    // down, or beyond kMaxTouches fingers, is dropped with a log line; moves, ends and cancels
    // of unknown ids are ignored.
    void handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]);
    void handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[]);

    // Frame pixels (y down) to view space (design points, y down), and back.
    Point frameToView(const Point& framePixel) const;
    Point viewToFrame(const Point& viewPoint) const;

    // Forgets every touch in progress without dispatching (tests reset the engine).
    void resetTouches();

protected:
    GLView();
    // Sets the frame and, with no design resolution yet, the identity fit.
    bool initWithFrameSize(float width, float height);

private:
    enum class Phase { Move, End, Cancel };

    void updateFit();
    int slotOf(intptr_t id) const;
    void handleTouchesUpdate(Phase phase, int count, const intptr_t ids[], const float xs[],
                             const float ys[]);

    Size m_frameSize;
    Size m_designSize;
    bool m_hasDesignResolution = false;
    float m_scale = 1;
    Rect m_viewPort;
    Size m_visibleSize;
    Point m_visibleOrigin;

    TouchDispatcher* m_dispatcher = nullptr;
    Event* m_event = nullptr;
    Touch* m_touches[kMaxTouches] = {};
    intptr_t m_touchIds[kMaxTouches] = {};
};

} // namespace eng
