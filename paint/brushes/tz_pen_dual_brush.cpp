/*
 * Keeps two pens in step over one stroke. init makes the second pen, attaching to a canvas gives
 * each pen its own render target, and from then on the drawing calls and a few settings run on
 * this pen first and then on the second. Each forward tests for null, so a preset that makes no
 * second pen still draws with its own.
 */
#include "paint/brushes/tz_pen_dual_brush.h"

#include "paint/canvas/tz_canvas.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"

#include <cmath>

TZPenDualBrush::~TZPenDualBrush() {
    eng::safeRelease(dualBrushPen);
    eng::safeRelease(dualBrushRender);
}

bool TZPenDualBrush::init(const std::string& penImageFile) {
    const bool ok = TZPen::init(penImageFile);
    if (ok && isDualBrush()) {
        // Done here and not in the constructor, because isDualBrush and initDualBrushPen are
        // virtual and a base constructor would not reach the preset's versions. The member is set
        // only after initDualBrushPen returns, so settings the preset makes on itself in there are
        // not forwarded. A null second pen does not change the result of init.
        eng::assignRetained(dualBrushPen, initDualBrushPen());
    }
    return ok;
}

// Found through the node tree, so it is null until a canvas has added the pen as its child, and
// also under a parent of another type.
TZCanvas* TZPenDualBrush::getParentCanvas() const {
    return dynamic_cast<TZCanvas*>(getParent());
}

bool TZPenDualBrush::createDualRenderIfNullOrNotSameSize(eng::RenderTexture*& slot) {
    TZCanvas* canvas = getParentCanvas();
    if (!canvas) {
        return false;
    }
    const eng::Size size = canvas->getCanvasSize();
    // The canvas size is built from ints, so the exact float comparison holds and the trunc below
    // loses nothing: 1024 stays 1024.
    if (slot && slot->getSprite() && slot->getSprite()->getContentSize() == size) {
        return false;
    }
    const int width = static_cast<int>(std::trunc(size.width));
    const int height = static_cast<int>(std::trunc(size.height));
    eng::RenderTexture* created = eng::RenderTexture::create(width, height);
    if (!created) {
        eng::log("TZPenDualBrush: no dual-brush render of %d x %d", width, height);
        return false;
    }
    created->getTexture()->setAntiAliasTexParameters();
    created->setPosition(eng::Point(size.width / 2, size.height / 2));
    eng::assignRetained(slot, created);
    return true;
}

void TZPenDualBrush::initDualBrushRender() {
    TZCanvas* canvas = getParentCanvas();
    if (!canvas) {
        return;
    }
    // Whether the render was kept or made anew, both targets are set again, because setCanvasSize
    // may have replaced the main render meanwhile. initDualBrushCanvas comes last, since a preset
    // may read the dual-brush render's texture there.
    createDualRenderIfNullOrNotSameSize(dualBrushRender);
    setPenRender(canvas->getRender());
    if (dualBrushPen) {
        dualBrushPen->setPenRender(dualBrushRender);
    }
    initDualBrushCanvas();
}

void TZPenDualBrush::clearDualBrushRender(float r, float g, float b, float a, bool byDraw) {
    if (!dualBrushRender) {
        return;
    }
    if (byDraw) {
        dualBrushRender->clearByDraw(r, g, b, a);
    } else {
        dualBrushRender->clear(r, g, b, a);
    }
}

void TZPenDualBrush::beginDrawContinuousLine(const eng::Point& start) {
    TZPen::beginDrawContinuousLine(start);
    if (dualBrushPen) {
        dualBrushPen->beginDrawContinuousLine(start);
    }
}

void TZPenDualBrush::endDrawContinuousLine() {
    TZPen::endDrawContinuousLine();
    if (dualBrushPen) {
        dualBrushPen->endDrawContinuousLine();
    }
}

void TZPenDualBrush::drawLine(const eng::Point& from, const eng::Point& to) {
    TZPen::drawLine(from, to);
    if (dualBrushPen) {
        dualBrushPen->drawLine(from, to);
    }
}

void TZPenDualBrush::drawLine(const eng::Point* points, int count) {
    TZPen::drawLine(points, count);
    if (dualBrushPen) {
        dualBrushPen->drawLine(points, count);
    }
}

void TZPenDualBrush::drawLine(const TZBezierPoint* points, int count) {
    TZPen::drawLine(points, count);
    if (dualBrushPen) {
        dualBrushPen->drawLine(points, count);
    }
}

void TZPenDualBrush::drawBezier(const eng::Point& start, const eng::Point& control1,
                                const eng::Point& control2, const eng::Point& end, int startWeight,
                                int endWeight) {
    TZPen::drawBezier(start, control1, control2, end, startWeight, endWeight);
    if (dualBrushPen) {
        dualBrushPen->drawBezier(start, control1, control2, end, startWeight, endWeight);
    }
}

void TZPenDualBrush::drawBezier(const TZBezierPoint* points, int count) {
    TZPen::drawBezier(points, count);
    if (dualBrushPen) {
        dualBrushPen->drawBezier(points, count);
    }
}

void TZPenDualBrush::drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                                         const eng::Point& end) {
    TZPen::drawQuadraticBezier(start, control, end);
    if (dualBrushPen) {
        dualBrushPen->drawQuadraticBezier(start, control, end);
    }
}

void TZPenDualBrush::setPenColor(const eng::Color3B& color, int index) {
    TZPen::setPenColor(color, index);
    if (dualBrushPen) {
        dualBrushPen->setPenColor(color, index);
    }
}

void TZPenDualBrush::setPenPercent(float percent) {
    TZPen::setPenPercent(percent);
    if (dualBrushPen) {
        dualBrushPen->setPenPercent(percent);
    }
}

void TZPenDualBrush::saveCurrentProperties() {
    TZPen::saveCurrentProperties();
    if (dualBrushPen) {
        dualBrushPen->saveCurrentProperties();
    }
}

// Both pens need the same start point, or the stroke in the dual-brush render would part from the
// one in the main render.
void TZPenDualBrush::setContinuousLineStartPoint(const eng::Point& point) {
    TZPen::setContinuousLineStartPoint(point);
    if (dualBrushPen) {
        dualBrushPen->setContinuousLineStartPoint(point);
    }
}

TZPen* TZPenDualBrush::clone() {
    return nullptr;
}
