#pragma once
// The pixel arithmetic the transforms share. A pixel is a 32-bit word of four 8-bit lanes and
// every lane is treated alike, so the lane order of the image does not matter.

#include <cstdint>

namespace jhlabs {

// A rectangle of whole pixels.
struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ImageMath {
public:
    // Per lane: m0 = (1 - x) nw + x ne, m1 = (1 - x) sw + x se, (int)((1 - y) m0 + y m1), for x
    // and y in 0..1. Inline: the transforms call it once per output pixel.
    static uint32_t bilinearInterpolate(float x, float y, uint32_t nw, uint32_t ne, uint32_t sw,
                                        uint32_t se) {
        return bilinearLane<0>(x, y, nw, ne, sw, se) | bilinearLane<8>(x, y, nw, ne, sw, se) |
               bilinearLane<16>(x, y, nw, ne, sw, se) | bilinearLane<24>(x, y, nw, ne, sw, se);
    }

    // Copies a width x height block (rows of `width` pixels) to (x, y) of the destination, cut
    // to the destination.
    static void setRGB(uint32_t* dst, int dstWidth, int dstHeight, int x, int y, int width,
                       int height, const uint32_t* src);

    // Area-averaging resampling of one line of `length` pixels that starts at `offset` and steps
    // by `stride`, from `source` into `dest`. out[0..length] is the output position of every
    // source sample and of the line's end (out[length] = length); `in` is working space of
    // length + 2 floats. Writes exactly `length` samples and reads no source sample at or
    // beyond `sourceLength`. Positions that fold back (out decreasing) count as empty
    // intervals, so a folded mesh gives stretched edges, never garbage.
    static void resample(const uint32_t* source, int sourceLength, uint32_t* dest, int length,
                         int offset, int stride, const float* out, float* in);

private:
    // One lane, its shift a constant so the four of a pixel unroll.
    template <int kShift>
    static uint32_t bilinearLane(float x, float y, uint32_t nw, uint32_t ne, uint32_t sw,
                                 uint32_t se) {
        const float m0 = (1.0f - x) * lane<kShift>(nw) + x * lane<kShift>(ne);
        const float m1 = (1.0f - x) * lane<kShift>(sw) + x * lane<kShift>(se);
        return static_cast<uint32_t>(static_cast<int>((1.0f - y) * m0 + y * m1)) << kShift;
    }
    template <int kShift> static float lane(uint32_t pixel) {
        return static_cast<float>((pixel >> kShift) & 0xffu);
    }
};

} // namespace jhlabs
