#pragma once
// TZPenDouble: a stamp brush with a second pen, the top pen (a child at z 1), that draws every
// call again into a render of its own. Both pens draw from the same random sequence, so their
// stamps fall at the same places with the same rotation and size. The canvas hands the two
// renders to the pen for each continuous line and merges them into its temporary render.
//
// Main (GL) thread only.

#include "paint/pen/tz_pen.h"

#include <cstdint>
#include <string>

class TZPenDouble : public TZPen {
public:
    // TZPen's init on the tip, the opacity, and the top pen on its own tip; null when either
    // tip does not load.
    static TZPenDouble* create(const std::string& penImageFile, uint8_t opacity,
                               const std::string& topPenImageFile);

    TZPenDouble() = default;
    ~TZPenDouble() override;

    using TZPen::init;
    bool init(const std::string& penImageFile, uint8_t opacity, const std::string& topPenImageFile);

    TZPen* getTopPen() const { return topPen; }
    using TZPen::setPenRender;
    // This pen's render and the top pen's (either may be null).
    void setPenRender(eng::RenderTexture* render, eng::RenderTexture* topRender);

    bool isDoublePen() const override { return true; }

    // Applied to this pen, then to the top pen.
    void setPenSize(float size, int index = 0) override;
    void setPenRotate(float degrees, int index = 0) override;
    void setRandomPenRotate(bool on, int range) override;
    void setPenAutoRotate(bool on) override;
    void setDrawStep(int step) override;
    void beginDrawContinuousLine(const eng::Point& start) override;
    void endDrawContinuousLine() override;
    // This pen's size.
    float getPenSize(int index = 0) const override;

    // Each takes a seed from the process source, seeds it (and randomInt's generator, for
    // random spacing), draws with this pen, seeds both again and draws with the top pen. The
    // two-point line reseeds only while random rotation is on.
    void drawLine(const eng::Point& from, const eng::Point& to) override;
    void drawLine(const eng::Point* points, int count) override;
    void drawLine(const TZBezierPoint* points, int count) override;
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override;
    void drawBezier(const TZBezierPoint* points, int count) override;
    void drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                             const eng::Point& end) override;

    // A new double pen on both tips with this pen's settings and opacity and the top pen's
    // colour; null when it cannot be made.
    TZPen* clone() override;

protected:
    TZPen* topPen = nullptr;
};
