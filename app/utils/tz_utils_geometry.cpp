// Design-to-pixel conversions, angles, rectangles and world-space boxes of TZUtilsGeometry.

#include "app/utils/tz_utils_geometry.h"

#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/node.h"

#include <cmath>
#include <cstdarg>

namespace {

// Converts between design units and pixels and works out angles and rectangles. The conversions
// read the scale, and for positions the viewport, from the director's GL view on each call, so a
// view must exist by then. twoPointRadianNormal refines the result of twoPointRadian, and the
// box-combining functions build on calculateAABBInWorld.
const eng::GLView& view() {
    return *eng::Director::getInstance()->getOpenGLView();
}

int placed(float scaled, float origin, TZAlignment alignment) {
    // With 20 scaled and an origin of 30, start gives 20, end 80 and plain design 50. The casts
    // cut toward zero, so -3.7 gives -3.
    const float value = scaled + origin;
    if (alignment == kTZAlignmentStart) {
        return static_cast<int>(value - origin);
    }
    if (alignment == kTZAlignmentEnd) {
        return static_cast<int>(value + origin);
    }
    return static_cast<int>(value);
}

} // namespace

bool TZUtilsGeometry::s_isCaptureScreen = false;

int TZUtilsGeometry::design2RuntimeX(float value, TZAlignment alignment) {
    const eng::GLView& glView = view();
    return placed(glView.getScaleX() * value, glView.getViewPortRect().origin.x, alignment);
}

int TZUtilsGeometry::design2RuntimeY(float value, TZAlignment alignment) {
    const eng::GLView& glView = view();
    return placed(glView.getScaleY() * value, glView.getViewPortRect().origin.y, alignment);
}

int TZUtilsGeometry::design2RuntimeW(float value) {
    return static_cast<int>(view().getScaleX() * value);
}

int TZUtilsGeometry::design2RuntimeH(float value) {
    return static_cast<int>(view().getScaleY() * value);
}

float TZUtilsGeometry::runtime2DesignW(float pixels) {
    return pixels / view().getScaleX();
}

float TZUtilsGeometry::runtime2DesignH(float pixels) {
    return pixels / view().getScaleY();
}

float TZUtilsGeometry::radianToDegree(float radians) {
    return radians * 57.29578f;
}

float TZUtilsGeometry::degreeToRadian(float degrees) {
    return degrees * 0.017453292f;
}

float TZUtilsGeometry::twoPointRadian(const eng::Point& a, const eng::Point& b) {
    // Tested before x, so equal points give 0; the x test then keeps the division from a zero
    // divisor.
    if (a.y == b.y) {
        return 0;
    }
    if (a.x == b.x) {
        return kHalfPi;
    }
    return std::atan((a.y - b.y) / (a.x - b.x));
}

float TZUtilsGeometry::twoPointRadianNormal(const eng::Point& a, const eng::Point& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    // The slope is the same for both directions, so the signs of dx and dy decide what to add:
    // (-1, 1) has the slope angle -pi/4 and gives 3pi/4, (-1, -1) has pi/4 and gives 5pi/4.
    const float t = twoPointRadian(a, b);
    if (dx > 0 && dy <= 0) {
        return t < 0 ? t + kTwoPi : t;
    }
    if (dx <= 0 && dy <= 0) {
        return t + kPi;
    }
    if (dx <= 0 && dy > 0) {
        return t < 0 ? t + kPi : t;
    }
    return t;
}

float TZUtilsGeometry::twoPointRadianNormal(const eng::Point* a, const eng::Point* b) {
    return twoPointRadianNormal(*a, *b);
}

float TZUtilsGeometry::subDegree(float a, float b) {
    // One fold is enough while a and b differ by at most 360: 350 and 10 give 340, then 20.
    const float d = a - b;
    if (d < -180) {
        return d + 360;
    }
    if (d < 0) {
        return -d;
    }
    if (d > 180) {
        return 360 - d;
    }
    return d;
}

void TZUtilsGeometry::rectAdd(eng::Rect& rect, float x, float y) {
    rect = rect.unionWithRect(eng::Rect(x, y, 0, 0));
}

void TZUtilsGeometry::rectAdd(eng::Rect& rect, const eng::Point& point) {
    rectAdd(rect, point.x, point.y);
}

void TZUtilsGeometry::rectInvertY(eng::Rect& rect, float height) {
    // In a space of height 100, y 10 and height 20 give y 70; a second call restores 10.
    rect.origin.y = height - rect.origin.y - rect.size.height;
}

void TZUtilsGeometry::rectInvertX(eng::Rect& rect, float width) {
    rect.origin.x = width - rect.origin.x - rect.size.width;
}

void TZUtilsGeometry::zoomRect(eng::Rect& rect, float factor) {
    // The origin moves first, since it needs the old size: x 0, width 100 and factor 2 give x -50
    // and width 200.
    rect.origin.x -= rect.size.width * (factor - 1) / 2;
    rect.origin.y -= rect.size.height * (factor - 1) / 2;
    rect.size.width *= factor;
    rect.size.height *= factor;
}

eng::Rect TZUtilsGeometry::calculateAABBInWorld(const eng::Node* node) {
    const eng::Rect box = node->boundingBox();
    const eng::Node* parent = node->getParent();
    // The box is already in the parent's coordinates, so the parent's transform is used; the
    // node's own would count twice.
    return parent ? parent->nodeToWorldTransform().apply(box) : box;
}

eng::Rect TZUtilsGeometry::combineAABBInWorld(const eng::Rect& rect, const eng::Node* node) {
    return rect.unionWithRect(calculateAABBInWorld(node));
}

eng::Rect TZUtilsGeometry::combineAABBInWorld(const eng::Node* first, ...) {
    if (!first) {
        return eng::Rect();
    }
    // Starts from a real box, since a zero rectangle could pull the world origin into the union.
    eng::Rect box = calculateAABBInWorld(first);
    va_list nodes;
    va_start(nodes, first);
    // The argument list must end in a null pointer, which is what stops this loop.
    while (const eng::Node* node = va_arg(nodes, const eng::Node*)) {
        box = box.unionWithRect(calculateAABBInWorld(node));
    }
    va_end(nodes);
    return box;
}
