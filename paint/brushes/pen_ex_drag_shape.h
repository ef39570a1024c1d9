#pragma once
// PenExDragShape: the base of the shape tools whose figure follows the drag: every move
// replaces the stroke canvas's content with one figure from the touch start to the current
// point, so the figure follows the finger until the stroke ends. Main (GL) thread only.

#include "paint/brushes/pen_ex.h"

class PenExDragShape : public PenEx {
public:
    // Every form moves the end of the drag to its last point and redraws (once at the end
    // while a manual batch is open).
    void drawLine(const eng::Point& from, const eng::Point& to) override;
    void drawLine(const eng::Point* points, int count) override;
    void drawLine(const TZBezierPoint* points, int count) override;
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override;
    void drawBezier(const TZBezierPoint* points, int count) override;
    // The shape is one draw: there are no stamps to collect.
    void prepareBatchDraw() override {}
    // Draws the shape when a manual batch is open.
    void completeBatchDraw() override;
    void discardBatchDraw() override {}
    // The figure's size comes from the drag alone.
    void setPenSize(float, int = 0) override {}
    int getPenDrawingSize() const override { return 4; }

    // Restarts the parent canvas's pass cleared and draws the figure from
    // continuousLineStartPoint to the end of the drag; false (nothing drawn) when the parent
    // is no TZCanvas.
    bool drawShape();

    const eng::Point& getShapeEndPoint() const { return shapeEndPoint; }

protected:
    // Draws the figure inside the pass drawShape has opened and grows the dirty rectangle.
    virtual void drawFigure(const eng::Point& start, const eng::Point& end) = 0;

private:
    eng::Point shapeEndPoint;
};
