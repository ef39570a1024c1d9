// TZCanvas: drawing passes, render visits, continuous lines and the forwarded pen calls.
#include "paint/canvas/tz_canvas.h"

#include "paint/pen/tz_pen_double.h"

// Chooses where pen output lands and brackets it in passes. beginDraw asks passTarget for a
// render, begins it and pushes it on m_passRenders; endDraw pops that entry and ends it. A
// continuous line may collect its strokes in tempRender first, and endContinuousLine then merges
// or drops them. With a double pen inside a line, the pen's two renders are combined into
// tempRender at the end of a pass.
bool TZCanvas::doublePenInLine() const {
    return pen && pen->isDoublePen() && pen->isDrawContinuousLine();
}

TZCanvasRender* TZCanvas::passTarget() const {
    // A dual brush draws into its own renders and a double pen inside a line into the two pen
    // renders: the pass binds nothing.
    if (!pen || pen->isDualBrush() || doublePenInLine()) {
        return nullptr;
    }
    // Without a tempRender the line falls back to the canvas's own render.
    if (continuousLineInTempRender && pen->isDrawContinuousLine() && tempRender) {
        return tempRender;
    }
    return render;
}

void TZCanvas::beginDraw() {
    if (!pen) {
        return;
    }
    if (doublePenInLine() && penRender1 && penRender2) {
        penRender1->setVisible(true);
        penRender2->setVisible(true);
    }
    TZCanvasRender* target = passTarget();
    if (target) {
        target->begin();
    }
    // A null target is pushed too, so that endDraw has an entry to pop and nested passes stay
    // paired.
    m_passRenders.push_back(target);
}

void TZCanvas::endDraw() {
    if (!pen || m_passRenders.empty()) {
        return;
    }
    // The stored target is ended rather than a fresh passTarget() result, because the pen's line
    // state may have changed since beginDraw.
    TZCanvasRender* target = m_passRenders.back();
    m_passRenders.pop_back();
    if (target) {
        target->end();
    }
    // The two pen renders hold the line since beginContinuousLine cleared them, so tempRender is
    // wiped and rebuilt from both; without the clear, earlier parts would be blended in again.
    // They are visible only between beginDraw and this point.
    if (doublePenInLine() && tempRender && penRender1 && penRender2) {
        tempRender->clear(0, 0, 0, 0);
        tempRender->begin();
        penRender1->visit();
        penRender2->visit();
        tempRender->end();
        penRender1->setVisible(false);
        penRender2->setVisible(false);
    }
}

void TZCanvas::beginDrawWithClear(float r, float g, float b, float a) {
    clear(r, g, b, a);
    beginDraw();
}

void TZCanvas::clear(float r, float g, float b, float a) {
    if (render) {
        render->clear(r, g, b, a);
    }
    // A dual brush draws into renders of its own, so clearing the canvas's render alone would
    // leave its strokes behind.
    if (pen && pen->isDualBrush()) {
        pen->clearDualBrushRender(r, g, b, a, false);
    }
}

void TZCanvas::clearByDraw(float r, float g, float b, float a) {
    if (render) {
        render->clearByDraw(r, g, b, a);
    }
    if (pen && pen->isDualBrush()) {
        pen->clearDualBrushRender(r, g, b, a, true);
    }
}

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
    auto* doublePen = pen && pen->isDoublePen() ? dynamic_cast<TZPenDouble*>(pen) : nullptr;
    if (doublePen) {
        createPenRender();
        if (penRender1 && penRender2) {
            penRender1->clear(0, 0, 0, 0);
            penRender2->clear(0, 0, 0, 0);
        }
        doublePen->setPenRender(penRender1, penRender2);
    }
    // A double pen needs tempRender whatever the flag says, because endDraw composes into it.
    // Making it visible also marks it as in use, which endContinuousLine tests.
    if (doublePen || !flag || continuousLineInTempRender) {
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
        // Only when flag and continuousLineInTempRender are both set is the temporary content
        // hidden without being merged.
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
    // Such a pen draws once more while its line ends, so that call needs a pass around it.
    if (pen->isNeedDrawAgainWhenEndContinuousLine()) {
        beginDraw();
        pen->endDrawContinuousLine();
        endDraw();
    } else {
        pen->endDrawContinuousLine();
    }
    // The renders are detached last, since the closing calls above may still draw into them.
    if (pen->isDoublePen()) {
        if (auto* doublePen = dynamic_cast<TZPenDouble*>(pen)) {
            doublePen->setPenRender(nullptr, nullptr);
        }
    }
}
