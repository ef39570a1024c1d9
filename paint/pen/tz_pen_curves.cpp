// Points, polylines and bezier curves, each stamped inside its own drawing pass.

#include "paint/pen/tz_pen.h"

#include "app/utils/tz_utils.h"

#include <algorithm>
#include <cmath>

namespace {

float distance(const eng::Point& a, const eng::Point& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Maps a weight linearly from simulatePencilMinScale at 0 up to 1 at kPencilFullWeight; heavier
// weights stay at 1. With a minimum of 0.4, half the full weight gives 0.4 + 0.6 * 0.5 = 0.7.
float TZPen::pencilFactor(int weight) const {
    const float m = simulatePencilMinScale;
    return m + (1 - m) * std::min(static_cast<float>(weight) / kPencilFullWeight, 1.0f);
}

void TZPen::drawPoint(const eng::Point& point) {
    // With the first stamp pending, the distance is 0 and _drawLine takes its short-move branch:
    // one stamp, or none yet under automatic rotation.
    drawLine(point, point);
}

void TZPen::drawLine(const eng::Point& from, const eng::Point& to) {
    beginDraw();
    _drawLine(from, to, !drawContinuousLine, 1, 1);
    endDraw();
}

void TZPen::drawLine(const eng::Point* points, int count) {
    if (!points || count < 2) {
        return;
    }
    // One pass spans the whole polyline, and _drawLine carries the spacing across the joints
    // through lastDrawPoint.
    beginDraw();
    for (int i = 0; i + 1 < count; ++i) {
        const bool lineEnd = i + 2 == count && !drawContinuousLine;
        _drawLine(points[i], points[i + 1], lineEnd, 1, 1);
    }
    endDraw();
}

void TZPen::drawLine(const TZBezierPoint* points, int count) {
    if (!points || count < 2) {
        return;
    }
    beginDraw();
    for (int i = 0; i + 1 < count; ++i) {
        const bool lineEnd = i + 2 == count && !drawContinuousLine;
        float a = 1;
        float b = 1;
        // A negative weight on the segment's start point means no pressure was recorded, so both
        // factors stay 1.
        if (isSimulatingPencil() && points[i].weight >= 0) {
            a = pencilFactor(points[i].weight);
            b = pencilFactor(points[i + 1].weight);
        }
        _drawLine(points[i].point, points[i + 1].point, lineEnd, a, b);
    }
    endDraw();
}

void TZPen::drawBezier(const eng::Point& start, const eng::Point& control1,
                       const eng::Point& control2, const eng::Point& end, int startWeight,
                       int endWeight) {
    beginDraw();
    _drawBezier(start, control1, control2, end, startWeight, endWeight);
    endDraw();
}

void TZPen::drawBezier(const TZBezierPoint* points, int count) {
    if (!points || count < 2) {
        return;
    }
    beginDraw();
    for (int i = 0; i + 1 < count; ++i) {
        // Each segment leaves its start point through control2 and reaches the next point through
        // that point's control1, so the first point's control1 and the last point's control2 are
        // not read.
        _drawBezier(points[i].point, points[i].control2, points[i + 1].control1,
                    points[i + 1].point, points[i].weight, points[i + 1].weight);
    }
    endDraw();
}

void TZPen::drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                                const eng::Point& end) {
    beginDraw();
    _drawQuadraticBezier(start, control, end);
    endDraw();
}

// Nearly straight curves become a single line; others are sampled at equal steps of t and stamped
// chord by chord, with the pencil factor running linearly from fs to fe.
void TZPen::_drawBezier(const eng::Point& p0, const eng::Point& c1, const eng::Point& c2,
                        const eng::Point& p3, int startWeight, int endWeight) {
    float fs = 1;
    float fe = 1;
    if (isSimulatingPencil() && startWeight >= 0) {
        fs = pencilFactor(startWeight);
        fe = pencilFactor(endWeight);
    }
    const bool lineEnd = !drawContinuousLine;
    if (isFlatWithTolerance(p0, c1, c2, p3, 1)) {
        _drawLine(p0, p3, lineEnd, fs, fe);
        return;
    }
    const int n = calculateBezierSegments(p0, c1, c2, p3);
    const float increment = (fe - fs) / static_cast<float>(n);
    eng::Point p = p0;
    float g = fs;
    float m = fs;
    for (int i = 1; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1 - t;
        const float k0 = u * u * u;
        const float k1 = 3 * u * u * t;
        const float k2 = 3 * u * t * t;
        const float k3 = t * t * t;
        const eng::Point q(k0 * p0.x + k1 * c1.x + k2 * c2.x + k3 * p3.x,
                           k0 * p0.y + k1 * c1.y + k2 * c2.y + k3 * p3.y);
        m += increment;
        // p and g move on only when _drawLine reports that it handled the piece. After a false
        // result the next sample is tried from the same p, so short pieces add up until they reach
        // a step.
        if (q.x != p.x && q.y != p.y && _drawLine(p, q, false, g, m)) {
            p = q;
            g = m;
        }
    }
    // The last piece ends exactly on p3 with fe itself, so rounding in the sampled points and in
    // the summed factor does not reach the end of the curve.
    _drawLine(p, p3, lineEnd, g, fe);
}

void TZPen::_drawQuadraticBezier(const eng::Point& p0, const eng::Point& control,
                                 const eng::Point& p2) {
    // Raises the quadratic to the equivalent cubic, whose controls lie two thirds of the way from
    // each end to the single control. With x values 0, 30 and 60, c1 is 20 and c2 is 40. The
    // weights of -1 turn pressure off.
    const eng::Point c1(p0.x + 2.0f / 3.0f * (control.x - p0.x),
                        p0.y + 2.0f / 3.0f * (control.y - p0.y));
    const eng::Point c2(c1.x + (p2.x - p0.x) / 3.0f, c1.y + (p2.y - p0.y) / 3.0f);
    _drawBezier(p0, c1, c2, p2, -1, -1);
}

int TZPen::calculateBezierSegments(const eng::Point& p0, const eng::Point& c1, const eng::Point& c2,
                                   const eng::Point& p3) {
    // The curve's point at t = 0.5, from the cubic weights 1/8, 3/8, 3/8, 1/8. The two chords
    // through it estimate the length, giving about one segment per unit: 30.4 + 20.3 gives 50, and
    // the minimum is 2.
    const eng::Point mid(0.125f * p0.x + 0.375f * c1.x + 0.375f * c2.x + 0.125f * p3.x,
                         0.125f * p0.y + 0.375f * c1.y + 0.375f * c2.y + 0.125f * p3.y);
    const float length = distance(p0, mid) + distance(mid, p3);
    return length > 2 ? static_cast<int>(length) : 2;
}

bool TZPen::isFlatWithTolerance(const eng::Point& p0, const eng::Point& c1, const eng::Point& c2,
                                const eng::Point& p3, float tolerance) {
    if (p0.x == c1.x && p0.y == c1.y && p3.x == c2.x && p3.y == c2.y) {
        return true;
    }
    const float dx = p3.x - p0.x;
    const float dy = p3.y - p0.y;
    // Each term is a control point's distance from the chord times the chord length, so comparing
    // squares avoids a root and a division. On a chord of length 10 with controls 0.3 and 0.4
    // away, e is 7, and 49 <= 100 counts as flat at tolerance 1.
    const float e = std::fabs(dy * (c1.x - p3.x) - dx * (c1.y - p3.y)) +
                    std::fabs(dy * (c2.x - p3.x) - dx * (c2.y - p3.y));
    return e * e <= tolerance * (dx * dx + dy * dy);
}

void TZPen::drawAgainWhenEndContinuousLine() {
    if (!autoRotateFirstStampPending) {
        return;
    }
    beginDraw();
    // No segment was long enough to give the held-back first stamp a direction, so a small random
    // offset supplies one. Clearing the flag afterwards keeps a second call from stamping again.
    const eng::Point towards(lastDrawPoint.x + static_cast<float>(TZUtils::randomInt(10)),
                             lastDrawPoint.y + static_cast<float>(TZUtils::randomInt(10)));
    doVisitSprite(lastDrawPoint, lastDrawPoint, towards, true);
    endDraw();
    autoRotateFirstStampPending = false;
}
