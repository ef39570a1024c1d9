// The border fill that meets its neighbour in the middle of a solid line.

#include "engine/image/image.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/raster/tz_graphics_flood_fill_handout.h"
#include "paint/raster/tz_graphics_flood_fill_internal.h"

using namespace flood_fill_internal;

// Fills outward from the seed by the border image's alpha: a run goes on sideways while alpha
// holds or rises, and ends where it falls. That carries the paint over the soft edge of a line
// and, within its opaque core, up to the middle, leaving the far half to a fill from the other
// side. Only pixels at or below kOpenAlpha spread the fill up and down. Separate images go through
// the bit-plane scan; a shared buffer is walked pixel by pixel.
void TZGraphicsFloodFill::floodFillBorderColorWide(eng::Image* border, eng::Image* output,
                                                   const eng::Point& seed,
                                                   const eng::Color4B& color,
                                                   TZStack<TZPoint>& stack,
                                                   unsigned char* visited) {
    TZPoint start;
    if (!checkBorderImages("floodFillBorderColorWide", border, nullptr, output, false, seed,
                           visited, start)) {
        return;
    }
    const int width = border->getWidth();
    const int height = border->getHeight();
    const unsigned char* alphaData = border->getData();
    unsigned char* out = output->getData();
    if (alphaData != out) {
        using namespace flood_fill_runs;
        const Planes planes =
            layPlanes(scratch(stack, planeWords(width, height, true)), width, height, true);
        // No further per-pixel test is needed, as the alpha rules alone bound the runs.
        auto always = [](int, int) { return true; };
        Bounds bounds;
        buildAndScan<false>(
            planes, alphaExtract(alphaData, width),
            [](Bytes16 a, Bytes16 left, Bytes16 right, Bytes16 above, Bytes16 below) {
                const Bytes16 limit = splat(kOpenAlpha);
                const Bytes16 open = mask(a <= limit);
                // For alphas 0, 80, 255, 255, 120, right < a is first true at the second 255, so a
                // rightward run ends there. Vertical steps need both pixels open, which keeps the
                // fill from crossing a line from above or below.
                return RuleMasks{mask(right < a), mask(left < a), open & mask(below <= limit),
                                 open & mask(above <= limit), mask(a == 255)};
            },
            start, stack, bounds, always, always,
            finishRows(planes, visited, [out, color](size_t index, int, int) {
                storeColor(out + index * 4, color);
            }));
        return;
    }
    // The border is the output: the runs read what they paint, one point per pixel.
    auto alphaAt = [alphaData](size_t index) -> int { return alphaData[index * 4 + 3]; };
    scanFromSeed(start, width, height, stack, visited, [&](TZPoint point, size_t row) {
        const int y = point.y;
        int solid = -1;
        // Opaque pixels are only remembered: the first of them starts the half line.
        auto visit = [&](int x, int alpha) {
            const size_t index = row + static_cast<size_t>(x);
            if (alpha == 255) {
                if (solid < 0) {
                    solid = x;
                }
                return;
            }
            if (!visited[index]) {
                visited[index] = 1;
                storeColor(out + index * 4, color);
            }
            // Uses the alpha passed in, because the store above may have replaced the one in the
            // image.
            if (alpha <= kOpenAlpha) {
                seedOpenNeighbours(alphaData, width, height, x, y, index, visited, stack);
            }
        };
        // Leaves visited alone, so the painted half of a solid line stays unmarked.
        auto paintUnmarked = [&](int from, int to) {
            for (int x = from; x <= to; ++x) {
                storeColor(out + (row + static_cast<size_t>(x)) * 4, color);
            }
        };

        int x = point.x;
        int alpha = alphaAt(row + static_cast<size_t>(x));
        for (;;) {
            visit(x, alpha);
            // A solid stretch that reaches the image edge has no falling side, so none of it is
            // painted.
            if (x + 1 >= width) {
                break;
            }
            const int next = alphaAt(row + static_cast<size_t>(x) + 1);
            // Since a run ends at the first fall, every pixel from solid to x is opaque here.
            if (next < alpha) {
                // The alpha falls at x + 1: the near half of the solid stretch is ours.
                if (solid >= 0) {
                    // With columns 10 to 13 opaque and the fall at 14, middle is 10 + 4 / 2 = 12,
                    // so 10 and 11 are painted. An odd stretch keeps its middle pixel.
                    const int middle = solid + (x + 1 - solid) / 2;
                    paintUnmarked(solid, middle - 1);
                }
                break;
            }
            ++x;
            alpha = next;
        }
        if (point.x > 0) {
            // The left walk starts afresh with its own first alpha; a fall between point.x and
            // point.x - 1 does not stop it.
            solid = -1;
            x = point.x - 1;
            alpha = alphaAt(row + static_cast<size_t>(x));
            for (;;) {
                visit(x, alpha);
                if (x == 0) {
                    break;
                }
                const int next = alphaAt(row + static_cast<size_t>(x) - 1);
                if (next < alpha) {
                    if (solid >= 0) {
                        // Integer division truncates toward zero, as the half-way point must.
                        const int middle = solid + (x - 1 - solid) / 2;
                        // The same columns from the other side: solid is 13 and the fall is at 9,
                        // so middle is 13 - 2 = 11 and columns 12 and 13 are painted, meeting the
                        // first half without overlap.
                        paintUnmarked(middle + 1, solid);
                    }
                    break;
                }
                --x;
                // Carried over rather than read again, as visit may repaint this pixel before the
                // next comparison.
                alpha = next;
            }
        }
    });
}
