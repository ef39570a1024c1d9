#pragma once
// Mask fills and image conversions of TZGraphics: fixed per-pixel rules applied to a whole image,
// or to the part of it a region map marks, in row bands on the worker pool (the grid alone runs
// on the calling thread). Pixels are RGBA (or RGB where an operation says so), 8 bits per
// channel, colour premultiplied by alpha, rows from the first row of the buffer.
//
// A region map marks its region with pixels whose four bytes equal the key colour. The region
// map, the canvas and the output of one call may be the same image: each pixel is read before it
// is written, and when the canvas is the output the canvas result is the one that stays.
//
// Bad input (a missing image, one that must be RGBA but is not, images of one call whose sizes
// differ, an empty size) changes nothing and logs one line naming the operation.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/image/image.h"

#include <cstdint>

// One radial gradient mask fill, prepared once: the premultiplied colours and their differences,
// the centre, the radius and the key. The banded fill runs fillRows once per band; the start-up
// speed test runs it row by row on one thread, so both share this arithmetic.
class TZGradientMaskFill {
public:
    TZGradientMaskFill(const eng::Color4B& key, const eng::Color4B& start, const eng::Color4B& end,
                       const eng::Point& centre, int radius);

    // A radius below 1 fills nothing.
    bool isEmpty() const { return m_radius < 1; }
    // The gradient colour at pixel (x, y): start + t * (end - start) / radius per channel on the
    // premultiplied colours, t the truncated distance capped at the radius; alpha is the start
    // alpha. Only meaningful when not empty.
    eng::Color4B colorAt(int x, int y) const;
    // Fills rows firstRow .. endRow - 1 of width-wide RGBA buffers: every pixel whose map pixel
    // equals the key gets the gradient colour in the output and, when a canvas is given, the
    // canvas pixel is replaced by it (start alpha 255) or over-blended with it. Any two of the
    // three buffers may be the same.
    void fillRows(const unsigned char* regionMap, unsigned char* canvas, unsigned char* output,
                  int width, int firstRow, int endRow) const;

private:
    uint8_t m_key[4];
    int m_start[3];
    int m_difference[3];
    uint8_t m_startAlpha;
    float m_centreX;
    float m_centreY;
    int m_radius;
};

class TZGraphicsMaskFill {
public:
    // Every region pixel gets the fill colour, premultiplied in single precision, in the output;
    // the canvas pixel is over-blended with it (alpha below 255; alpha 0 clears it) or replaced by
    // it (alpha 255). All four images RGBA of one size.
    static void fillColorByMask(const eng::Image* regionMap, const eng::Color4B& key,
                                eng::Image* canvas, eng::Image* output, const eng::Color4B& color);
    // The radial gradient of TZGradientMaskFill over the region; the canvas may be null. A radius
    // below 1 changes nothing.
    static void fillColorGradientByMask(const eng::Image* regionMap, const eng::Color4B& key,
                                        eng::Image* canvas, eng::Image* output,
                                        const eng::Color4B& start, const eng::Color4B& end,
                                        const eng::Point& centre, int radius);
    // Every region pixel gets the pattern pixel at column x mod pattern width and row
    // pattern height - 1 - (y mod pattern height). Without blending (opacity 255 and alwaysBlend
    // false) output and canvas take the sample as it is; with blending the sample is scaled by
    // opacity / 255, written to the output and over-blended onto the canvas.
    static void fillImageByMask(const eng::Image* regionMap, const eng::Color4B& key,
                                eng::Image* canvas, eng::Image* output, const eng::Image* pattern,
                                uint8_t opacity, bool alwaysBlend);
    // The gradient mode of the layer bucket on width x height RGBA buffers: every pixel whose
    // region alpha is not 0 becomes the gradient colour G, or, with behind set and a source alpha
    // c above 0, the source pixel with G put behind it. Source and destination may be one buffer.
    static void fillColorGradientLayerBucket(const unsigned char* region,
                                             const unsigned char* source,
                                             unsigned char* destination, int width, int height,
                                             const eng::Color4B& start, const eng::Color4B& end,
                                             const eng::Point& centre, int radius, bool behind);

    // Line art from a picture: a pixel over white whose luma is below the threshold becomes opaque
    // black, any other transparent. The source is RGB or RGBA, the destination RGBA of the same
    // size; they may be the same RGBA image.
    static void convertImageToBlackLine(const eng::Image* source, eng::Image* destination,
                                        float threshold);
    // Grey in place with gamma 2.2 and the Rec. 709 weights, on RGB or RGBA; alpha is kept.
    static void convertImageToGrayMode2(eng::Image* image);
    // The premultiplied picture over a solid colour, in place; alpha becomes 255. RGBA only.
    static void setImageBackgroundColor(eng::Image* image, const eng::Color3B& background);
    // Adds one number drawn from [-amount, amount] to the un-premultiplied colour channels of
    // every visible pixel, in place; alpha and transparent pixels stay. The grain follows from the
    // engine clock's whole seconds and the row, so one clock gives one result on any core count.
    // A negative amount changes nothing.
    static void filterAddNoise(eng::Image* image, int amount);
    // Draws a grid of lines in colour at the given opacity over the image less its margins, on the
    // calling thread. Gaps above 0 give every cell its own frame; fit trims the area on the right
    // and at the bottom so it ends with a full line. Answers the number of pixels painted, or -1
    // when the call is refused (a repeat that comes out 0 or less, an image that is not RGBA).
    static int filterMakeGrid(eng::Image* image, int cellWidth, int cellHeight, int lineWidth,
                              int horizontalGap, int verticalGap, int topMargin, int bottomMargin,
                              int leftMargin, int rightMargin, bool fit, const eng::Color3B& color,
                              uint8_t opacity);
    // Grey in place: luma 0.299 r + 0.587 g + 0.114 b times the factor, capped at 255 (and at 0
    // below), into r, g and b; RGB or RGBA, alpha kept.
    static void convertImageToGray(eng::Image* image, float factor);
};
