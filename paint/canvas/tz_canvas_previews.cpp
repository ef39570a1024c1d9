// TZCanvas: thin previews with the engine's line primitives, and the straight line, rectangle
// and ellipse tools.
#include "paint/canvas/tz_canvas.h"

#include "engine/gl/gl_state.h"
#include "engine/render/draw_primitives.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Draws the line, rectangle and ellipse spanned by touchStartPoint and the current point. A shape
// that is not final is shown as a thin outline made by the engine's primitives, while a final one,
// or one with a dual brush, is stroked by the pen along the same points. Each tool clears the
// canvas inside clearForShape, draws, and closes the pass with endDraw, so a new shape replaces
// the previous one. The clear wipes the whole render, not just the old outline.
constexpr float kTwoPi = 6.28318530717958647692f;

eng::Color4F opaquePenColor(TZPen* pen) {
    const eng::Color3B color = pen->getPenColor(0);
    return eng::Color4F{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f};
}

} // namespace

// Needs a pen. For a dual brush passTarget returns null and the pass binds nothing, so the
// canvas's render is bound here and completeCCDraw must follow to end it.
void TZCanvas::prepareCCDraw() {
    if (pen->isDualBrush() && render) {
        render->begin();
    }
    eng::draw::lineWidth(2);
    const eng::Color3B color = pen->getPenColor(0);
    eng::draw::drawColor4B(color.r, color.g, color.b, 255);
    eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void TZCanvas::completeCCDraw() {
    if (pen->isDualBrush() && render) {
        render->end();
    }
}

void TZCanvas::drawPointCCDraw(const eng::Point& point) {
    if (!pen) {
        return;
    }
    prepareCCDraw();
    eng::draw::drawPoint(point);
    pen->calculateDrawedRect(point);
    completeCCDraw();
}

void TZCanvas::drawLineCCDraw(const eng::Point& from, const eng::Point& to) {
    if (!pen) {
        return;
    }
    prepareCCDraw();
    eng::draw::drawLine(from, to);
    pen->calculateDrawedRect(from);
    pen->calculateDrawedRect(to);
    completeCCDraw();
}

void TZCanvas::drawLineCCDraw(const eng::Point* points, int count) {
    if (!pen || count < 1) {
        return;
    }
    prepareCCDraw();
    eng::draw::drawPoly(points, static_cast<unsigned>(count), false);
    // The primitives bypass the pen, so the points are reported to it by hand to keep its drawn
    // rectangle up to date.
    for (int i = 0; i < count; ++i) {
        pen->calculateDrawedRect(points[i]);
    }
    completeCCDraw();
}

void TZCanvas::drawLineCCDraw(const TZBezierPoint* points, int count) {
    if (!pen || count < 1) {
        return;
    }
    // Weights are dropped, as the preview has one fixed line width.
    std::vector<eng::Point> plain(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        plain[static_cast<size_t>(i)] = points[i].point;
    }
    drawLineCCDraw(plain.data(), count);
}

void TZCanvas::drawBezierCCDraw(const eng::Point& start, const eng::Point& control1,
                                const eng::Point& control2, const eng::Point& end,
                                int /*startWeight*/, int /*endWeight*/) {
    if (!pen) {
        return;
    }
    prepareCCDraw();
    const int segments = pen->calculateBezierSegments(start, control1, control2, end);
    eng::draw::drawCubicBezier(start, control1, control2, end, static_cast<unsigned>(segments));
    // A cubic curve stays within the hull of its four points, so reporting these covers all of it.
    for (const eng::Point* point : {&start, &control1, &control2, &end}) {
        pen->calculateDrawedRect(*point);
    }
    completeCCDraw();
}

// Each curve takes control2 of its first point and control1 of the next. Three points give two
// curves; one point or none draws nothing.
void TZCanvas::drawBezierCCDraw(const TZBezierPoint* points, int count) {
    for (int i = 0; i + 1 < count; ++i) {
        drawBezierCCDraw(points[i].point, points[i].control2, points[i + 1].control1,
                         points[i + 1].point, points[i].weight, points[i + 1].weight);
    }
}

// Needs a pen and leaves a pass open that the caller closes with endDraw. Work the pen still holds
// in a manual batch is discarded as well, because clearing the renders does not reach it.
void TZCanvas::clearForShape() {
    beginDrawWithClear(0, 0, 0, 0);
    if (pen->isBatchDrawManual()) {
        pen->discardBatchDraw();
    }
}

void TZCanvas::drawCurrentTouchStraightLine(const eng::Point& q, bool final) {
    if (!pen) {
        return;
    }
    const eng::Point s = touchStartPoint;
    clearForShape();
    if (final || pen->isDualBrush()) {
        pen->drawLine(s, q);
    } else {
        drawLineCCDraw(s, q);
    }
    endDraw();
}

void TZCanvas::drawCurrentTouchRect(const eng::Point& q, bool final) {
    if (!pen) {
        return;
    }
    const eng::Point s = touchStartPoint;
    // The start is repeated to close the outline: from (10, 10) to (50, 30) the path is (10, 10),
    // (50, 10), (50, 30), (10, 30), (10, 10).
    const eng::Point corners[5] = {s, eng::Point(q.x, s.y), q, eng::Point(s.x, q.y), s};
    // The line must begin before the pass opens, because passTarget picks the render by asking the
    // pen whether a continuous line is running.
    beginContinuousLine(s, true);
    clearForShape();
    if (final || pen->isDualBrush()) {
        // The fill goes down first so the pen's stroke lies over its edge. A dual brush is left
        // out, since its pass binds no render for the fill.
        if (drawRectCircleAsSolid && !pen->isDualBrush()) {
            eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            eng::draw::drawSolidRect(s, q, opaquePenColor(pen));
        }
        pen->drawLine(corners, 5);
    } else {
        drawLineCCDraw(corners, 5);
    }
    endDraw();
    endContinuousLine(true);
}

void TZCanvas::drawCurrentTouchCircle(const eng::Point& q, bool final) {
    if (!pen) {
        return;
    }
    const eng::Point s = touchStartPoint;
    const eng::Point centre = (s + q) / 2;
    const float dx = std::fabs(q.x - s.x);
    const float dy = std::fabs(q.y - s.y);
    // The longer side sets the radius and the scales below shrink the other axis. A 100 x 60 box
    // with pen size 10 gives r = 45, scales 1 and 0.6, and half axes of 45 and 27.
    const float m = std::max(dx, dy);
    // Inset by half the pen so the stroke's outer edge stays inside the box's longer side.
    const float r = m / 2 - static_cast<float>(pen->getPenDrawingSize() / 2);
    // Tiny shapes leave before anything is cleared. This also keeps the divisions below valid: a
    // box of zero size never reaches dx / m, and r = 1 still yields one segment.
    if (r < 1) {
        return;
    }
    // One segment per 5 units of circumference: r = 45 gives 282.7 / 5, cut to 56 segments and so
    // 57 points.
    const auto segments = static_cast<unsigned>(r * kTwoPi / 5);
    const float step = kTwoPi / static_cast<float>(segments);
    const float scaleX = dx / m;
    const float scaleY = dy / m;
    std::vector<eng::Point> points(segments + 1);
    // The inclusive bound adds a point at the full turn, which closes the outline.
    for (unsigned i = 0; i <= segments; ++i) {
        const float angle = static_cast<float>(i) * step;
        points[i] = eng::Point(centre.x + r * std::cos(angle) * scaleX,
                               centre.y + r * std::sin(angle) * scaleY);
    }
    const int count = static_cast<int>(segments + 1);
    beginContinuousLine(s, true);
    clearForShape();
    if (final || pen->isDualBrush()) {
        if (drawRectCircleAsSolid && !pen->isDualBrush()) {
            const eng::Color4F color = opaquePenColor(pen);
            eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            eng::draw::drawColor4F(color.r, color.g, color.b, color.a);
            eng::draw::drawSolidEllipse(centre, r, segments, scaleX, scaleY);
        }
        pen->drawLine(points.data(), count);
    } else {
        drawLineCCDraw(points.data(), count);
    }
    pen->calculateDrawedRect(s);
    pen->calculateDrawedRect(q);
    endDraw();
    endContinuousLine(true);
}
