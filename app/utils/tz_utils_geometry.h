#pragma once
// Geometry and node helpers of TZUtils: design-to-pixel conversions, angles, rectangles,
// world-space boxes, anchor changes that keep a node in place, visibility up the tree, the click
// debounce and the bezier-path reader. Main thread.
//
// Design coordinates are the design resolution's points; pixels are the GL view's. The view's
// scale and viewport come from eng::Director::getInstance()->getOpenGLView().

#include "engine/core/geometry.h"

#include <vector>

namespace eng {
class Array;
class Node;
class Scene;
class TransitionScene;
} // namespace eng

// How a design coordinate is placed against the visible screen edges: kTZAlignmentStart
// against the visible left (or bottom) edge, kTZAlignmentEnd against the visible right (or
// top) edge, any other value in plain design space.
using TZAlignment = int;
inline constexpr TZAlignment kTZAlignmentDesign = 0;
inline constexpr TZAlignment kTZAlignmentStart = 1;
inline constexpr TZAlignment kTZAlignmentEnd = 2;

class TZUtilsGeometry {
public:
    // Replaces the running scene, inside a fade through black of `duration` seconds unless the
    // duration is 0.
    static void showScene(eng::Scene* scene, float duration);
    // Replaces the running scene with the transition.
    static void showScene(eng::TransitionScene* transition);

    // Design units to pixels: x = scaleX * value + viewport x, then minus the viewport x for
    // kTZAlignmentStart or plus it for kTZAlignmentEnd; truncated.
    static int design2RuntimeX(float value, TZAlignment alignment);
    static int design2RuntimeY(float value, TZAlignment alignment);
    // scale * value, truncated.
    static int design2RuntimeW(float value);
    static int design2RuntimeH(float value);
    // pixels / scale.
    static float runtime2DesignW(float pixels);
    static float runtime2DesignH(float pixels);

    // Angles, with the single-precision constants the drawing code was tuned with.
    static constexpr float kPi = 3.1415927f;
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kHalfPi = 1.5707964f;
    static float radianToDegree(float radians);
    static float degreeToRadian(float degrees);
    // The slope angle of the line from b to a in -pi/2..pi/2: 0 when a.y == b.y, pi/2 when
    // a.x == b.x, else atan(dy / dx).
    static float twoPointRadian(const eng::Point& a, const eng::Point& b);
    // The direction of the vector from b to a in 0..2pi; equal points give pi.
    static float twoPointRadianNormal(const eng::Point& a, const eng::Point& b);
    static float twoPointRadianNormal(const eng::Point* a, const eng::Point* b);
    // |a - b| in degrees folded into 0..180.
    static float subDegree(float a, float b);

    // Rectangles.
    // Grows the rectangle to the smallest one that also holds the point.
    static void rectAdd(eng::Rect& rect, float x, float y);
    static void rectAdd(eng::Rect& rect, const eng::Point& point);
    // Mirrors the rectangle inside a space of that height (width).
    static void rectInvertY(eng::Rect& rect, float height);
    static void rectInvertX(eng::Rect& rect, float width);
    // Scales the size by the factor about the centre.
    static void zoomRect(eng::Rect& rect, float factor);
    // The node's bounding box carried into world space (axis-aligned); a node without a parent
    // gives its plain bounding box.
    static eng::Rect calculateAABBInWorld(const eng::Node* node);
    // The smallest rectangle holding the rectangle and the node's world box.
    static eng::Rect combineAABBInWorld(const eng::Rect& rect, const eng::Node* node);
    // The smallest rectangle holding the world boxes of the nodes up to a null; the zero
    // rectangle when the first is null.
    static eng::Rect combineAABBInWorld(const eng::Node* first, ...);

    // Anchor changes that keep the node where it is on screen.
    // Moves the position by scale * (new - old anchor) * content size: right for unrotated
    // nodes.
    static void setNodeAnchorPoint(eng::Node* node, const eng::Point& anchor);
    // Makes the world point the anchor, rotation and scale included. The node needs a parent
    // and a content size; without them it is left alone with a log line.
    static void setNodeAnchorPointWorldPos(eng::Node* node, const eng::Point& world);
    // setNodeAnchorPointWorldPos with the midpoint of the two world points.
    static void setNodeAnchorPointCenterTwoWorldPos(eng::Node* node, const eng::Point& a,
                                                    const eng::Point& b);
    // The anchor in 0..1 units, through world space, so it holds under rotation.
    static void setNodeAnchorPoint2(eng::Node* node, const eng::Point& anchor);
    // The node and every ancestor are visible; true for null.
    static bool isVisibleInParent(const eng::Node* node);

    // Point lists: vectors of individually allocated points owned by the holder.
    static std::vector<eng::Point*>* cloneCcpArray(const std::vector<eng::Point*>& points);
    static void clearCcpArray(std::vector<eng::Point*>& points);
    // Clears and deletes the list; null does nothing.
    static void releaseCcpArray(std::vector<eng::Point*>* points);

    // Click debounce by key, on TZUtils::millisecond(): true, recording now, when the key has
    // no recorded time or more than `milliseconds` have passed since it; false otherwise,
    // keeping the recorded time.
    static bool canClick(const char* key, long milliseconds);
    // The key "_default_".
    static bool canClick(long milliseconds);
    // Sets a recorded time to 0 so the next click passes; unknown keys stay unknown.
    static void resetCanClick(const char* key);

    // A property list with "points" (texts "{x,y}|{x,y}|{x,y}": anchor, first and second
    // handle) and "curves" (texts of entry numbers "0,1,2"): one array of actions per curve, a
    // place at the first entry, then a bezier-to of `duration` seconds per further number n,
    // from entry n - 1's second handle and entry n's first handle to entry n's anchor. Closed,
    // the last number of a curve becomes a segment back to entry 0's anchor. Autoreleased; null
    // with a log line for an unreadable file, an entry number out of range or a points text
    // without exactly two '|'.
    static eng::Array* readBezierActionPlist(const char* file, float duration, bool closed);

    // True only while a node is drawn into an off-screen capture; the touchable layer then keeps
    // the clipping rectangle of its last on-screen draw.
    static bool s_isCaptureScreen;

protected:
    TZUtilsGeometry() = delete;
};
