// TZCanvas: drawing passes, render visits, continuous lines and the forwarded pen calls.
#include "paint/tz_canvas.h"

// Picks the render a pass binds. The temporary render wins only while the pen draws a continuous
// line and the canvas keeps such lines there; otherwise the main render is used, which may itself
// be null.
TZCanvasRender* TZCanvas::passTarget() const {
    // A dual brush draws into its own render: the pass binds nothing.
    if (!pen || pen->isDualBrush()) {
        return nullptr;
    }
    if (continuousLineInTempRender && pen->isDrawContinuousLine() && tempRender) {
        return tempRender;
    }
    return render;
}

void TZCanvas::beginDraw() {
    if (!pen) {
        return;
    }
    TZCanvasRender* target = passTarget();
    if (target) {
        target->begin();
    }
    // A null target is pushed too, so that each endDraw pops the entry of its own beginDraw when
    // passes nest.
    m_passRenders.push_back(target);
}

void TZCanvas::endDraw() {
    if (!pen || m_passRenders.empty()) {
        return;
    }
    // Ends the render stored at the start of the pass instead of asking passTarget again, since
    // the pen's state may have changed in between.
    TZCanvasRender* target = m_passRenders.back();
    m_passRenders.pop_back();
    if (target) {
        target->end();
    }
}

// Clears the main render before the pass opens, even when the pass then binds the temporary render
// or nothing.
void TZCanvas::beginDrawWithClear(float r, float g, float b, float a) {
    clear(r, g, b, a);
    beginDraw();
}

void TZCanvas::clear(float r, float g, float b, float a) {
    if (render) {
        render->clear(r, g, b, a);
    }
}

void TZCanvas::clearByDraw(float r, float g, float b, float a) {
    if (render) {
        render->clearByDraw(r, g, b, a);
    }
}

// Binds the main render whatever the pen is and records nothing in m_passRenders, so it pairs with
// endRenderVisit and not with endDraw.
void TZCanvas::beginRenderVisit() {
    if (render) {
        render->begin();
    }
}

void TZCanvas::beginRenderVisitWithClear(float r, float g, float b, float a) {
    if (render) {
        render->beginWithClear(r, g, b, a);
    }
}

void TZCanvas::endRenderVisit(bool /*flag*/) {
    if (render) {
        render->end();
    }
}

void TZCanvas::drawPoint(const eng::Point& point) {
    if (pen) {
        pen->drawPoint(point);
    }
}

void TZCanvas::drawLine(const eng::Point& from, const eng::Point& to) {
    if (pen) {
        pen->drawLine(from, to);
    }
}

void TZCanvas::drawLine(const eng::Point* points, int count) {
    if (pen) {
        pen->drawLine(points, count);
    }
}

void TZCanvas::drawLine(const TZBezierPoint* points, int count) {
    if (pen) {
        pen->drawLine(points, count);
    }
}

void TZCanvas::drawBezier(const eng::Point& start, const eng::Point& control1,
                          const eng::Point& control2, const eng::Point& end, int startWeight,
                          int endWeight) {
    if (pen) {
        pen->drawBezier(start, control1, control2, end, startWeight, endWeight);
    }
}

void TZCanvas::drawBezier(const TZBezierPoint* points, int count) {
    if (pen) {
        pen->drawBezier(points, count);
    }
}

void TZCanvas::beginContinuousLine(const eng::Point& point, bool flag) {
    // Only a true flag with continuousLineInTempRender off skips the temporary render. Clearing it
    // to transparent keeps the previous line out of this one, and its visibility tells
    // endContinuousLine that there is something to finish.
    if (!flag || continuousLineInTempRender) {
        createTempRender();
        if (tempRender) {
            tempRender->clear(0, 0, 0, 0);
            tempRender->setVisible(true);
        }
    }
    if (pen) {
        pen->beginDrawContinuousLine(point);
    }
}

void TZCanvas::endContinuousLine(bool flag) {
    if (tempRender && tempRender->isVisible()) {
        // The temporary render is drawn into the main one unless both the flag and
        // continuousLineInTempRender are set; in that case its content is dropped from view
        // without being merged.
        if (!(flag && continuousLineInTempRender) && render) {
            render->begin();
            tempRender->visit();
            render->end();
        }
        tempRender->setVisible(false);
    }
    if (!pen) {
        return;
    }
    // A pen that draws once more on finishing needs a bound target, so its end call is wrapped in
    // a pass of its own.
    if (pen->isNeedDrawAgainWhenEndContinuousLine()) {
        beginDraw();
        pen->endDrawContinuousLine();
        endDraw();
    } else {
        pen->endDrawContinuousLine();
    }
}
