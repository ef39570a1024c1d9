#pragma once
// TZPenDualBrush: a stamp brush that owns a second pen (the dual-brush pen) and a canvas-sized
// render texture (the dual-brush render). Every stroke is drawn twice with the same geometry:
// by this pen into the canvas's main render texture and by the dual-brush pen into the
// dual-brush render. The canvas shows the two combined through its blend shader; the preset
// sets that shader up in initDualBrushCanvas. The random values of the two pens are
// independent.
//
// Attached to a canvas (TZCanvas::setPen), the pen gets its render made at the canvas size,
// kept while the size stays and made again for a canvas of another size. Both pens bind their
// own render in every pass, so the canvas's passes bind nothing for a dual brush.
//
// Main (GL) thread only.

#include "paint/pen/tz_pen.h"

#include "engine/render/render_texture.h"

#include <string>

class TZCanvas;

class TZPenDualBrush : public TZPen {
public:
    TZPenDualBrush() = default;
    ~TZPenDualBrush() override;

    using TZPen::init;
    // TZPen's init; on success, when isDualBrush answers true, dualBrushPen becomes
    // initDualBrushPen()'s result (retained when not null). Returns TZPen's result.
    bool init(const std::string& penImageFile) override;

    // The second pen (not in the node tree; null when the preset makes none).
    virtual TZPen* initDualBrushPen() = 0;
    // Sets the canvas side up: blend shader mode, blend texture and dual-brush texture.
    virtual void initDualBrushCanvas() = 0;
    // Makes or keeps the dual-brush render at the parent canvas's size, points this pen at the
    // canvas's main render texture and the dual-brush pen at the dual-brush render, then
    // initDualBrushCanvas(). Nothing without a parent canvas.
    void initDualBrushRender() override;
    // Clears the dual-brush render (when there is one) to the colour: by drawing a covering
    // quad with blending off when byDraw, else with the render texture's clear.
    void clearDualBrushRender(float r, float g, float b, float a, bool byDraw) override;

    // The slot keeps a render whose sprite has exactly the parent canvas's content size
    // (false). Otherwise the old one is released and a new one of trunc(width) x
    // trunc(height) with linear filtering, placed at the canvas centre, is retained in the
    // slot (true). False and nothing changed without a parent canvas or when no render can be
    // made (logged).
    bool createDualRenderIfNullOrNotSameSize(eng::RenderTexture*& slot);

    // Drawing calls: this pen, then the dual-brush pen with the same arguments.
    void beginDrawContinuousLine(const eng::Point& start) override;
    void endDrawContinuousLine() override;
    void drawLine(const eng::Point& from, const eng::Point& to) override;
    void drawLine(const eng::Point* points, int count) override;
    void drawLine(const TZBezierPoint* points, int count) override;
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override;
    void drawBezier(const TZBezierPoint* points, int count) override;
    void drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                             const eng::Point& end) override;

    // Settings forwarded the same way. Size, opacity, spacing, rotation and scatter of the
    // dual-brush pen stay its own.
    void setPenColor(const eng::Color3B& color, int index = 0) override;
    void setPenPercent(float percent) override;
    void saveCurrentProperties() override;
    void setContinuousLineStartPoint(const eng::Point& point) override;

    bool isDualBrush() const override { return true; }
    // A dual brush is not cloned: null.
    TZPen* clone() override;

    TZPen* getDualBrushPen() const { return dualBrushPen; }
    eng::RenderTexture* getDualBrushRender() const { return dualBrushRender; }
    // The canvas this pen is a child of, or null.
    TZCanvas* getParentCanvas() const;

protected:
    TZPen* dualBrushPen = nullptr;
    eng::RenderTexture* dualBrushRender = nullptr;
};
