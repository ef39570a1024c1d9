// TZCanvas: the smoothing window, curve fitting, shake correction, the stroke record and the
// pencil taper at the end of a stroke.
#include "paint/canvas/tz_canvas.h"

namespace {

// The stroke record grows in blocks of this many entries; strokePointCount, not the vector's size,
// tells how many are valid.
constexpr int kStrokeGrowth = 128;
// Milliseconds over which a stroke reaches full pencil pressure, and over which it tapers.
constexpr float kPencilSpan = 50;

} // namespace

// Collects points until smoothStartCount of them are waiting, then has paintFittedPoints draw
// them. That call cuts the count back to smoothKeepCount, which keeps the write index inside the
// array. The weight is the time in milliseconds since the touch began.
void TZCanvas::addSmoothPoint(const eng::Point& point, int weight) {
    TZBezierPoint& entry = smoothRing[smoothRingCount];
    entry = TZBezierPoint();
    entry.point = point;
    entry.control1 = point;
    entry.control2 = point;
    entry.weight = weight;
    ++smoothRingCount;
    // The pass in paintFittedPoints starts at entry 2, so entry 1 gets its average here, as soon
    // as it has a neighbour on both sides.
    if (smoothRingCount == 3) {
        averagePoints(1, 2);
    }
    if (smoothRingCount == smoothStartCount) {
        paintFittedPoints(true);
        fittingStarted = true;
    }
}

// Replaces the waiting shake points, a full batch or what is left at the end of the touch, by
// their mean position and mean weight. With none waiting it returns false and leaves out
// untouched.
bool TZCanvas::doShakeCorrection(eng::Point& out) {
    if (shakePointCount == 0) {
        return false;
    }
    eng::Point sum;
    int64_t weights = 0;
    for (int i = 0; i < shakePointCount; ++i) {
        sum += shakePoints[static_cast<size_t>(i)].point;
        weights += shakePoints[static_cast<size_t>(i)].weight;
    }
    const eng::Point average = sum / static_cast<float>(shakePointCount);
    const auto weight = static_cast<int>(weights / shakePointCount);
    shakePointCount = 0;
    addSmoothPoint(average, weight);
    out = average;
    return true;
}

// Works in place, so each entry sees its left neighbour already averaged: 0, 8, 0, 0 over entries
// 1 and 2 gives 4, then 1. Entry to is read as well, so it must hold a point.
void TZCanvas::averagePoints(int from, int to) {
    for (int i = from; i < to; ++i) {
        smoothRing[i].point = smoothRing[i - 1].point * 0.25f + smoothRing[i].point * 0.5f +
                              smoothRing[i + 1].point * 0.25f;
    }
}

void TZCanvas::appendStrokePoint(const TZBezierPoint& point) {
    if (strokePoints.size() <= static_cast<size_t>(strokePointCount)) {
        strokePoints.resize(strokePoints.size() + kStrokeGrowth);
    }
    strokePoints[static_cast<size_t>(strokePointCount++)] = point;
}

// Fits and draws the waiting points, and adds them to the stroke record for a pencil pen. With
// draw false they are only recorded and smoothRingCount stays as it is, because
// simulatePencilTaper needs it to find the undrawn tail.
void TZCanvas::paintFittedPoints(bool draw) {
    const int n = smoothRingCount;
    const bool record = penSimulatesPencil();
    if (record && strokePoints.size() < static_cast<size_t>(strokePointCount) + 5) {
        strokePoints.resize(strokePoints.size() + kStrokeGrowth);
    }
    if (n == 0) {
        return;
    }
    if (n == 1) {
        if (draw) {
            beginDraw();
            drawPoint(smoothRing[0].point);
            endDraw();
            smoothRingCount = 0;
        }
        if (record) {
            appendStrokePoint(smoothRing[0]);
        }
        return;
    }
    if (n == 2 && !fittingStarted) {
        if (draw) {
            beginDraw();
            drawLine(smoothRing[0].point, smoothRing[1].point);
            endDraw();
            smoothRingCount = 0;
        }
        if (record) {
            appendStrokePoint(smoothRing[0]);
            appendStrokePoint(smoothRing[1]);
        }
        return;
    }
    // A full batch draws entries 0 to u and carries on from u. With a start count of 10 and a keep
    // count of 3, u is 7: entries 0 to 7 are drawn, and 7 to 9 become 0 to 2 of the next batch, so
    // the pieces join.
    const bool full = n == smoothStartCount;
    const int last = full ? smoothStartCount - 1 : n - 1;
    const int u = full ? smoothStartCount - smoothKeepCount : n - 1;
    averagePoints(2, last);
    // Control arms along the neighbours' chord, a third of each side's length.
    for (int j = 1; j < last; ++j) {
        TZBezierPoint& entry = smoothRing[j];
        eng::Point tangent = smoothRing[j + 1].point - smoothRing[j - 1].point;
        // Neighbours at the same place give no direction, and a zero vector cannot be normalized,
        // so the x axis stands in.
        tangent = tangent.length() == 0 ? eng::Point(1, 0) : tangent.normalized();
        const float before = smoothRing[j - 1].point.distance(entry.point);
        const float after = smoothRing[j + 1].point.distance(entry.point);
        entry.control1 = entry.point - tangent * (before / 3);
        entry.control2 = entry.point + tangent * (after / 3);
    }
    if (record) {
        // Entry u comes back as entry 0 of the next batch, so a full batch records only the
        // entries before it; otherwise it would be recorded twice.
        const int recorded = full ? u : n;
        for (int i = 0; i < recorded; ++i) {
            appendStrokePoint(smoothRing[i]);
        }
    }
    if (!draw) {
        return;
    }
    beginDraw();
    drawBezier(smoothRing, u + 1);
    endDraw();
    if (full) {
        for (int i = 0; i < smoothKeepCount; ++i) {
            smoothRing[i] = smoothRing[u + i];
        }
        smoothRingCount = smoothKeepCount;
    } else {
        smoothRingCount = 0;
    }
}

// Rewrites the weights at the end of the stroke so that they fall to 0. For 0, 30, 60, 90, 120 the
// walk back stops at 60, the first more than 50 before the end; 90 becomes (120 - 90) / 60 * 50 =
// 25 and 120 becomes 0.
void TZCanvas::simulatePencilTaper() {
    const int count = strokePointCount;
    if (count == 0) {
        return;
    }
    std::vector<TZBezierPoint>& points = strokePoints;
    const int last = count - 1;
    const auto c = static_cast<float>(points[static_cast<size_t>(last)].weight);
    int d = last;
    float e = c;
    if (c >= kPencilSpan) {
        d = 0;
        e = static_cast<float>(points[0].weight);
        for (int k = last - 1; k >= 0; --k) {
            const auto w = static_cast<float>(points[static_cast<size_t>(k)].weight);
            if (w < kPencilSpan || c - w > kPencilSpan) {
                d = k;
                e = w;
                break;
            }
        }
    }
    // A taper that would start from weight 0 starts at the middle record instead, if that has a
    // weight. For 0, 80, 120 this gives d = 1 and e = 80, so 80 is kept and only the last weight
    // changes.
    if (e == 0 && s_globalSimulatePencilFixBug216) {
        const int half = count / 2;
        const int halfWeight = points[static_cast<size_t>(half)].weight;
        if (halfWeight != 0) {
            d = half;
            e = static_cast<float>(halfWeight);
        } else {
            d = count;
        }
    }
    // Equal weights of 50 or more leave no span to taper over: the points keep their weights.
    if (c - e != 0) {
        for (int k = last; k > d; --k) {
            TZBezierPoint& point = points[static_cast<size_t>(k)];
            point.weight =
                static_cast<int>((c - static_cast<float>(point.weight)) / (c - e) * kPencilSpan);
        }
    }
    if (smoothRingCount == 1 || smoothRingCount > last - d) {
        // Every re-weighted point lies in the undrawn tail: draw only that.
        beginDraw();
        if (smoothRingCount == 1) {
            drawPoint(points[static_cast<size_t>(last)].point);
        } else {
            drawBezier(&points[static_cast<size_t>(count - smoothRingCount)], smoothRingCount);
        }
        if (pen->isBatchDrawManual()) {
            pen->completeBatchDrawManual();
        }
        endDraw();
        return;
    }
    // Some re-weighted points are already painted with their old weights, so the line is restarted
    // and the whole record is drawn again on a cleared target.
    endContinuousLine(true);
    beginContinuousLine(points[0].point, true);
    if (pen->isBatchDrawManual()) {
        pen->discardBatchDrawManual();
        pen->prepareBatchDrawManual();
    }
    beginDrawWithClear(0, 0, 0, 0);
    if (count == 1) {
        drawPoint(points[0].point);
    } else {
        drawBezier(points.data(), count);
    }
    if (pen->isBatchDrawManual()) {
        pen->completeBatchDrawManual();
    }
    endDraw();
}
