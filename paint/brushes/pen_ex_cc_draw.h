#pragma once
// PenExCCDraw: the line pen of older pictures (brush id 16 while
// PenEx::s_replacePen16AsNormalX is false). It draws GL lines, points and cubic curves with the
// engine's primitives straight into the target the canvas has bound, 1 to 3 pixels wide (times
// the retina scale). Widths beyond what the GL context reports are drawn at its maximum.
// Main (GL) thread only.

#include "paint/brushes/pen_ex.h"

class PenExCCDraw : public PenEx {
public:
    // Null when "nil.png" does not load.
    static PenExCCDraw* create();

    using PenEx::init;
    // On "nil.png" at size 1, no size simulation; recorded.
    bool init() override;

    // A GL line from the last point drawn to `to` (from `from` at the start of a pass); a GL
    // point when a pass starts with a segment from a point to itself.
    void drawLine(const eng::Point& from, const eng::Point& to) override;
    // drawLine on each consecutive pair; fewer than two points draw nothing.
    void drawLine(const eng::Point* points, int count) override;
    void drawLine(const TZBezierPoint* points, int count) override;
    // The engine's cubic primitive in calculateBezierSegments pieces.
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override;
    // For each pair i, i+1: point i, control2 of i, control1 of i+1, point i+1.
    void drawBezier(const TZBezierPoint* points, int count) override;
    // The tip scale becomes the size; lineWidth = trunc(clamp(size, 1, 3) * r).
    void setPenSize(float size, int index = 0) override;
    // lineWidth + 2.
    int getPenDrawingSize() const override { return lineWidth + 2; }

    // Line width and point size lineWidth, draw colour (pen colour, pen opacity), blend
    // (ONE, ONE_MINUS_SRC_ALPHA).
    void beginCCDraw();

    int getLineWidth() const { return lineWidth; }

private:
    int lineWidth = 1;
};
