#pragma once
// Immediate-mode drawing of points, lines and filled shapes, in node space under the current
// model-view and projection matrices, with the uniform-colour program.
//
// They never touch the blend state: callers set blending first and it applies as set. Each
// call is one draw call; under the null renderer they draw and count nothing. The colour of
// the outlines and the ellipse is the one set by drawColor4B/4F (opaque white at start), as
// given, not premultiplied.

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <cstdint>

namespace eng::draw {

void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void drawColor4F(float r, float g, float b, float a);
// glLineWidth, clamped to the context's aliased line width range (not emulated beyond it).
void lineWidth(float width);
// The size in pixels of the points drawPoint draws.
void pointSize(float size);

void drawPoint(const Point& point);
void drawLine(const Point& from, const Point& to);
// A polyline through the points, closed back to the first when `closed`.
void drawPoly(const Point* points, unsigned count, bool closed);
// The curve from p0 to p3 with control points c1 and c2, as `segments` straight pieces.
void drawCubicBezier(const Point& p0, const Point& c1, const Point& c2, const Point& p3,
                     unsigned segments);

// The rectangle with corners `origin` and `destination`, filled with `color`.
void drawSolidRect(const Point& origin, const Point& destination, const Color4F& color);
// A triangle fan from points[0], filled with `color`.
void drawSolidPoly(const Point* points, unsigned count, const Color4F& color);
// The ellipse with half-axes radius * scaleX and radius * scaleY around `center`, as a fan of
// `segments` triangles, filled with the draw colour.
void drawSolidEllipse(const Point& center, float radius, unsigned segments, float scaleX,
                      float scaleY);

} // namespace eng::draw
