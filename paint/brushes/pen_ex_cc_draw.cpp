/*
 * Turns line and curve calls into the engine's GL line, point and cubic primitives instead of tip
 * stamps. Each draw first runs beginCCDraw to load width, colour and blend, then passes its points
 * to calculateDrawedRect. Straight lines are chained through lastDrawPoint and firstStampPending,
 * so segments must arrive in stroke order.
 */
#include "paint/brushes/pen_ex_cc_draw.h"

#include "app/base/app_globals.h"
#include "engine/gl/gl_state.h"
#include "engine/render/draw_primitives.h"

#include <algorithm>

PenExCCDraw* PenExCCDraw::create() {
    return eng::create<PenExCCDraw>();
}

bool PenExCCDraw::init() {
    if (!PenEx::init("nil.png")) {
        return false;
    }
    setSupportSimulatePencilSize(false);
    setPenSize(1);
    saveCurrentProperties();
    return true;
}

void PenExCCDraw::setPenSize(float size, int index) {
    TZPen::setPenSize(size, index);
    // The size is limited before the retina scale is applied: at scale 2 a size of 5 becomes 3 and
    // gives 6 pixels, and a size of 0.5 becomes 1 and gives 2.
    lineWidth = static_cast<int>(std::clamp(size, 1.0f, 3.0f) * s_retinaScale);
}

void PenExCCDraw::beginCCDraw() {
    if (!hasRenderer()) {
        return;
    }
    const float width = static_cast<float>(lineWidth);
    eng::draw::lineWidth(width);
    eng::draw::pointSize(width);
    const eng::Color3B& color = getPenColor();
    eng::draw::drawColor4B(color.r, color.g, color.b, getPenOpacity());
    eng::gl::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void PenExCCDraw::drawLine(const eng::Point& from, const eng::Point& to) {
    beginDrawStep();
    // Only the first segment of a pass starts at `from`; later ones continue from the last end, so
    // a gap between calls is bridged. A later segment of zero length draws nothing.
    if (firstStampPending) {
        lastDrawPoint = from;
    }
    beginCCDraw();
    if (lastDrawPoint != to) {
        eng::draw::drawLine(lastDrawPoint, to);
        calculateDrawedRect(lastDrawPoint);
        calculateDrawedRect(to);
    } else if (firstStampPending) {
        eng::draw::drawPoint(to);
        calculateDrawedRect(to);
    }
    firstStampPending = false;
    lastDrawPoint = to;
    --drawStepDepth;
}

void PenExCCDraw::drawLine(const eng::Point* points, int count) {
    if (!points || count < 2) {
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        drawLine(points[i], points[i + 1]);
    }
}

void PenExCCDraw::drawLine(const TZBezierPoint* points, int count) {
    if (!points || count < 2) {
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        drawLine(points[i].point, points[i + 1].point);
    }
}

void PenExCCDraw::drawBezier(const eng::Point& start, const eng::Point& control1,
                             const eng::Point& control2, const eng::Point& end, int, int) {
    beginCCDraw();
    eng::draw::drawCubicBezier(
        start, control1, control2, end,
        static_cast<unsigned>(calculateBezierSegments(start, control1, control2, end)));
    // A cubic curve stays inside the hull of its four points, so adding both control points covers
    // it all, though the rectangle may come out larger than the curve.
    calculateDrawedRect(start);
    calculateDrawedRect(control1);
    calculateDrawedRect(control2);
    calculateDrawedRect(end);
}

void PenExCCDraw::drawBezier(const TZBezierPoint* points, int count) {
    if (!points || count < 2) {
        return;
    }
    for (int i = 0; i + 1 < count; ++i) {
        drawBezier(points[i].point, points[i].control2, points[i + 1].control1, points[i + 1].point,
                   points[i].weight, points[i + 1].weight);
    }
}
