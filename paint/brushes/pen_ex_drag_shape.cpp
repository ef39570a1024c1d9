/*
 * Reduces every line or curve call to its last point and redraws the whole figure up to there. The
 * start comes from continuousLineStartPoint, not from the call, so a stroke must have set it
 * before the first draw. With a manual batch open the redraw waits for completeBatchDraw.
 */
#include "paint/brushes/pen_ex_drag_shape.h"

#include "paint/canvas/tz_canvas.h"

void PenExDragShape::drawLine(const eng::Point&, const eng::Point& to) {
    lastDrawPoint = to;
    shapeEndPoint = to;
    firstStampPending = false;
    if (!manualBatchActive) {
        drawShape();
    }
}

void PenExDragShape::drawLine(const eng::Point* points, int count) {
    if (points && count > 0) {
        drawLine(points[0], points[count - 1]);
    }
}

void PenExDragShape::drawLine(const TZBezierPoint* points, int count) {
    if (points && count > 0) {
        drawLine(points[0].point, points[count - 1].point);
    }
}

void PenExDragShape::drawBezier(const eng::Point& start, const eng::Point&, const eng::Point&,
                                const eng::Point& end, int, int) {
    drawLine(start, end);
}

void PenExDragShape::drawBezier(const TZBezierPoint* points, int count) {
    drawLine(points, count);
}

void PenExDragShape::completeBatchDraw() {
    if (manualBatchActive) {
        drawShape();
    }
}

bool PenExDragShape::drawShape() {
    TZCanvas* canvas = getParentCanvas();
    if (!canvas) {
        return false;
    }
    // The canvas's open pass has to end before the cleared one begins, or the previous figure
    // would stay under the new one. The new canvas pass is still open on return; the endDraw below
    // is the pen's own.
    canvas->endDraw();
    canvas->beginDrawWithClear(0, 0, 0, 0);
    beginDraw();
    drawFigure(continuousLineStartPoint, shapeEndPoint);
    endDraw();
    return true;
}
