#pragma once
// Flood fills of TZGraphics.
//
// Border fills run over the alpha channel of a line-art image (the border image): pixels of
// alpha 80 or less are open, opaque ones are walls, and a run climbs into the anti-aliased edge
// of a line while the alpha does not fall, painting the first opaque pixel it meets. Layer fills
// run over the pixels of a layer buffer itself. Every image or buffer of one call has the size
// of the first image (or the width and height given); pixels are RGBA, premultiplied, rows from
// the first row of the buffer. A seed is truncated toward zero to a column and a row.
//
// The caller owns the seed stack and the visited map (width * height bytes) and reuses them
// from fill to fill; every fill resets the stack and clears the map itself. The fills keep
// their bit planes in the stack's scratch words, so a reused stack allocates nothing. A fill
// paints in row bands on the worker pool, so it must be called from the thread that submits to
// the pool, never from a pool task. A changed rectangle
// is the bounding box of the painted pixels in buffer pixels, (0, 0, 0, 0) when none was
// painted.
//
// Bad input (an image that is not RGBA, images of different sizes, a seed outside the image, a
// size below 1, a missing buffer) changes nothing, leaves the changed rectangle empty and logs
// one line naming the fill.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "paint/raster/tz_point.h"
#include "paint/raster/tz_stack.h"

#include <cstdint>
#include <vector>

namespace eng {
class Image;
}

class TZGraphicsFloodFill {
public:
    // Border alpha up to which a pixel is open; the scene refuses a tap on a pixel above it.
    static int getFloodFillAlphaThreshold();

    // Paints the colour premultiplied by its alpha into the output and, with a canvas, blends it
    // over the canvas (a colour of alpha 0 clears the canvas pixels). The border image may be
    // the output image itself: each run reads a pixel's alpha before painting it.
    static void floodFillBorderColor(eng::Image* border, eng::Image* canvas, eng::Image* output,
                                     const eng::Point& seed, const eng::Color4B& color,
                                     TZStack<TZPoint>& stack, unsigned char* visited,
                                     eng::Rect& changed);

    // The border scan writing the colour bytes as given, except that fully opaque pixels are
    // crossed without being painted or marked; when the alpha falls behind such a stretch the
    // near half of it is painted, so fills from both sides of a solid line meet in its middle.
    static void floodFillBorderColorWide(eng::Image* border, eng::Image* output,
                                         const eng::Point& seed, const eng::Color4B& color,
                                         TZStack<TZPoint>& stack, unsigned char* visited);

    // A radial gradient from the start colour at the centre to the end colour at the radius
    // (each premultiplied by its own alpha), with the start colour's alpha everywhere; written
    // into the output and blended over the canvas. The canvas may be the output image.
    static void floodFillBorderColorGradient(eng::Image* border, eng::Image* canvas,
                                             eng::Image* output, const eng::Point& seed,
                                             const eng::Color4B& startColor,
                                             const eng::Color4B& endColor, const eng::Point& center,
                                             int radius, TZStack<TZPoint>& stack,
                                             unsigned char* visited);

    // The pattern tiled from the image's first row with its rows taken from the last upward,
    // scaled by the opacity, written into the output and blended over the canvas.
    static void floodFillBorderImage(eng::Image* border, eng::Image* canvas, eng::Image* output,
                                     const eng::Point& seed, TZStack<TZPoint>& stack,
                                     unsigned char* visited, eng::Image* pattern, uint8_t opacity,
                                     eng::Rect& changed);

    // Every pixel connected to the seed whose four bytes each differ from the seed pixel's by
    // at most the tolerance gets the premultiplied colour in the destination.
    static void floodFillColorTolerance(const unsigned char* source, unsigned char* destination,
                                        int width, int height, const eng::Point& seed,
                                        const eng::Color4B& color, uint8_t tolerance,
                                        TZStack<TZPoint>& stack, unsigned char* visited,
                                        eng::Rect& changed);

    // The transparent area of a layer up to the alpha threshold, running along rows: from a
    // transparent pixel a run moves on to any pixel that is not opaque, inside semi-transparent
    // pixels only while the alpha rises; it spreads across rows only between pixels whose alpha
    // is at most the threshold. With behind, a semi-transparent pixel keeps its colour on top of
    // the fill colour; otherwise it is replaced by the premultiplied colour.
    static void floodFillBorderColorLayerBucketHorizontal(
        const unsigned char* source, unsigned char* destination, int width, int height,
        const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
        TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind);
    // The same with rows and columns exchanged.
    static void floodFillBorderColorLayerBucketVertical(
        const unsigned char* source, unsigned char* destination, int width, int height,
        const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
        TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind);
    // What either form fills: both scans run on the stack's planes, then every pixel either
    // marked is painted in row bands; the visited map is the horizontal pass's. The source may
    // be the destination buffer (both scans finish before anything is painted). The changed
    // rectangle is the bounding box of every pixel either pass painted.
    static void floodFillBorderColorLayerBucketHV(const unsigned char* source,
                                                  unsigned char* destination, int width, int height,
                                                  const eng::Point& seed, const eng::Color4B& color,
                                                  uint8_t alphaThreshold, TZStack<TZPoint>& stack,
                                                  unsigned char* visited, eng::Rect& changed,
                                                  bool behind);

    // Region maps. A 0/1 map holds one byte per pixel, row-major: 0 open, 1 line. Regions are
    // 4-connected stretches of open pixels.

    // Turns line art into a region map in place: the alpha above the threshold becomes the 0/1
    // map, which is thinned, cleared of holes smaller than the minimum size, thinned again and
    // cleaned at the border; then every region gets a colour of its own (opaque) and the line
    // pixels become transparent. Answers the region count, or -1 for an image that is not RGBA.
    static int fillDelineationDiffColor(eng::Image* image, uint8_t threshold, int minHoleSize);
    // Closes (sets to 1) every region of fewer than minSize pixels; answers the regions kept.
    static int fillSmallHole(unsigned char* map, int width, int height, int minSize);
    // Walks the region holding (x, y) line by line and answers its pixel count (0 when that
    // pixel is not open). With close, the region's pixels are set to 1; otherwise they are
    // marked in the visited map (required then), and marked pixels count as walked.
    static int scanHoleSize(unsigned char* map, int width, int height, int x, int y,
                            TZStack<TZPoint>& stack, unsigned char* visited, bool close);
    // Paints every region of the map in the next colour of makeRandomColors; pixels of value 1
    // are left as they are. Answers the region count.
    static int fillAsRandomColor(const unsigned char* map, int width, int height,
                                 eng::Image* image);
    // Writes the colour's bytes into the region holding (x, y) and marks it in the visited map,
    // which it does not clear; marked pixels count as painted. Answers the pixels painted.
    static int fillAsColor(const unsigned char* map, int width, int height, int x, int y,
                           const eng::Color4B& color, eng::Image* image, TZStack<TZPoint>& stack,
                           unsigned char* visited);
    // s^3 distinct opaque colours, s = ceil(cbrt(count)), in shuffled order: channel levels
    // 10 + i * (235 / s) each raised by a random offset below half a level step.
    static std::vector<eng::Color4B> makeRandomColors(int count);

    // Thinning of line art (Hilditch style) on 0/1 maps.

    // Thins the image's alpha above the threshold and writes the skeleton back (opaque black,
    // everything else transparent).
    static void thinningImage(eng::Image* image, uint8_t threshold);
    // 1 where a pixel's alpha is above the threshold; map holds width * height bytes.
    static void thresholding(const eng::Image* image, uint8_t threshold, unsigned char* map);
    // Repeats thinning passes over the pixels at least two away from every edge until a pass
    // clears nothing.
    static void thinning(unsigned char* map, int width, int height);
    // Clear a set pixel of the second (second-last) column or row when its outer neighbour is
    // set and its inner one is not.
    static void thinningLeft(unsigned char* map, int width, int height);
    static void thinningRight(unsigned char* map, int width, int height);
    static void thinningTop(unsigned char* map, int width, int height);
    static void thinningBottom(unsigned char* map, int width, int height);
    // Map value 1 becomes opaque black; for value 0 a pixel that is not transparent is cleared.
    static void updateThinningDataToImage(const unsigned char* map, eng::Image* image);

    // The older seed-line fill over an image's own colours. Starting at the seed it fills
    // whole line spans and seeds the rows above and below, stopping at pixels of any border
    // colour and at pixels that already hold the fill colour. The fill colour's bytes are
    // written as given. fillColor matches border colours exactly; fillColor2 counts a pixel
    // as border when the summed difference of its four bytes to a border colour is at most the
    // tolerance. Both answer the pixels painted.
    static int fillColor(eng::Image* image, const eng::Point& seed, const eng::Color4B& color,
                         const std::vector<eng::Color4B>& borderColors, TZStack<TZPoint>& stack);
    static int fillColor2(eng::Image* image, const eng::Point& seed, const eng::Color4B& color,
                          const std::vector<eng::Color4B>& borderColors, int tolerance,
                          TZStack<TZPoint>& stack);
    // Fills the span of row y through x left and right up to the border (tolerance 0: exact
    // border colours); sets its first and last column and answers its length, 0 when (x, y)
    // itself is border or already filled.
    static int fillLine(eng::Image* image, int x, int y, const eng::Color4B& color,
                        const std::vector<eng::Color4B>& borderColors, int tolerance, int& left,
                        int& right);
    // Pushes the last pixel of every fillable stretch of row y between left and right.
    static void searchNewSeed(eng::Image* image, int y, int left, int right,
                              const eng::Color4B& color,
                              const std::vector<eng::Color4B>& borderColors, int tolerance,
                              TZStack<TZPoint>& stack);
};
