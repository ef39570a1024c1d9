/*
 * Stores a touch's locations in view space and converts them to GL space each time they are read.
 * The height for that comes from one process-wide provider, or from a default when none is
 * installed. A change of provider therefore shows at once in touches that already exist.
 */
#include "engine/input/touch.h"

#include "engine/core/main_thread.h"

#include <utility>

namespace eng {

namespace {

constexpr float kDefaultViewHeight = 1024;

// The local static is built on the first call, so it is ready whenever it is asked for.
std::function<float()>& viewHeightProvider() {
    static std::function<float()> provider;
    return provider;
}

Point toGL(const Point& view) {
    return {view.x, touchViewHeight() - view.y};
}

} // namespace

void setTouchViewHeightProvider(std::function<float()> provider) {
    ENG_ASSERT_MAIN_THREAD();
    viewHeightProvider() = std::move(provider);
}

float touchViewHeight() {
    const auto& provider = viewHeightProvider();
    return provider ? provider() : kDefaultViewHeight;
}

Event* Event::create() {
    return eng::create<Event>();
}

Touch* Touch::create() {
    return eng::create<Touch>();
}

Point Touch::getLocation() const {
    return toGL(m_point);
}

Point Touch::getPreviousLocation() const {
    return toGL(m_previousPoint);
}

Point Touch::getStartLocation() const {
    return toGL(m_startPoint);
}

Point Touch::getDelta() const {
    // The height cancels out: from view y 230 to 250 the result is -20 for any fixed height.
    return getLocation() - getPreviousLocation();
}

void Touch::setTouchInfo(int id, float x, float y) {
    const Point point(x, y);
    if (m_started) {
        // This has to run before m_point is overwritten below.
        m_previousPoint = m_point;
    } else {
        m_started = true;
        m_startPoint = point;
        m_previousPoint = point;
    }
    m_id = id;
    m_point = point;
}

} // namespace eng
