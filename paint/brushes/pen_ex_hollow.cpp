/*
 * Draws a stroke with an outer hard brush while an inner one records the narrower middle that is
 * later erased. setPenSize keeps the two pens matched, initDualBrushCanvas prepares the erasing
 * sprite, and beforeCanvasVisit cuts out the middles of earlier strokes before it stores the
 * current one.
 */
#include "paint/brushes/pen_ex_hollow.h"

#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_visit_texture.h"

#include "engine/gl/texture2d.h"
#include "engine/render/sprite.h"

namespace {

// The source colour is ignored and the target is multiplied by 1 minus the source alpha: an opaque
// middle leaves nothing, an alpha of 0.25 leaves three quarters.
constexpr eng::BlendFunc kEraseBlend{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA};

} // namespace

PenExHollow* PenExHollow::create() {
    return eng::create<PenExHollow>();
}

PenExHollow::~PenExHollow() {
    eng::safeRelease(preserveEdgeRender);
}

bool PenExHollow::init() {
    if (!PenExNormal::init() || !dualBrushPen) {
        return false;
    }
    setSupportBatchDraw(false);
    setSupportSimulatePencilSize(false);
    setSupportSimulatePencilOpacity(false);
    setPenSize(7);
    saveCurrentProperties();
    return true;
}

PenExNormal* PenExHollow::getInnerPen() const {
    // The cast relies on initDualBrushPen making the inner pen as a PenExNormal; an override that
    // returns another type would break it.
    return static_cast<PenExNormal*>(dualBrushPen);
}

void PenExHollow::setPenSize(float size, int index) {
    const int a = static_cast<int>(size);
    PenExNormal* inner = getInnerPen();
    if (a < 7) {
        const int outer = a < 5 ? 5 : a;
        PenExNormal::setPenSize(static_cast<float>(outer), index);
        if (inner) {
            inner->setPenSize(static_cast<float>(outer));
            // The qualified call bypasses the hard brush's own setPenSize, so it scales the tip
            // and leaves the chosen frame and spacing alone.
            inner->TZPen::setPenSize(kInnerScale);
        }
        return;
    }
    PenExNormal::setPenSize(static_cast<float>(a), index);
    if (inner) {
        // For a = 10, b is 7 and the difference 3 is odd, so the inner size becomes 8 and the rim
        // is 1 on each side. For a = 7, b is 5 and stays 5.
        const int b = static_cast<int>(static_cast<float>(a) * kInnerScale);
        inner->setPenSize(static_cast<float>(b + (a - b) % 2));
        // This reset is needed because the inner pen returns early when its size is unchanged:
        // going from outer 5 to outer 7 keeps the inner size at 5, and the tip would otherwise
        // stay at 5/7.
        inner->TZPen::setPenSize(1);
    }
}

void PenExHollow::setPenPercent(float percent) {
    TZPen::setPenPercent(percent);
}

TZPen* PenExHollow::initDualBrushPen() {
    PenExNormal* inner = PenExNormal::create();
    if (!inner) {
        return nullptr;
    }
    inner->setSupportBatchDraw(false);
    inner->setSupportSimulatePencilSize(false);
    inner->setSupportSimulatePencilOpacity(false);
    inner->setPenSize(5);
    return inner;
}

void PenExHollow::initDualBrushCanvas() {
    if (dualBrushRender && dualBrushRender->getSprite()) {
        dualBrushRender->getSprite()->setBlendFunc(kEraseBlend);
        dualBrushRender->getSprite()->setFlipY(true);
    }
    if (TZCanvas* canvas = getParentCanvas()) {
        canvas->setCanvasBlendTexture(TZCanvas::kCanvasBlendNone, nullptr, nullptr, 1.0f, 1.0f,
                                      eng::Color4F{1, 1, 1, 1});
    }
}

eng::RenderTexture* PenExHollow::needVisitDualBrushRender() {
    return dualBrushRender;
}

void PenExHollow::setPreserveEdgeEnabled(bool on, bool clear) {
    // A newly made render holds no middles, so the flag is reset with it. When the existing render
    // still fits, its content is kept.
    if (on && createDualRenderIfNullOrNotSameSize(preserveEdgeRender)) {
        preserveEdgeHasContent = false;
        preserveEdgeRender->getSprite()->setBlendFunc(kEraseBlend);
        preserveEdgeRender->getTexture()->setAntiAliasTexParameters();
        preserveEdgeRender->getSprite()->setFlipY(true);
    }
    if (clear && preserveEdgeRender && preserveEdgeHasContent) {
        preserveEdgeRender->clearByDraw(0, 0, 0, 0);
        preserveEdgeHasContent = false;
    }
    preserveEdgeEnabled = on;
}

bool PenExHollow::beforeCanvasVisit(bool final, TZVisitTexture* visitor) {
    TZCanvas* canvas = getParentCanvas();
    if (!final || !preserveEdgeEnabled || !preserveEdgeRender || !visitor || !canvas ||
        !dualBrushRender) {
        return false;
    }
    // The earlier middles are cut out before this stroke's own is stored; the other order would
    // cut the current middle out of the canvas as well.
    if (preserveEdgeHasContent) {
        canvas->beginRenderVisit();
        visitor->visit(preserveEdgeRender->getSprite(), false, false);
        canvas->endRenderVisit(true);
    }
    eng::Sprite* middle = dualBrushRender->getSprite();
    const eng::BlendFunc blend = middle->getBlendFunc();
    // With its erasing blend the sprite would remove from the kept middles instead of adding to
    // them. The old blend is put back afterwards because the same sprite still has to erase from
    // the layer.
    middle->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    preserveEdgeRender->begin();
    visitor->visit(middle, false, false);
    preserveEdgeRender->end();
    middle->setBlendFunc(blend);
    preserveEdgeHasContent = true;
    return false;
}
