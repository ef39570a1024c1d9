#pragma once
// PenExBlank: the brush of the layer bucket (brush id 19). It paints nothing and records no
// dirty rectangle; the colouring scene performs the fill itself when the stroke ends.

#include "paint/brushes/pen_ex.h"

class PenExBlank : public PenEx {
public:
    static constexpr const char* kTip = "nil.png";

    // Null when "nil.png" does not load.
    static PenExBlank* create();

    void drawLine(const eng::Point& from, const eng::Point& to) override;
    void drawLine(const eng::Point* points, int count) override;
    void drawLine(const TZBezierPoint* points, int count) override;
    void drawBezier(const eng::Point& start, const eng::Point& control1, const eng::Point& control2,
                    const eng::Point& end, int startWeight, int endWeight) override;
    void drawBezier(const TZBezierPoint* points, int count) override;
    void drawQuadraticBezier(const eng::Point& start, const eng::Point& control,
                             const eng::Point& end) override;
    void _visitSprite(const eng::Point& c, const eng::Point& p, const eng::Point& q,
                      bool repeat) override;
};
