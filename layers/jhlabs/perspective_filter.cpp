/*
 * Maps an image onto a quadrilateral with a 3 x 3 projective matrix, and finds source positions
 * through its inverse. setCorners or unitSquareToQuad stores the forward matrix; filter and
 * filterWindow derive the inverse coefficients from it before the base class's steps run, and
 * transformInverse applies them to one output pixel. m_scaled records which of the two setters
 * succeeded last, and both the inverse and the output rectangle depend on it.
 */
#include "layers/jhlabs/perspective_filter.h"

#include "engine/core/log.h"
#include "engine/image/image.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace jhlabs {

namespace {

bool allFinite(std::initializer_list<float> values) {
    for (float value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

// A whole-pixel coordinate from a mapped point that may be anywhere: kept within the range
// whole pixels are held to, NaN as 0.
int toPixel(float value) {
    // NaN compares unequal to itself. It has to be caught before the clamp, which would pass it on
    // to an integer cast with no defined result.
    if (!(value == value)) {
        return 0;
    }
    const float limit = PerspectiveFilter::kMaxCoordinate;
    return static_cast<int>(std::clamp(value, -limit, limit));
}

float min4(float a, float b, float c, float d) {
    return std::min(std::min(a, b), std::min(c, d));
}

float max4(float a, float b, float c, float d) {
    return std::max(std::max(a, b), std::max(c, d));
}

} // namespace

// Refused corners leave the previous mapping in force, because unitSquareToQuad stores nothing
// until its checks have passed.
bool PerspectiveFilter::setCorners(float x0, float y0, float x1, float y1, float x2, float y2,
                                   float x3, float y3) {
    bool usable = allFinite({x0, y0, x1, y1, x2, y2, x3, y3});
    for (float value : {x0, y0, x1, y1, x2, y2, x3, y3}) {
        usable = usable && std::fabs(value) <= kMaxCoordinate;
    }
    if (!usable || !unitSquareToQuad(x0, y0, x1, y1, x2, y2, x3, y3)) {
        eng::log("PerspectiveFilter: corners (%g, %g) (%g, %g) (%g, %g) (%g, %g) refused", x0, y0,
                 x1, y1, x2, y2, x3, y3);
        return false;
    }
    // Must follow unitSquareToQuad, which resets the flag to false on success.
    m_scaled = true;
    return true;
}

// Sends (0, 0), (1, 0), (1, 1) and (0, 1) to corners 0, 1, 2 and 3, so the corners must be given
// in order round the quad. Points multiply the matrix from the left: x' = (a11 u + a21 v + a31) /
// (a13 u + a23 v + a33).
bool PerspectiveFilter::unitSquareToQuad(float x0, float y0, float x1, float y1, float x2, float y2,
                                         float x3, float y3) {
    const float dx1 = x1 - x2;
    const float dy1 = y1 - y2;
    const float dx2 = x3 - x2;
    const float dy2 = y3 - y2;
    const float dx3 = x0 - x1 + x2 - x3;
    const float dy3 = y0 - y1 + y2 - y3;
    float a11, a12, a13, a21, a22, a23;
    if (dx3 == 0 && dy3 == 0) {
        // A parallelogram: the affine map.
        a11 = x1 - x0;
        a21 = x2 - x1;
        a12 = y1 - y0;
        a22 = y2 - y1;
        a13 = a23 = 0;
    } else {
        // Corners (0, 0), (4, 0), (3, 2), (1, 2) give den -4, a13 0, a23 1, a11 4 and a21 2, so
        // (1, 1) maps to x = (4 + 2) / 2 = 3. If corners 1, 2 and 3 lie on one line den is 0, and
        // the infinite or NaN quotients fail the finite check below.
        const float den = dx1 * dy2 - dy1 * dx2;
        a13 = (dx3 * dy2 - dx2 * dy3) / den;
        a23 = (dx1 * dy3 - dy1 * dx3) / den;
        a11 = x1 - x0 + a13 * x1;
        a21 = x3 - x0 + a23 * x3;
        a12 = y1 - y0 + a13 * y1;
        a22 = y3 - y0 + a23 * y3;
    }
    if (!allFinite({dx1, dy1, dx2, dy2, dx3, dy3, a11, a12, a13, a21, a22, a23})) {
        return false;
    }
    m_x0 = x0, m_y0 = y0, m_x1 = x1, m_y1 = y1, m_x2 = x2, m_y2 = y2, m_x3 = x3, m_y3 = y3;
    m_dx1 = dx1, m_dy1 = dy1, m_dx2 = dx2, m_dy2 = dy2, m_dx3 = dx3, m_dy3 = dy3;
    m_a11 = a11, m_a12 = a12, m_a13 = a13;
    m_a21 = a21, m_a22 = a22, m_a23 = a23;
    m_a31 = x0, m_a32 = y0, m_a33 = 1;
    m_scaled = false;
    return true;
}

// Builds the adjugate, not the true inverse: transformInverse divides two results that share the
// missing 1 / determinant factor, so it cancels. Everything is recomputed from the forward matrix,
// so repeated calls do not pile up the size scaling.
void PerspectiveFilter::computeInverse(const eng::Image* src) {
    m_A = m_a22 * m_a33 - m_a32 * m_a23;
    m_B = m_a31 * m_a23 - m_a21 * m_a33;
    m_C = m_a21 * m_a32 - m_a31 * m_a22;
    m_D = m_a32 * m_a13 - m_a12 * m_a33;
    m_E = m_a11 * m_a33 - m_a31 * m_a13;
    m_F = m_a31 * m_a12 - m_a11 * m_a32;
    m_G = m_a12 * m_a23 - m_a22 * m_a13;
    m_H = m_a21 * m_a13 - m_a11 * m_a23;
    m_I = m_a11 * m_a22 - m_a21 * m_a12;
    const float determinant = m_a11 * m_A + m_a12 * m_B + m_a13 * m_C;
    // A parallelogram squashed to a line passes unitSquareToQuad and is caught here. The test also
    // turns a NaN or infinite determinant into singular.
    m_singular = !(determinant != 0 && std::isfinite(determinant));
    // Without setCorners, output coordinates are taken in units of the source size. Dividing the x
    // coefficients by the width and the y coefficients by the height does that once here instead
    // of for each pixel.
    if (!m_scaled && src && src->getWidth() > 0 && src->getHeight() > 0) {
        const float invWidth = 1.0f / static_cast<float>(src->getWidth());
        const float invHeight = 1.0f / static_cast<float>(src->getHeight());
        m_A *= invWidth;
        m_D *= invWidth;
        m_G *= invWidth;
        m_B *= invHeight;
        m_E *= invHeight;
        m_H *= invHeight;
    }
}

// Takes an output pixel to the unit square and then stretches it to m_sourceSpace, which must be
// set beforehand. NaN in both outputs means that the pixel has no source position.
void PerspectiveFilter::transformInverse(int x, int y, float* out) const {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float den = m_G * fx + m_H * fy + m_I;
    if (m_singular || den == 0) {
        out[0] = out[1] = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    out[0] = static_cast<float>(m_sourceSpace.width) * (m_A * fx + m_B * fy + m_C) / den;
    out[1] = static_cast<float>(m_sourceSpace.height) * (m_D * fx + m_E * fy + m_F) / den;
}

void PerspectiveFilter::transformSpace(Rectangle& rect) {
    if (m_scaled) {
        // The casts cut towards zero: corners spanning x from -2.5 to 7.9 give x = -2 and width 7
        // - (-2) = 9. setCorners has already bounded the values.
        rect.x = static_cast<int>(min4(m_x0, m_x1, m_x2, m_x3));
        rect.y = static_cast<int>(min4(m_y0, m_y1, m_y2, m_y3));
        rect.width = static_cast<int>(max4(m_x0, m_x1, m_x2, m_x3)) - rect.x;
        rect.height = static_cast<int>(max4(m_y0, m_y1, m_y2, m_y3)) - rect.y;
        return;
    }
    if (m_clip) {
        return;
    }
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    // Starting from 0 keeps the origin inside the box: corners mapped to x 20..60 give x = 0 and
    // width 60. A NaN coordinate loses every comparison and leaves the box as it was.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const eng::Point& corner :
         {eng::Point(0, 0), eng::Point(w, 0), eng::Point(0, h), eng::Point(w, h)}) {
        const eng::Point p = getPoint2D(corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    rect.x = toPixel(minX);
    rect.y = toPixel(minY);
    rect.width = toPixel(maxX) - rect.x;
    rect.height = toPixel(maxY) - rect.y;
}

eng::Image* PerspectiveFilter::filter(const eng::Image* src, eng::Image* dst) {
    computeInverse(src);
    return TransformFilter::filter(src, dst);
}

eng::Image* PerspectiveFilter::filterWindow(const eng::Image* src, const Rectangle& window,
                                            Rectangle& region) {
    computeInverse(src);
    if (!prepareSpaces(src)) {
        return nullptr;
    }
    const Rectangle& space = m_transformedSpace;
    using Wide = long long;
    // The sums are taken in a wider type because x + width could overflow an int. A space at x 10
    // of width 100 and a window at x 80 of width 50 meet in 80..110, so the region is 30 wide.
    const Wide left = std::max<Wide>(space.x, window.x);
    const Wide top = std::max<Wide>(space.y, window.y);
    const Wide right = std::min<Wide>(Wide(space.x) + space.width, Wide(window.x) + window.width);
    const Wide bottom =
        std::min<Wide>(Wide(space.y) + space.height, Wide(window.y) + window.height);
    region = Rectangle{static_cast<int>(left), static_cast<int>(top),
                       static_cast<int>(std::max<Wide>(0, right - left)),
                       static_cast<int>(std::max<Wide>(0, bottom - top))};
    // Null stands for no overlap as well as for failed preparation, but here region has been
    // written, with a zero width or height, while after failed preparation it is untouched.
    if (region.width == 0 || region.height == 0) {
        return nullptr;
    }
    return filterRegion(src, nullptr, region);
}

// The distance of corner 0 from the left edge of the output rectangle. It cuts the minimum as
// transformSpace does, so the two agree: x0 = 12.7 with a minimum of 3.9 gives 9.7.
float PerspectiveFilter::getOriginX() const {
    return m_x0 - static_cast<float>(static_cast<int>(min4(m_x0, m_x1, m_x2, m_x3)));
}

float PerspectiveFilter::getOriginY() const {
    return m_y0 - static_cast<float>(static_cast<int>(min4(m_y0, m_y1, m_y2, m_y3)));
}

// The forward mapping. A point whose divisor is 0 comes out infinite or NaN, so callers needing
// whole pixels must bound the result, as transformSpace does with toPixel.
eng::Point PerspectiveFilter::getPoint2D(const eng::Point& point) const {
    const float d = 1.0f / (m_a13 * point.x + m_a23 * point.y + m_a33);
    return eng::Point((m_a11 * point.x + m_a21 * point.y + m_a31) * d,
                      (m_a12 * point.x + m_a22 * point.y + m_a32) * d);
}

// Unlike transformSpace, this box keeps its fractions and need not contain the origin. src is read
// at once, so it must not be null.
eng::Rect PerspectiveFilter::getBounds2D(const eng::Image* src) const {
    const float w = static_cast<float>(src->getWidth());
    const float h = static_cast<float>(src->getHeight());
    if (m_clip) {
        return eng::Rect(0, 0, w, h);
    }
    const eng::Point a = getPoint2D(eng::Point(0, 0));
    const eng::Point b = getPoint2D(eng::Point(w, 0));
    const eng::Point c = getPoint2D(eng::Point(w, h));
    const eng::Point d = getPoint2D(eng::Point(0, h));
    const float minX = min4(a.x, b.x, c.x, d.x);
    const float minY = min4(a.y, b.y, c.y, d.y);
    return eng::Rect(minX, minY, max4(a.x, b.x, c.x, d.x) - minX, max4(a.y, b.y, c.y, d.y) - minY);
}

} // namespace jhlabs
