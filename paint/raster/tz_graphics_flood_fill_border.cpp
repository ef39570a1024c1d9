// Input checks shared by the fills, and the one-colour border fill.

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_handout.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

namespace flood_fill_internal {

// Accepts a null image and answers false, so callers can pass their arguments on unchecked. The
// data may be longer than the size needs, but not shorter.
bool isRgba(const eng::Image* image) {
    if (!image || !image->hasAlpha() || !image->getData() || image->getWidth() < 1 ||
        image->getHeight() < 1) {
        return false;
    }
    // Widened to size_t before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than a 32-bit
    // int holds.
    const size_t needed =
        static_cast<size_t>(image->getWidth()) * static_cast<size_t>(image->getHeight()) * 4;
    return image->getDataLen() >= needed;
}

bool sameRgba(const eng::Image* first, const eng::Image* second) {
    return isRgba(first) && isRgba(second) && first->getWidth() == second->getWidth() &&
           first->getHeight() == second->getHeight();
}

// The range test is written as a negated conjunction so that a NaN coordinate, for which every
// comparison is false, is refused too. It runs before the casts, since converting an out-of-range
// float to int is undefined. In a width of 100, x = 99.9 gives column 99 and x = 100 is refused.
// `pixel` is written only on success.
bool seedInside(const eng::Point& seed, int width, int height, TZPoint& pixel) {
    // Truncation toward zero keeps anything above -1 in column 0.
    if (!(seed.x > -1.0f && seed.x < static_cast<float>(width) && seed.y > -1.0f &&
          seed.y < static_cast<float>(height))) {
        return false;
    }
    pixel = {static_cast<int>(seed.x), static_cast<int>(seed.y)};
    return true;
}

bool checkBuffers(const char* fill, const unsigned char* source, const unsigned char* destination,
                  int width, int height, const eng::Point& seed, const unsigned char* visited,
                  TZPoint& pixel) {
    if (!source || !destination || !visited) {
        eng::log("%s: missing source, destination or visited buffer", fill);
        return false;
    }
    if (width < 1 || height < 1) {
        eng::log("%s: empty size %dx%d", fill, width, height);
        return false;
    }
    if (!seedInside(seed, width, height, pixel)) {
        eng::log("%s: seed (%g, %g) outside the %dx%d buffer", fill, seed.x, seed.y, width, height);
        return false;
    }
    return true;
}

// A null canvas passes only when the fill can do without one; a canvas that is given must match
// the border image in either case. The image test comes first because the seed test dereferences
// `border` for its size.
bool checkBorderImages(const char* fill, eng::Image* border, eng::Image* canvas, eng::Image* output,
                       bool canvasRequired, const eng::Point& seed, const unsigned char* visited,
                       TZPoint& pixel) {
    const bool canvasOk = canvas ? sameRgba(border, canvas) : !canvasRequired;
    if (!sameRgba(border, output) || !canvasOk) {
        eng::log("%s: the border, canvas and output images must be RGBA of one size", fill);
        return false;
    }
    if (!visited) {
        eng::log("%s: no visited map", fill);
        return false;
    }
    if (!seedInside(seed, border->getWidth(), border->getHeight(), pixel)) {
        eng::log("%s: seed (%g, %g) outside the %dx%d image", fill, seed.x, seed.y,
                 border->getWidth(), border->getHeight());
        return false;
    }
    return true;
}

// Compares pixel buffers rather than image pointers, so two image objects over the same data also
// count. True means that painting changes the alpha the border scan reads.
bool paintsBorder(const eng::Image* border, const eng::Image* canvas, const eng::Image* output) {
    return output->getData() == border->getData() ||
           (canvas && canvas->getData() == border->getData());
}

} // namespace flood_fill_internal

using namespace flood_fill_internal;

int TZGraphicsFloodFill::getFloodFillAlphaThreshold() {
    return kOpenAlpha;
}

void TZGraphicsFloodFill::floodFillBorderColor(eng::Image* border, eng::Image* canvas,
                                               eng::Image* output, const eng::Point& seed,
                                               const eng::Color4B& color, TZStack<TZPoint>& stack,
                                               unsigned char* visited, eng::Rect& changed) {
    // Reset before the checks, so a refused call leaves an empty rectangle and not the caller's
    // old one.
    changed = eng::Rect();
    TZPoint start;
    if (!checkBorderImages("floodFillBorderColor", border, canvas, output, false, seed, visited,
                           start)) {
        return;
    }
    // The colour is premultiplied once here, not per pixel. A colour alpha of 128 gives an inverse
    // of 127, the weight left for the canvas.
    const eng::Color4B fill = premultiplyFloat(color);
    // A transparent colour clears the canvas instead of leaving it as it was.
    const int inverse = color.a == 0 ? 0 : 255 - color.a;
    unsigned char* out = output->getData();
    unsigned char* canvasData = canvas ? canvas->getData() : nullptr;
    Bounds bounds;
    // The callback gets a pixel index, hence the factor 4 to reach the RGBA bytes. It captures
    // plain pointers and values, so it changes no state but the pixels it paints.
    flood_fill_runs::borderFill(border->getData(), border->getWidth(), border->getHeight(), start,
                                stack, visited, bounds, paintsBorder(border, canvas, output),
                                [out, canvasData, fill, inverse](size_t index, int, int) {
                                    paintOver(out + index * 4,
                                              canvasData ? canvasData + index * 4 : nullptr, fill,
                                              inverse);
                                });
    // Read only after borderFill has returned, as that call is what fills `bounds`.
    changed = bounds.rect();
}
