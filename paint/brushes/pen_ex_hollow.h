#pragma once
// PenExHollow: the hollow pen (brush id 20). A hard brush whose inner pen, a second hard brush,
// draws a narrower copy of the stroke into the dual-brush render. That render's sprite erases
// (ZERO, ONE_MINUS_SRC_ALPHA), so the compositor, drawing it onto the layer right after the
// stroke (needVisitDualBrushRender), cuts the stroke's middle away together with whatever the
// layer held beneath it. In preserve-edge mode the middles of earlier strokes are kept in a
// render of their own and cut out of every later stroke, so crossing strokes leave them open.
// Main (GL) thread only.

#include "paint/brushes/pen_ex_normal.h"

class PenExHollow : public PenExNormal {
public:
    // The inner pen's tip scale below size 7.
    static constexpr float kInnerScale = 0.71428573f;

    // Null when the hard brush's sheet does not load.
    static PenExHollow* create();

    ~PenExHollow() override;

    using PenExNormal::init;
    // The hard brush with its inner pen, batching and pencil simulation off, 100 % size 7.
    bool init() override;

    bool isDualBrush() const override { return true; }
    // a = trunc(size). Below 5: outer 5, inner 5 at scale 5/7. From 5 to below 7: outer and
    // inner a, the inner at scale 5/7. From 7: outer a, inner b + ((a - b) mod 2) at scale 1
    // with b = trunc(a * 5/7), so the rim is equally wide on both sides.
    void setPenSize(float size, int index = 0) override;
    // Rescales this pen only; its setPenSize then sizes the inner pen.
    void setPenPercent(float percent) override;
    // A hard brush with batching and pencil simulation off, size 5; null when it cannot be
    // made.
    TZPen* initDualBrushPen() override;
    // The dual-brush render's sprite erases and is flipped upright; the canvas shows its
    // texture without a blend shader.
    void initDualBrushCanvas() override;
    // The dual-brush render, drawn onto the layer after the stroke.
    eng::RenderTexture* needVisitDualBrushRender() override;
    // Only for the final composite in preserve-edge mode: cuts the kept middles out of the
    // stroke canvas and adds this stroke's middle to them. Always false.
    bool beforeCanvasVisit(bool final, TZVisitTexture* visitor) override;

    // Switches preserve-edge mode; when switched on, the render of kept middles is made (or
    // made again for a canvas of another size); `clear` empties it.
    void setPreserveEdgeEnabled(bool on, bool clear);
    bool isPreserveEdgeEnabled() const { return preserveEdgeEnabled; }
    eng::RenderTexture* getPreserveEdgeRender() const { return preserveEdgeRender; }
    bool hasPreserveEdgeContent() const { return preserveEdgeHasContent; }
    PenExNormal* getInnerPen() const;

private:
    bool preserveEdgeEnabled = false;
    eng::RenderTexture* preserveEdgeRender = nullptr;
    bool preserveEdgeHasContent = false;
};
