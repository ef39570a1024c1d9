/*
 * Rectangle tests work on edges derived from origin and size, and transforms are built as new
 * values through make(). translated(), scaled() and rotated() put the new step before the existing
 * transform, while concat() puts its argument after it. The Rect form of apply() relies on the
 * Point form for its corners.
 */
#include "engine/core/geometry.h"

#include <algorithm>

namespace eng {

Point Point::normalized() const {
    float len = length();
    // The zero vector has no direction, so it yields (1, 0) instead of dividing by zero.
    return len == 0 ? Point(1, 0) : *this / len;
}

bool Rect::containsPoint(const Point& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

// Touching edges count: x ranges 0 to 10 and 10 to 15 intersect, because 10 < 10 is false.
bool Rect::intersectsRect(const Rect& other) const {
    return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() ||
             getMaxY() < other.getMinY() || other.getMaxY() < getMinY());
}

// An empty rectangle still contributes its origin: (0, 0, 0, 0) with (5, 5, 2, 2) gives (0, 0, 7,
// 7).
Rect Rect::unionWithRect(const Rect& other) const {
    float minX = std::min(getMinX(), other.getMinX());
    float minY = std::min(getMinY(), other.getMinY());
    float maxX = std::max(getMaxX(), other.getMaxX());
    float maxY = std::max(getMaxY(), other.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransform::make(float a, float b, float c, float d, float tx, float ty) {
    AffineTransform t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.tx = tx;
    t.ty = ty;
    return t;
}

// The offset passes through the linear part: under a scale of 2, moving by (3, 0) adds 6 to tx.
AffineTransform AffineTransform::translated(float dx, float dy) const {
    return make(a, b, c, d, tx + a * dx + c * dy, ty + b * dx + d * dy);
}

AffineTransform AffineTransform::scaled(float sx, float sy) const {
    return make(a * sx, b * sx, c * sy, d * sy, tx, ty);
}

AffineTransform AffineTransform::rotated(float radians) const {
    float sine = std::sin(radians);
    float cosine = std::cos(radians);
    return make(a * cosine + c * sine, b * cosine + d * sine, c * cosine - a * sine,
                d * cosine - b * sine, tx, ty);
}

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    return make(a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
                tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty);
}

AffineTransform AffineTransform::invert() const {
    float determinant = a * d - b * c;
    // A singular transform cannot be undone; callers get the identity and no other sign of it.
    if (determinant == 0) {
        return identity();
    }
    float inv = 1.0f / determinant;
    return make(inv * d, -inv * b, -inv * c, inv * a, inv * (c * ty - d * tx),
                inv * (b * tx - a * ty));
}

Point AffineTransform::apply(const Point& p) const {
    return Point(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
}

Size AffineTransform::apply(const Size& s) const {
    return Size(a * s.width + c * s.height, b * s.width + d * s.height);
}

Rect AffineTransform::apply(const Rect& r) const {
    // All four corners are needed, since a rotation can make any of them the extreme. A quarter
    // turn takes (0, 0, 2, 1) to about (-1, 0, 1, 2).
    Point corners[4] = {
        apply(Point(r.getMinX(), r.getMinY())), apply(Point(r.getMaxX(), r.getMinY())),
        apply(Point(r.getMinX(), r.getMaxY())), apply(Point(r.getMaxX(), r.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool AffineTransform::equals(const AffineTransform& o) const {
    return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
}

} // namespace eng
