/*
 * These are plain float value types: operators and transform methods return new values, and only
 * += and -= change their object. Defaults are zero for points, sizes and rectangles and the
 * identity for transforms. Equality compares floats exactly, so computed results may need
 * Point::fuzzyEquals() instead. A Rect stores origin and size and derives its edges on each call,
 * and an AffineTransform maps points, sizes and rectangles through its apply() overloads.
 */
#pragma once
// Points, sizes, rectangles and 2D affine transforms in design points (origin bottom left).

#include <cmath>

namespace eng {

struct Point {
    float x = 0;
    float y = 0;

    constexpr Point() = default;
    constexpr Point(float xValue, float yValue) : x(xValue), y(yValue) {}

    Point operator+(const Point& other) const { return {x + other.x, y + other.y}; }
    Point operator-(const Point& other) const { return {x - other.x, y - other.y}; }
    Point operator-() const { return {-x, -y}; }
    Point operator*(float factor) const { return {x * factor, y * factor}; }
    // Does not check for zero; normalized() tests the length before it divides.
    Point operator/(float divisor) const { return {x / divisor, y / divisor}; }
    Point& operator+=(const Point& other) { return *this = *this + other; }
    Point& operator-=(const Point& other) { return *this = *this - other; }
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point& other) const { return !(*this == other); }

    bool equals(const Point& other) const { return *this == other; }
    // Compares each axis separately, limits included: (0, 0) and (3, 3) match with variance 3,
    // although they are about 4.24 apart.
    bool fuzzyEquals(const Point& other, float variance) const {
        return std::fabs(x - other.x) <= variance && std::fabs(y - other.y) <= variance;
    }
    float length() const { return std::sqrt(x * x + y * y); }
    // Spares the square root when lengths are only compared, as long as the other side is squared
    // too.
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Point& other) const { return (*this - other).length(); }
    float dot(const Point& other) const { return x * other.x + y * other.y; }
    // Positive when other lies counter-clockwise from this vector in a y-up space: (1, 0) with (0,
    // 1) gives 1.
    float cross(const Point& other) const { return x * other.y - y * other.x; }
    Point normalized() const;
    // Angle from the positive x axis, in radians.
    float angle() const { return std::atan2(y, x); }
    // t is not clamped: from (0, 0) to (10, 0), 0.5 gives x = 5 and 1.5 gives x = 15.
    Point lerp(const Point& other, float t) const { return *this + (other - *this) * t; }
};

struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    Size operator*(float factor) const { return {width * factor, height * factor}; }
    Size operator/(float divisor) const { return {width / divisor, height / divisor}; }
    bool operator==(const Size& other) const {
        return width == other.width && height == other.height;
    }
    bool operator!=(const Size& other) const { return !(*this == other); }
    bool equals(const Size& other) const { return *this == other; }
};

// Width and height are taken as given. With a negative width getMaxX() falls below getMinX(), and
// containsPoint() is then false for every point.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Point& o, const Size& s) : origin(o), size(s) {}

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2; }
    float getMaxY() const { return origin.y + size.height; }

    // Edges count as inside.
    bool containsPoint(const Point& point) const;
    bool intersectsRect(const Rect& other) const;
    // The smallest rectangle holding both.
    Rect unionWithRect(const Rect& other) const;
    bool equals(const Rect& other) const { return origin == other.origin && size == other.size; }
    bool operator==(const Rect& other) const { return equals(other); }
    bool operator!=(const Rect& other) const { return !equals(other); }
};

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    // (a, b) is where the unit x vector goes and (c, d) where the unit y vector goes.
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform make(float a, float b, float c, float d, float tx, float ty);

    // An exact test, so a transform that rounding has left slightly off does not count.
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    AffineTransform translated(float dx, float dy) const;
    AffineTransform scaled(float sx, float sy) const;
    // Radians, counter-clockwise in a y-up space.
    AffineTransform rotated(float radians) const;
    // Applies `this` first, then `then`.
    AffineTransform concat(const AffineTransform& then) const;
    // Undoes this transform: for scale 2 and tx 10 the result has scale 0.5 and tx -5, taking 12
    // back to 1.
    AffineTransform invert() const;

    Point apply(const Point& point) const;
    // Applies the linear part only.
    Size apply(const Size& size) const;
    // The axis-aligned bounding box of the transformed rectangle.
    Rect apply(const Rect& rect) const;
    bool equals(const AffineTransform& other) const;
};

} // namespace eng
