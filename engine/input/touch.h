#pragma once
// One finger on the screen, and the empty event object handed to touch delegates.
//
// A touch keeps its locations in the view's space (design points, y pointing down) and derives
// the GL ones (origin bottom left) from the design height. Everything comes from setTouchInfo,
// so touches made by hand (replays, the canvas's bezier grab) behave like dispatched ones.

#include "engine/core/geometry.h"
#include "engine/core/object.h"

#include <cstdint>
#include <functional>

namespace eng {

// The design height used to turn view locations into GL ones (y = height - viewY). The director
// installs one that returns its win size height; until then it is 1024. An empty function
// restores the default.
void setTouchViewHeightProvider(std::function<float()> provider);
float touchViewHeight();

class Event : public Object {
public:
    static Event* create();
    bool init() { return true; }
};

class Touch : public Object {
public:
    static Touch* create();
    bool init() { return true; }

    int getID() const { return m_id; }

    // Design points, y down.
    Point getLocationInView() const { return m_point; }
    Point getPreviousLocationInView() const { return m_previousPoint; }
    Point getStartLocationInView() const { return m_startPoint; }

    // GL coordinates: (x, viewHeight - y).
    Point getLocation() const;
    Point getPreviousLocation() const;
    Point getStartLocation() const;
    // getLocation() - getPreviousLocation(), in GL coordinates.
    Point getDelta() const;

    // Moves the touch to (x, y) in view space; the previous location becomes the old one. The
    // first call also sets the start and previous locations.
    void setTouchInfo(int id, float x, float y);

    // Milliseconds from eng::Clock, stamped by the view before dispatch.
    int64_t getTimestamp() const { return m_timestamp; }
    void setTimestamp(int64_t ms) { m_timestamp = ms; }

private:
    int m_id = 0;
    bool m_started = false;
    Point m_point;
    Point m_previousPoint;
    Point m_startPoint;
    int64_t m_timestamp = 0;
};

} // namespace eng
