// TZCanvas: the touch-to-stroke pipeline: acceptance, touch points, began, moved and ended
// processing for free drawing and the shape tools.
#include "paint/canvas/tz_canvas.h"

#include <cmath>

namespace {

// Gives null for an ordinary touch and for a TZCanvasCCTouch whose isCanvasTouch is off, so
// callers treat both alike.
TZCanvasCCTouch* asCanvasTouch(eng::Touch* touch) {
    auto* canvasTouch = dynamic_cast<TZCanvasCCTouch*>(touch);
    return canvasTouch && canvasTouch->isCanvasTouch ? canvasTouch : nullptr;
}

// Both control points sit on the point itself, so the record has no curve arms until
// paintFittedPoints works them out.
TZBezierPoint strokePoint(const eng::Point& point, int weight) {
    TZBezierPoint record;
    record.point = point;
    record.control1 = point;
    record.control2 = point;
    record.weight = weight;
    return record;
}

} // namespace

bool TZCanvas::ccTouchBegan(eng::Touch* touch, eng::Event* event) {
    if (!handlesTouchDraw) {
        return TZLayer::ccTouchBegan(touch, event);
    }
    if (!acceptsTouch(touch)) {
        return false;
    }
    doTouchBegan(touch);
    return true;
}

void TZCanvas::ccTouchMoved(eng::Touch* touch, eng::Event* event) {
    if (!handlesTouchDraw) {
        TZLayer::ccTouchMoved(touch, event);
        return;
    }
    if (touchDrawEnabled) {
        doTouchMoved(touch, false);
    }
}

void TZCanvas::ccTouchEnded(eng::Touch* touch, eng::Event* event) {
    if (!handlesTouchDraw) {
        TZLayer::ccTouchEnded(touch, event);
        return;
    }
    if (touchDrawEnabled) {
        doTouchEnded(touch);
    }
}

// A cancelled touch finishes the stroke just as a lifted one does; nothing is rolled back.
void TZCanvas::ccTouchCancelled(eng::Touch* touch, eng::Event* event) {
    if (!handlesTouchDraw) {
        TZLayer::ccTouchCancelled(touch, event);
        return;
    }
    if (touchDrawEnabled) {
        doTouchEnded(touch);
    }
}

// A replayed touch already carries its point in canvas coordinates, so it skips the node
// conversion.
eng::Point TZCanvas::convertTouchToNodeSpace(eng::Touch* touch) const {
    if (TZCanvasCCTouch* canvasTouch = asCanvasTouch(touch)) {
        return canvasTouch->canvasPoint;
    }
    return eng::Node::convertTouchToNodeSpace(touch);
}

// The offset is added after rounding, so a fractional offset survives. The flip maps row 0 to the
// last row: at a height of 1024, y = 10 becomes 1013.
eng::Point TZCanvas::touchPoint(eng::Touch* touch, bool flip) const {
    const eng::Point node = convertTouchToNodeSpace(touch);
    // std::round takes halves away from zero.
    eng::Point point(std::round(node.x) + touchDrawOffset.x,
                     std::round(node.y) + touchDrawOffset.y);
    if (flip && touchDrawFlipY) {
        point.y = getContentSize().height - 1 - point.y;
    }
    return point;
}

// Admits one stroke at a time, and none while a different touch holds globalMovingTouchId. The
// handler is asked last, so it sees only touches that passed every other test.
bool TZCanvas::acceptsTouch(eng::Touch* touch) {
    if (!isEnabled() || !touchDrawEnabled || touchDrawing) {
        return false;
    }
    if (TZBase::globalMovingTouchId != -1 && TZBase::globalMovingTouchId != touch->getID()) {
        return false;
    }
    if (!touchDrawOutside) {
        // The rectangle is tested against the unflipped point, and its edges count as inside.
        const eng::Point p = touchPoint(touch, false);
        const eng::Rect& r = touchDrawRect;
        const bool inside = p.x >= r.origin.x && p.x <= r.origin.x + r.size.width &&
                            p.y >= r.origin.y && p.y <= r.origin.y + r.size.height;
        if (!inside) {
            return false;
        }
    }
    if (callbackTarget && touchDrawAbleHandler) {
        return (callbackTarget->*touchDrawAbleHandler)(this, touch, 0);
    }
    return true;
}

// Sets up the state that doTouchMoved and doTouchEnded rely on: the last point, the emptied
// smoothing and shake buffers, and the begin time. The undo snapshot has to be taken before the
// first point is painted.
void TZCanvas::doTouchBegan(eng::Touch* touch) {
    if (!pen) {
        return;
    }
    touchDrawing = true;
    const eng::Point p = touchPoint(touch, true);
    callTouchHandler(touchDrawBeganHandler, touch, 0);
    // The whole canvas as it was before this stroke goes into the history; redo is cleared.
    if (getUndoArray()) {
        pushUndo(nullptr, true);
    }
    touchStartPoint = p;
    lastTouchDrawingPoint = p;
    if (touchDrawMode == kModeFree) {
        beginContinuousLine(p, true);
        if (oneTouchDrawOnce) {
            pen->prepareBatchDrawManual();
        }
        if (smoothTouchPoints) {
            // The first point opens the ring with weight 0 and is not painted yet; it appears with
            // the first fitted batch or at the end of the touch.
            smoothRing[0] = strokePoint(p, 0);
            smoothRingCount = 1;
            fittingStarted = false;
            strokePointCount = 0;
            shakePointCount = 0;
        } else {
            beginDraw();
            drawPoint(p);
            endDraw();
        }
    } else {
        pen->setContinuousLineStartPoint(p);
        if (isTouchDrawBezier()) {
            doTouchBeganBezier(touch, p);
        } else if (touchDrawMode == kModeStraightLine || touchDrawMode == kModeRect ||
                   touchDrawMode == kModeCircle) {
            if (oneTouchDrawOnce) {
                pen->prepareBatchDrawManual();
            }
        } else {
            beginDraw();
            drawPoint(p);
            endDraw();
        }
    }
    touchBeginTime = touch->getTimestamp();
    callTouchHandler(touchDrawBeganAfterHandler, touch, 0);
}

// Feeds one point to the tool of the current mode and returns false when the point was ignored.
// doTouchEnded calls it with isEnd set to add the final point, which skips shake correction and
// the drawing handler.
bool TZCanvas::doTouchMoved(eng::Touch* touch, bool isEnd) {
    if (touchDrawPaused || !pen || touchDrawClickOnly) {
        return false;
    }
    const eng::Point p = touchPoint(touch, true);
    if (p == lastTouchDrawingPoint) {
        // A replayed event counts whenever its recorded point moved.
        TZCanvasCCTouch* canvasTouch = asCanvasTouch(touch);
        if (!canvasTouch || canvasTouch->auxPoint == canvasTouch->previousAuxPoint) {
            return false;
        }
    }
    // Milliseconds since the touch began; this becomes the point's weight, which the pencil taper
    // reads.
    const auto dt = static_cast<int32_t>(touch->getTimestamp() - touchBeginTime);
    eng::Point reached = p;
    switch (touchDrawMode) {
    case kModeFree:
        if (!smoothTouchPoints) {
            beginDraw();
            drawLine(lastTouchDrawingPoint, p);
            // Points gather until shakeCorrection of them are averaged into one. With a value of
            // 4, three moves add nothing to the ring and the fourth adds their mean.
            endDraw();
        } else if (!isEnd && shakeCorrection > 1 && (penDrawsAtEnd() || penSimulatesPencil())) {
            if (shakePoints.size() < static_cast<size_t>(shakeCorrection)) {
                shakePoints.resize(static_cast<size_t>(shakeCorrection));
            }
            shakePoints[static_cast<size_t>(shakePointCount++)] = strokePoint(p, dt);
            if (shakePointCount >= shakeCorrection) {
                doShakeCorrection(reached);
            }
        } else {
            addSmoothPoint(p, dt);
        }
        break;
    case kModeBezierCurve:
    case kModeBezierPolyline:
        doTouchMovedBezier(p);
        break;
    case kModeStraightLine:
        drawCurrentTouchStraightLine(p, false);
        break;
    case kModeRect:
        drawCurrentTouchRect(p, false);
        break;
    case kModeCircle:
        drawCurrentTouchCircle(p, false);
        break;
    default:
        break;
    }
    // After a shake average this is the mean, not the raw touch point, so the next move is
    // compared with the place the stroke has really reached.
    lastTouchDrawingPoint = reached;
    if (!isEnd) {
        callTouchHandler(touchDrawingHandler, touch, dt);
    }
    return true;
}

// Finishes the stroke in a fixed order: waiting shake points, the final touch point, the undrawn
// rest, the pen's batch, and then the end of the line.
void TZCanvas::doTouchEnded(eng::Touch* touch) {
    if (!pen) {
        return;
    }
    if (touchDrawMode == kModeFree) {
        const bool pencil = penSimulatesPencil();
        if (pencil || penDrawsAtEnd()) {
            eng::Point flushed;
            // The flush must come before the final point is added, or the averaged points would
            // follow it in the ring.
            if (shakeCorrection > 1 && doShakeCorrection(flushed)) {
                lastTouchDrawingPoint = flushed;
            }
            doTouchMoved(touch, true);
        }
        if (pencil) {
            // The remaining points are recorded without being drawn, because the taper changes
            // their weights first and then draws them.
            paintFittedPoints(false);
            simulatePencilTaper();
        } else {
            // A stroke that never filled the ring has nothing on the canvas yet, so its few points
            // are painted here. Pens that draw at the end also paint what is left of a longer
            // stroke.
            if (smoothTouchPoints && (penDrawsAtEnd() || !fittingStarted)) {
                paintFittedPoints(true);
            }
            if (pen->isBatchDrawManual()) {
                beginDraw();
                pen->completeBatchDrawManual();
                endDraw();
            }
        }
        endContinuousLine(true);
    } else if (isTouchDrawBezier() || touchDrawMode == kModeStraightLine ||
               touchDrawMode == kModeRect || touchDrawMode == kModeCircle) {
        // The last argument is true here and false for the previews during a move; it marks the
        // final drawing of the shape.
        if (isTouchDrawBezier()) {
            drawCurrentTouchBezier(true);
        } else if (touchDrawMode == kModeStraightLine) {
            drawCurrentTouchStraightLine(lastTouchDrawingPoint, true);
        } else if (touchDrawMode == kModeRect) {
            drawCurrentTouchRect(lastTouchDrawingPoint, true);
        } else {
            drawCurrentTouchCircle(lastTouchDrawingPoint, true);
        }
        if (pen->isBatchDrawManual()) {
            beginDraw();
            pen->completeBatchDrawManual();
            endDraw();
        }
    }
    // touchDrawing is still set while the handler runs, so acceptsTouch refuses a new stroke until
    // it has returned.
    callTouchHandler(touchDrawEndHandler, touch,
                     static_cast<int32_t>(touch->getTimestamp() - touchBeginTime));
    touchDrawing = false;
}

bool TZCanvas::penSimulatesPencil() const {
    return pen && (pen->isDoSimulatePencilSize() || pen->isDoSimulatePencilOpacity());
}

// The canvas and the pen must both ask for drawing at the end; one setting alone changes nothing.
bool TZCanvas::penDrawsAtEnd() const {
    return drawOnTouchEnded && pen && pen->isDrawOnTouchEnded();
}
