#pragma once
// PenExSalixLeaf: the closed-shape brush (brush id 17). A stroke's stamps are collected, not
// drawn: every pass fills the fan of triangles from the line's start over its new points, and
// the outline pen (an anti-aliased line pen) draws the outline into the dual-brush render.
//
// Solid mode counts windings: the main render starts at alpha 0.5 and every fan triangle moves
// it by 0.01, down or up by the sign of its turn around the start, so figure-eights, concave
// and self-crossing outlines fill by their winding; canvas blend mode 6 shows the pen colour
// wherever the alpha has left 0.5. Outline mode fills with (ONE_MINUS_DST_ALPHA, ZERO), which
// flips coverage where fan triangles overlap, and shows fill and outline through blend mode
// 1; for the final composite the canvas sprite is drawn through the "myBlurGLP" blur, which
// softens the edge. Main (GL) thread only.

#include "paint/brushes/pen_ex.h"

#include "engine/core/geometry.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace eng {
class GLProgram;
class Node;
} // namespace eng

class PenExNormalX;

class PenExSalixLeaf : public PenEx {
public:
    // The cache key of the blur program of the final composite.
    static constexpr const char* kBlurProgramKey = "myBlurGLP";
    static constexpr size_t kShapePointsGrowth = 500;

    // Solid mode of the brushes made from now on; written by the colouring scene.
    static bool s_isSolid;
    // Written by the colouring scene; it changes nothing in how the brush draws.
    static bool s_antiAliasWhenBlur1;

    // Null when "nil.png" does not load or the outline pen cannot be made.
    static PenExSalixLeaf* create();

    PenExSalixLeaf();
    ~PenExSalixLeaf() override;

    using PenEx::init;
    // On "nil.png" in the mode of s_isSolid: tip scale 1 (the blur radius), spacing trunc(2r),
    // recorded.
    bool init() override;

    // Stamps and settings.
    void endDraw() override;
    // The outline pen opens its line too; in solid mode the main render becomes alpha 0.5 and
    // the blend shader takes the pen colour.
    void beginDrawContinuousLine(const eng::Point& start) override;
    // TZPen's: the outline pen draws the collected points at the end of each pass instead.
    void drawLine(const eng::Point& from, const eng::Point& to) override;
    void drawLine(const eng::Point* points, int count) override;
    void drawLine(const TZBezierPoint* points, int count) override;
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override;
    void drawBezier(const TZBezierPoint* points, int count) override;
    void drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                             const eng::Point& end) override;
    // Collects c (after the line's start and the pass's first point); nothing is drawn.
    void _visitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                      bool repeat) override;
    void prepareBatchDraw() override;
    // Fills the pass's fan (three points at least).
    void completeBatchDraw() override;
    void discardBatchDraw() override;
    bool isDualBrush() const override { return true; }
    // While the outline has been started: closing it is owed.
    bool isNeedDrawAgainWhenEndContinuousLine() const override;
    // Closes the outline back to the line's start.
    void drawAgainWhenEndContinuousLine() override;
    // Does nothing: the spacing is fixed.
    void setDrawStep(int step) override;
    // (trunc(x) + 2) * 2 with x the size, times r when 2 or more.
    int getPenDrawingSize() const override;
    // TZPen's: the outline pen keeps its size.
    void setPenPercent(float percent) override;
    // Does nothing: batching stays on.
    void setSupportBatchDraw(bool support) override;
    // An anti-aliased line pen of size 2 (1 on an HD canvas), no caps, no spacing, opacity 175.
    TZPen* initDualBrushPen() override;
    void initDualBrushCanvas() override;
    // The soft edge of the final composite, for a radius of 2 or more: bakes the canvas as
    // shown into its main render and gives the canvas sprite the blur program. True when done.
    bool beforeCanvasVisit(bool final, TZVisitTexture* visitor) override;
    // Gives the canvas sprite its program and before-draw callback back; true when it had
    // been switched to the blur.
    bool afterCanvasVisit(bool final, TZVisitTexture* visitor) override;

    // When the mode changes: stores it and refreshes the canvas's blend mode.
    void setIsSolid(bool solid);
    bool isSolid() const { return solidMode; }
    // Canvas blend mode 6 when solid, else 1, over the dual-brush render's texture.
    void refreshCanvasBlendMode();
    // The canvas sprite's before-draw during the blurred composite: the blur's parameters.
    void onCanvasVisitDrawBlur(eng::Node* node);

    // trunc of the size (times r when 2 or more).
    int getBlurRadius() const;
    PenExNormalX* getOutlinePen() const;
    const std::vector<eng::Point>& getShapePoints() const { return shapePoints; }
    int getFillCount() const { return fillCount; }
    bool isOutlineStarted() const { return outlineStarted; }

private:
    // The canvas as shown (its sprite's program and callback) into a scratch render, then
    // copied into its main render, so no draw samples the texture it renders into.
    bool bakeCanvas(TZCanvas* canvas);
    // The painter's before-draw during the bake: the canvas sprite's uniforms.
    void onBakeBeforeDraw(eng::Node* node);
    void appendShapePoint(const eng::Point& point);

    bool solidMode = false;
    eng::GLProgram* savedCanvasShader = nullptr;
    // The canvas sprite's callback to give back: the canvas's own blend callback.
    std::function<void(eng::Node*)> savedCanvasBeforeDraw;
    bool canvasSwitchedToBlur = false;
    std::vector<eng::Point> shapePoints;
    int fillCount = 0;
    bool outlineStarted = false;
    // The sprite the bake draws, while it runs.
    eng::Sprite* bakeSprite = nullptr;
};
