/*
 * Declares eight static fills that tests can run beside the current ones on the same input. Each
 * takes a seed point plus a stack and a visited buffer owned by the caller, so the class keeps no
 * state between calls. The first four work on engine images, the last four on raw pixel buffers
 * whose width and height are passed along. Six of them take a rectangle by reference for the
 * changed area; the wide and the gradient fill do not.
 */
#pragma once
// The flood fills as they were before they worked on bit planes and run records: the test-only
// reference of the equality tests. Same signatures and contracts as TZGraphicsFloodFill.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/image/image.h"
#include "paint/raster/tz_point.h"
#include "paint/raster/tz_stack.h"

#include <cstdint>

namespace previous_flood_fill {

// Every member is static, so no object is needed, and two calls share data just through the
// buffers the caller hands to both.
class PreviousFloodFill {
public:
    static void floodFillBorderColor(eng::Image* border, eng::Image* canvas, eng::Image* output,
                                     const eng::Point& seed, const eng::Color4B& color,
                                     TZStack<TZPoint>& stack, unsigned char* visited,
                                     eng::Rect& changed);
    static void floodFillBorderColorWide(eng::Image* border, eng::Image* output,
                                         const eng::Point& seed, const eng::Color4B& color,
                                         TZStack<TZPoint>& stack, unsigned char* visited);
    static void floodFillBorderColorGradient(eng::Image* border, eng::Image* canvas,
                                             eng::Image* output, const eng::Point& seed,
                                             const eng::Color4B& startColor,
                                             const eng::Color4B& endColor, const eng::Point& center,
                                             int radius, TZStack<TZPoint>& stack,
                                             unsigned char* visited);
    static void floodFillBorderImage(eng::Image* border, eng::Image* canvas, eng::Image* output,
                                     const eng::Point& seed, TZStack<TZPoint>& stack,
                                     unsigned char* visited, eng::Image* pattern, uint8_t opacity,
                                     eng::Rect& changed);
    // A raw buffer carries no size, so width and height have to describe both source and
    // destination.
    static void floodFillColorTolerance(const unsigned char* source, unsigned char* destination,
                                        int width, int height, const eng::Point& seed,
                                        const eng::Color4B& color, uint8_t tolerance,
                                        TZStack<TZPoint>& stack, unsigned char* visited,
                                        eng::Rect& changed);
    static void floodFillBorderColorLayerBucketHorizontal(
        const unsigned char* source, unsigned char* destination, int width, int height,
        const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
        TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind);
    static void floodFillBorderColorLayerBucketVertical(
        const unsigned char* source, unsigned char* destination, int width, int height,
        const eng::Point& seed, const eng::Color4B& color, uint8_t alphaThreshold,
        TZStack<TZPoint>& stack, unsigned char* visited, eng::Rect& changed, bool behind);
    // Takes the same parameter list as the horizontal and vertical fills. The const on source
    // covers access through that pointer alone: if both pointers name one buffer, a write to
    // destination changes what source reads next.
    static void floodFillBorderColorLayerBucketHV(const unsigned char* source,
                                                  unsigned char* destination, int width, int height,
                                                  const eng::Point& seed, const eng::Color4B& color,
                                                  uint8_t alphaThreshold, TZStack<TZPoint>& stack,
                                                  unsigned char* visited, eng::Rect& changed,
                                                  bool behind);
};

} // namespace previous_flood_fill
