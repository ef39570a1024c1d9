// TZCanvas: the bezier touch modes (1 curve, 2 polyline): placing, grabbing and moving path
// points, point undo and redo, drawing the whole path, and the per-frame markers.
#include "paint/canvas/tz_canvas.h"

#include "engine/core/array.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/scene/director.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the touches of the two bezier modes into a list of path points and redraws the whole path
// from that list whenever it changes. A touch down either grabs an existing point or appends a new
// one, and a move shifts the grabbed or newest point. Undo and redo pass points between
// bezierPoints and bezierRedoPoints. Appends, moves, undo and redo end in drawCurrentTouchBezier,
// which works out the control points a curve needs and draws with the pen or with plain
// primitives. Apart from that, update lays marker sprites over the same list.
constexpr unsigned kMarkerCapacity = 29;
// Pencil weights of a simulated-pencil path: thin at both ends, full inside.
constexpr int32_t kPencilEndWeight = 0;
constexpr int32_t kPencilInsideWeight = 50;

const eng::Color3B kMarkerBlue{0, 0, 255};
const eng::Color3B kMarkerBlack{0, 0, 0};
const eng::Color3B kMarkerRed{255, 0, 0};

// Widens to double before subtracting, so the squares and the ratios computeBezierControls builds
// from these lengths keep their precision.
double distance(const eng::Point& a, const eng::Point& b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Collapses both control points onto the position, so the record has no tangent until
// computeBezierControls spreads them for an unfixed inner point.
void pointAt(TZBezierPoint& record, const eng::Point& position) {
    record.point = position;
    record.control1 = position;
    record.control2 = position;
}

// Scales against the unscaled content width: a sprite 64 wide asked for 16 gets scale 0.25. A node
// without width is left alone, which avoids a division by zero.
void setMarkerWidth(eng::Node* marker, float width) {
    const float own = marker->getContentSize().width;
    if (own > 0) {
        marker->setScale(width / own);
    }
}

} // namespace

// Turning a mode on starts an empty path, even if that mode was already on. Turning it off only
// changes the mode; the old points stay until the next start but no longer count as a begun path.
void TZCanvas::setTouchDrawBezier(bool on, bool curve) {
    if (!on) {
        touchDrawMode = kModeFree;
        return;
    }
    bezierPoints.clear();
    bezierRedoPoints.clear();
    touchDrawMode = curve ? kModeBezierCurve : kModeBezierPolyline;
}

bool TZCanvas::isTouchDrawBezier(bool curve) const {
    return touchDrawMode == (curve ? kModeBezierCurve : kModeBezierPolyline);
}

bool TZCanvas::isTouchDrawBezier() const {
    return touchDrawMode == kModeBezierCurve || touchDrawMode == kModeBezierPolyline;
}

bool TZCanvas::isTouchDrawBezierBegan() const {
    return isTouchDrawBezier() && !bezierPoints.empty();
}

// bezierRedoPoints works as a stack, so the point undone last comes back first. The grabbed index
// is not adjusted here; doTouchMovedBezier checks it against the shortened list.
bool TZCanvas::undoBezierPoint() {
    if (!isTouchDrawBezier() || bezierPoints.empty()) {
        return false;
    }
    bezierRedoPoints.push_back(bezierPoints.back());
    bezierPoints.pop_back();
    drawCurrentTouchBezier(true);
    return true;
}

bool TZCanvas::redoBezierPoint() {
    if (!isTouchDrawBezier() || bezierRedoPoints.empty()) {
        return false;
    }
    bezierPoints.push_back(bezierRedoPoints.back());
    bezierRedoPoints.pop_back();
    drawCurrentTouchBezier(true);
    return true;
}

bool TZCanvas::isRedoBezierAble() const {
    return isTouchDrawBezier() && !bezierRedoPoints.empty();
}

void TZCanvas::setTouchDrawBezierCurvature(int curvature) {
    // Any negative value becomes -1, and the rest is limited to 0 to 10: -5 gives -1, 25 gives 10.
    // The sign matters later, because computeBezierControls uses a different rule for negative
    // curvature.
    bezierCurvature = curvature < 0 ? -1 : std::min(curvature, 10);
}

void TZCanvas::setTouchDrawBezierSelectPointRadius(int radius) {
    // At least 2, so the grab area and the marker width derived from it never shrink to nothing.
    bezierSelectRadius = std::max(radius, 2);
}

void TZCanvas::setTouchDrawBezierShowPoint(const std::string& file, int zOrder) {
    bezierMarkerFile = file;
    bezierMarkerZOrder = zOrder;
    bezierShowMarkers = true;
    // A canvas already in the scene starts its marker update now rather than at its next
    // onEnter.
    if (isRunning() && !file.empty() && !m_markerUpdateScheduled) {
        // The flag keeps repeated calls from scheduling the update twice.
        scheduleUpdate();
        m_markerUpdateScheduled = true;
    }
}

void TZCanvas::setTouchDrawBezierShowPointEnabled(bool on) {
    // Without a marker file there is nothing to show, so the switch is ignored. Switching markers
    // off also stops points from being grabbed, since doTouchBeganBezier only looks for one while
    // they are shown.
    if (!bezierMarkerFile.empty()) {
        bezierShowMarkers = on;
    }
}

// The offset is added here, so callers pass the bare touch point. The curvature setting is stored
// in tenths: 7 becomes 0.7 and -1 becomes -0.1.
TZBezierPoint TZCanvas::newBezierPoint(const eng::Point& p) const {
    TZBezierPoint record;
    pointAt(record, p + bezierPointOffset);
    record.fixed = false;
    record.weight = -1;
    record.curvature = static_cast<float>(bezierCurvature) / 10.0f;
    return record;
}

void TZCanvas::doTouchBeganBezier(eng::Touch* touch, const eng::Point& p) {
    if (oneTouchDrawOnce) {
        pen->prepareBatchDrawManual();
    }
    bezierSelectedIndex = -1;
    if (bezierShowMarkers) {
        const auto radius = static_cast<float>(bezierSelectRadius);
        // Runs from newest to oldest, so the later of two overlapping points wins. The grab area
        // is a square with open edges: with radius 10 a distance of 9.5 on both axes hits, while
        // 10 on either axis misses.
        for (int i = static_cast<int>(bezierPoints.size()) - 1; i >= 0; --i) {
            const eng::Point& candidate = bezierPoints[static_cast<size_t>(i)].point;
            if (std::fabs(candidate.x - p.x) < radius && std::fabs(candidate.y - p.y) < radius) {
                bezierSelectedIndex = i;
                touchStartPoint = candidate;
                lastTouchDrawingPoint = candidate;
                // The finger now stands on the grabbed point, so the drag moves it from there.
                const eng::Point world = convertToWorldSpace(candidate - touchDrawOffset);
                // Touch info counts y downwards, so the world y is mirrored: in a window 600 high,
                // world y 200 is stored as 400.
                const float windowHeight = eng::Director::getInstance()->getWinSize().height;
                touch->setTouchInfo(touch->getID(), std::trunc(world.x),
                                    std::trunc(windowHeight - world.y));
                // A grab leaves the redo points in place and draws nothing until the finger moves.
                return;
            }
        }
    }
    // Undone points belonged after the old end of the path; once a new point follows that end,
    // bringing them back would put them in the wrong place.
    bezierRedoPoints.clear();
    if (!bezierPoints.empty()) {
        // The former end becomes an inner point now, and only inner points use their curvature, so
        // it takes the value set at this moment.
        bezierPoints.back().curvature = static_cast<float>(bezierCurvature) / 10.0f;
    }
    bezierPoints.push_back(newBezierPoint(p));
    drawCurrentTouchBezier(true);
}

void TZCanvas::doTouchMovedBezier(const eng::Point& p) {
    // With this option a drag from the first point adds a second one, so a line shows at once. The
    // next move finds two points and shifts the new one instead.
    if (bezierFirstPointDrawLine && bezierPoints.size() == 1) {
        bezierPoints.push_back(newBezierPoint(p));
    } else if (!bezierPoints.empty()) {
        // An undo may have shortened the list since the grab; an index beyond its end falls back
        // to the newest point.
        const bool grabbed = bezierSelectedIndex >= 0 &&
                             static_cast<size_t>(bezierSelectedIndex) < bezierPoints.size();
        TZBezierPoint& moved =
            grabbed ? bezierPoints[static_cast<size_t>(bezierSelectedIndex)] : bezierPoints.back();
        pointAt(moved, p + bezierPointOffset);
        // Drops the weight a simulated-pencil drawing may have stored.
        moved.weight = -1;
    }
    drawCurrentTouchBezier(false);
}

// Sets the handles of unfixed inner points from their two neighbours. The list must not be empty,
// as back() is taken below; the caller comes here only with more than two points.
void TZCanvas::computeBezierControls() {
    const size_t n = bezierPoints.size();
    for (size_t j = 1; j + 1 < n; ++j) {
        TZBezierPoint& point = bezierPoints[j];
        if (point.fixed) {
            continue;
        }
        const eng::Point& before = bezierPoints[j - 1].point;
        const eng::Point& after = bezierPoints[j + 1].point;
        const double d1 = distance(before, point.point);
        const double d2 = distance(point.point, after);
        const double px = point.point.x;
        const double py = point.point.y;
        const double c = point.curvature;
        if (c >= 0) {
            if (d1 + d2 == 0) {
                // Both neighbours on the point: no direction to follow.
                point.control1 = point.point;
                point.control2 = point.point;
                continue;
            }
            // Splits the curvature by segment length, so the shorter side gets the shorter handle.
            // For neighbours at x 0 and 40, the point at x 30 and c 0.4, k1 is 0.3 and k2 is 0.1,
            // which puts control1 at x 18 and control2 at x 34.
            const double k1 = c * d1 / (d1 + d2);
            const double k2 = c - k1;
            const double vx = static_cast<double>(before.x) - after.x;
            const double vy = static_cast<double>(before.y) - after.y;
            point.control1 =
                eng::Point(static_cast<float>(px + vx * k1), static_cast<float>(py + vy * k1));
            point.control2 =
                eng::Point(static_cast<float>(px - vx * k2), static_cast<float>(py - vy * k2));
        } else {
            // Negative curvature ignores its size: each handle runs parallel to the line between
            // the neighbours and is a third of its own segment long. With the same x values 0, 30
            // and 40, control1 lands at 20 and control2 at about 33.3.
            double tx = static_cast<double>(after.x) - before.x;
            double ty = static_cast<double>(after.y) - before.y;
            const double length = std::sqrt(tx * tx + ty * ty);
            // Neighbours on the same spot give no direction, so the x axis stands in for it.
            if (length == 0) {
                tx = 1;
                ty = 0;
            } else {
                tx /= length;
                ty /= length;
            }
            point.control1 = eng::Point(static_cast<float>(px - tx * d1 / 3),
                                        static_cast<float>(py - ty * d1 / 3));
            point.control2 = eng::Point(static_cast<float>(px + tx * d2 / 3),
                                        static_cast<float>(py + ty * d2 / 3));
        }
    }
    // After an undo the last point may still carry handles from its time as an inner point, so
    // they are collapsed again.
    TZBezierPoint& last = bezierPoints.back();
    if (!last.fixed) {
        last.control1 = last.point;
        last.control2 = last.point;
    }
}

// Redraws from the list alone, so the same call serves appending, moving, undo and redo. With no
// points left only clearForShape and endDraw run.
void TZCanvas::drawCurrentTouchBezier(bool usePen) {
    if (!pen) {
        return;
    }
    // The primitives draw into `render`, which a dual brush does not show on its own.
    if (pen->isDualBrush()) {
        usePen = true;
    }
    clearForShape();
    const int n = static_cast<int>(bezierPoints.size());
    TZBezierPoint* points = bezierPoints.data();
    const bool curve = touchDrawMode == kModeBezierCurve;
    if (n == 1) {
        if (usePen) {
            drawPoint(points[0].point);
        } else {
            drawPointCCDraw(points[0].point);
        }
    } else if (n == 2) {
        if (curve) {
            // computeBezierControls does not run for two points, so handles left from a longer
            // path are collapsed here.
            if (!points[1].fixed) {
                pointAt(points[1], points[1].point);
            }
            if (usePen) {
                drawBezier(points[0].point, points[0].control2, points[1].control1, points[1].point,
                           -1, -1);
            } else {
                drawBezierCCDraw(points[0].point, points[0].control2, points[1].control1,
                                 points[1].point, -1, -1);
            }
        } else if (usePen) {
            drawLine(points[0].point, points[1].point);
        } else {
            drawLineCCDraw(points[0].point, points[1].point);
        }
    } else if (n > 2) {
        if (curve) {
            computeBezierControls();
        }
        // Weights are assigned afresh at each pen drawing because the ends shift as points come
        // and go: five points get 0, 50, 50, 50, 0.
        if (usePen && bezierSimulatePencil) {
            for (int i = 0; i < n; ++i) {
                points[i].weight = i == 0 || i == n - 1 ? kPencilEndWeight : kPencilInsideWeight;
            }
        }
        if (curve) {
            if (usePen) {
                drawBezier(points, n);
            } else {
                drawBezierCCDraw(points, n);
            }
        } else if (usePen) {
            drawLine(static_cast<const TZBezierPoint*>(points), n);
        } else {
            drawLineCCDraw(static_cast<const TZBezierPoint*>(points), n);
        }
    }
    endDraw();
}

void TZCanvas::update(float /*dt*/) {
    if (!isTouchDrawBezierBegan()) {
        // The batch is hidden rather than removed, so the next path can reuse its sprites.
        if (bezierMarkerBatch) {
            bezierMarkerBatch->setVisible(false);
        }
        return;
    }
    if (!bezierMarkerBatch) {
        eng::Node* parent = getParent();
        if (!parent || bezierMarkerFile.empty()) {
            return;
        }
        eng::SpriteBatchNode* batch =
            eng::SpriteBatchNode::create(bezierMarkerFile, kMarkerCapacity);
        if (!batch) {
            return;
        }
        bezierMarkerBatch = eng::retained(batch);
        parent->addChild(bezierMarkerBatch.get(), std::max(bezierMarkerZOrder, getZOrder()));
    }
    eng::Array* markers = bezierMarkerBatch->getChildren();
    // Hides the whole pool first; otherwise markers of a longer path would stay visible after an
    // undo.
    for (unsigned i = 0; i < markers->count(); ++i) {
        static_cast<eng::Node*>(markers->objectAtIndex(i))->setVisible(false);
    }
    // Twice the radius, so a marker is as wide as the square that grabs its point.
    const auto markerWidth = static_cast<float>(2 * bezierSelectRadius);
    // Markers live in the canvas's parent: points go through the canvas's own transform.
    const eng::AffineTransform toParent = nodeToParentTransform();
    unsigned shown = 0;
    // Cannot wrap below zero, because the check at the top has ruled out an empty list.
    const size_t last = bezierPoints.size() - 1;
    for (size_t i = 0; i < bezierPoints.size(); ++i) {
        // With markers off only the newest point keeps one, which then shows the pen size.
        if (i != last && !bezierShowMarkers) {
            continue;
        }
        eng::Node* marker = nullptr;
        if (shown < markers->count()) {
            marker = static_cast<eng::Node*>(markers->objectAtIndex(shown));
        } else {
            eng::Sprite* created = eng::Sprite::create(bezierMarkerFile);
            if (!created) {
                break;
            }
            setMarkerWidth(created, markerWidth);
            bezierMarkerBatch->addChild(created);
            marker = created;
        }
        ++shown;
        marker->setVisible(true);
        marker->setColor(kMarkerBlue);
        marker->setPosition(toParent.apply(bezierPoints[i].point));
    }
    if (shown == 0) {
        return;
    }
    auto* first = static_cast<eng::Node*>(markers->objectAtIndex(0));
    auto* lastMarker = static_cast<eng::Node*>(markers->objectAtIndex(shown - 1));
    // The first marker's width is set again because the same sprite may have been sized to the pen
    // while markers were off. Red is applied after black, so a single point ends up red.
    if (bezierShowMarkers) {
        setMarkerWidth(first, markerWidth);
        first->setColor(kMarkerBlack);
        lastMarker->setColor(kMarkerRed);
    } else {
        setMarkerWidth(lastMarker, static_cast<float>(pen ? pen->getPenDrawingSize() : 0));
        lastMarker->setColor(kMarkerRed);
    }
    bezierMarkerBatch->setVisible(true);
}
