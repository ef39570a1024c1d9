#include "layers/jhlabs/image_math.h"

#include <algorithm>
#include <cstring>

namespace jhlabs {

namespace {

inline float laneValue(uint32_t pixel, int k) {
    return static_cast<float>((pixel >> (8 * k)) & 0xffu);
}

// Truncated to 0..255; NaN gives 0.
inline uint32_t clampedLane(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255u : static_cast<uint32_t>(value);
}

struct LaneSums {
    float lanes[4] = {0, 0, 0, 0};
};

} // namespace

void ImageMath::setRGB(uint32_t* dst, int dstWidth, int dstHeight, int x, int y, int width,
                       int height, const uint32_t* src) {
    const int srcStride = width;
    // Columns and rows that would land before the destination's edge are skipped.
    const int srcX = x < 0 ? -x : 0;
    const int srcY = y < 0 ? -y : 0;
    x += srcX;
    y += srcY;
    const int cols = std::min(width - srcX, dstWidth - x);
    const int rows = std::min(height - srcY, dstHeight - y);
    if (cols <= 0 || rows <= 0) {
        return;
    }
    const uint32_t* from = src + static_cast<size_t>(srcY) * srcStride + srcX;
    uint32_t* to = dst + static_cast<size_t>(y) * dstWidth + x;
    if (x == 0 && srcX == 0 && cols == dstWidth && srcStride == dstWidth) {
        std::memcpy(to, from, static_cast<size_t>(rows) * cols * sizeof(uint32_t));
        return;
    }
    for (int row = 0; row < rows; ++row) {
        std::memcpy(to + static_cast<size_t>(row) * dstWidth,
                    from + static_cast<size_t>(row) * srcStride, cols * sizeof(uint32_t));
    }
}

void ImageMath::resample(const uint32_t* source, int sourceLength, uint32_t* dest, int length,
                         int offset, int stride, const float* out, float* in) {
    if (length < 1 || offset < 0 || offset >= sourceLength || stride < 1) {
        return;
    }
    // The source position of every output sample. The fraction is kept within its interval
    // and an empty or reversed interval adds nothing, so the positions never decrease.
    int interval = 0;
    for (int j = 0; j < length; ++j) {
        const float position = static_cast<float>(j);
        while (interval < length - 1 && out[interval + 1] < position) {
            ++interval;
        }
        const float span = out[interval + 1] - out[interval];
        float t = span > 0.0f ? (position - out[interval]) / span : 0.0f;
        if (!(t > 0.0f)) {
            t = 0.0f;
        } else if (t > 1.0f) {
            t = 1.0f;
        }
        in[j] = static_cast<float>(interval) + t;
    }
    in[length] = in[length + 1] = static_cast<float>(length);

    // Walk the source: output sample k averages the source over in[k]..in[k + 1] (from 0 for
    // the first one).
    float inSegment = 1.0f;
    float outSegment = in[1];
    float sizeFactor = outSegment;
    LaneSums sums;
    int srcIndex = offset;
    uint32_t current = source[srcIndex];
    srcIndex += stride;
    uint32_t next = current;
    if (srcIndex < sourceLength) {
        next = source[srcIndex];
        srcIndex += stride;
    }
    int destIndex = offset;
    int written = 0;
    while (written < length) {
        LaneSums intensity;
        for (int k = 0; k < 4; ++k) {
            intensity.lanes[k] =
                inSegment * laneValue(current, k) + (1.0f - inSegment) * laneValue(next, k);
        }
        uint32_t pixel = 0;
        if (sizeFactor <= 0.0f) {
            // An empty output interval: the value at the current position.
            for (int k = 0; k < 4; ++k) {
                pixel |= clampedLane(intensity.lanes[k]) << (8 * k);
            }
        } else if (inSegment < outSegment) {
            for (int k = 0; k < 4; ++k) {
                sums.lanes[k] += intensity.lanes[k] * inSegment;
            }
            outSegment -= inSegment;
            inSegment = 1.0f;
            current = next;
            // Past the end the last sample read stands.
            if (srcIndex < sourceLength) {
                next = source[srcIndex];
                srcIndex += stride;
            }
            continue;
        } else {
            for (int k = 0; k < 4; ++k) {
                sums.lanes[k] += intensity.lanes[k] * outSegment;
                pixel |= clampedLane(sums.lanes[k] / sizeFactor) << (8 * k);
            }
            inSegment -= outSegment;
        }
        dest[destIndex] = pixel;
        destIndex += stride;
        ++written;
        outSegment = sizeFactor = in[written + 1] - in[written];
        sums = LaneSums();
    }
}

} // namespace jhlabs
