#pragma once
// The watercolour dual brushes (brush ids 12 and 13). The pen lays the colour into the
// canvas's render while the dual-brush pen stamps paper-grain "holes" into the dual-brush
// render; the canvas shows the two through its subtracting blend shader over the paper-grain
// texture "newbrush/waterColor_tex.png", whose red channel is the amount erased.

#include "paint/brushes/pen_ex.h"

namespace eng {
class Texture2D;
} // namespace eng

// Shared by both: the blend texture, loaded on the first initDualBrushCanvas and retained.
class PenExWaterColor : public PenEx {
public:
    static constexpr const char* kBlendTexture = "newbrush/waterColor_tex.png";

    ~PenExWaterColor() override;

    bool isDualBrush() const override { return true; }
    // Loads the blend texture once and sets the parent canvas's blend mode with it and the
    // dual-brush render's texture; nothing without a parent canvas, a blend texture (logged)
    // or a dual-brush render.
    void initDualBrushCanvas() override;

    eng::Texture2D* getWaterColorBlendTexture() const { return waterColorBlendTexture; }

protected:
    virtual int canvasBlendMode() const = 0;
    virtual float canvasBlendParam1() const = 0;
    virtual float canvasBlendParam2() const = 0;

    eng::Texture2D* waterColorBlendTexture = nullptr;
};

// Id 12: canvas mode 4 (parameters 0.3, 0.1).
class PenExWaterColorBasic : public PenExWaterColor {
public:
    static constexpr const char* kTip = "newbrush/waterColor.png";
    static constexpr const char* kDualTip = "newbrush/waterColor_top.png";

    // Null when a tip does not load.
    static PenExWaterColorBasic* create();

    // Configures this pen and returns the configured dual-brush pen (null when its tip does
    // not load).
    TZPen* initDualBrushPen() override;

protected:
    int canvasBlendMode() const override;
    float canvasBlendParam1() const override { return 0.3f; }
    float canvasBlendParam2() const override { return 0.1f; }
};

// Id 13: canvas mode 3 (parameters 0.5, 1.0); big random-sized stamps without size simulation.
class PenExWaterColorBig : public PenExWaterColor {
public:
    static constexpr const char* kTip = "newbrush/waterColorBig.png";
    static constexpr const char* kDualTip = "newbrush/waterColorBig_top.png";

    // Null when a tip does not load.
    static PenExWaterColorBig* create();

    PenExWaterColorBig() { setSupportSimulatePencilSize(false); }

    // The dual-brush pen's, whose stamps reach further; this pen's while it has none.
    int getPenDrawingSize() const override;
    TZPen* initDualBrushPen() override;

protected:
    int canvasBlendMode() const override;
    float canvasBlendParam1() const override { return 0.5f; }
    float canvasBlendParam2() const override { return 1.0f; }
};
