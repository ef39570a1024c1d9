#pragma once
// The four-corner perspective transform: the source image mapped onto a quadrilateral by the
// projective map of the unit square (the affine map when the quad is a parallelogram).

#include "layers/jhlabs/transform_filter.h"

#include "engine/core/geometry.h"

namespace jhlabs {

class PerspectiveFilter : public TransformFilter {
public:
    // The corners of the target quad clockwise from top-left (top-left, top-right,
    // bottom-right, bottom-left), in output pixels. Corners that are not finite, lie beyond
    // kMaxCoordinate or make coefficients that are not finite (three corners in a line) are
    // refused: false, a log line, and the filter keeps its previous quad.
    bool setCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
    // The projective map of the unit square onto the quad; false (and nothing stored) when its
    // coefficients are not finite. Leaves the corners unscaled: in fractions of the source.
    bool unitSquareToQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                          float y3);

    void transformInverse(int x, int y, float* out) const override;
    // Scaled: the corners' bounding box; otherwise, unless clipped, the box of the origin and
    // the rectangle's mapped corners.
    void transformSpace(Rectangle& rect) override;
    eng::Image* filter(const eng::Image* src, eng::Image* dst) override;
    // Only the part of the transformed space inside `window` (output pixels, as
    // transformInverse takes them): a new image of that part, whose place it reports in
    // `region`, so far corners cost no more memory than the window. Null when nothing of the
    // output lies in the window.
    eng::Image* filterWindow(const eng::Image* src, const Rectangle& window, Rectangle& region);

    // The first corner's offset from the corners' bounding box (truncated minimum).
    float getOriginX() const;
    float getOriginY() const;
    // The forward map of a point.
    eng::Point getPoint2D(const eng::Point& point) const;
    // With clip the source's rectangle, else the box of its four mapped corners.
    eng::Rect getBounds2D(const eng::Image* src) const;

    void setClip(bool clip) { m_clip = clip; }
    bool getClip() const { return m_clip; }
    bool isScaled() const { return m_scaled; }

    // Floats hold whole pixels up to here; corners further out are refused.
    static constexpr float kMaxCoordinate = 16777216.0f;

private:
    // The inverse coefficients A..I from a11..a33, for a source of that size.
    void computeInverse(const eng::Image* src);

    // Until told otherwise, the unit square itself: the identity.
    float m_x0 = 0, m_y0 = 0, m_x1 = 1, m_y1 = 0, m_x2 = 1, m_y2 = 1, m_x3 = 0, m_y3 = 1;
    float m_dx1 = 0, m_dy1 = -1, m_dx2 = -1, m_dy2 = 0, m_dx3 = 0, m_dy3 = 0;
    float m_a11 = 1, m_a12 = 0, m_a13 = 0;
    float m_a21 = 0, m_a22 = 1, m_a23 = 0;
    float m_a31 = 0, m_a32 = 0, m_a33 = 1;
    float m_A = 0, m_B = 0, m_C = 0, m_D = 0, m_E = 0, m_F = 0, m_G = 0, m_H = 0, m_I = 0;
    bool m_scaled = false;
    bool m_clip = false;
    // The map has no inverse (coincident corners): every output pixel is transparent.
    bool m_singular = false;
};

} // namespace jhlabs
