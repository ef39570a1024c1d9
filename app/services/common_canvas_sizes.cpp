// Common's canvas-size rules.

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHdSide = 1024;
constexpr int kHdMin = 512;
constexpr int kHdMaxLargeMemory = 4096;
constexpr int kHdMaxSmallMemory = 2048;
constexpr int kLargeMemoryMb = 1536;
constexpr int kSdMin = 256;
constexpr int kSdMax = 1024;

// Odd values go up by one, so 1023 gives 1024. Testing for != 0 rather than == 1 also catches
// negative odd numbers, whose remainder is -1.
int evenUp(int value) {
    return value % 2 != 0 ? value + 1 : value;
}

// The minimum is applied last, so it wins if the two limits ever cross.
int limit(int value, int min, int max) {
    return std::max(std::min(value, max), min);
}

// Truncated toward zero and limited, limited first so a huge product never overflows the int.
int limitProduct(float value, int min, int max) {
    return limit(static_cast<int>(std::min(value, static_cast<float>(max))), min, max);
}

// The ratio is used as a divisor by the callers, so zero, negative, infinite and NaN values are
// refused here and the size stays untouched.
bool usableRatio(float ratio, const char* caller) {
    if (std::isfinite(ratio) && ratio > 0) {
        return true;
    }
    eng::log("%s: ratio %f is not a positive number, size left as it is", caller, ratio);
    return false;
}

} // namespace

// The comparison is strict: 1024 by 1024 is not HD, while 1025 by 10 is.
bool Common::isHdBySize(int width, int height) {
    return width > kHdSide || height > kHdSide;
}

void Common::fixPadSize(int& width, int& height) {
    width = evenUp(width);
    height = evenUp(height);
}

void Common::fixPadSize(eng::Size& size) {
    // The fraction is cut before the rounding to even: 100.9 gives 100, and 101.9 gives 101 and
    // then 102.
    int width = static_cast<int>(size.width);
    int height = static_cast<int>(size.height);
    fixPadSize(width, height);
    size = eng::Size(static_cast<float>(width), static_cast<float>(height));
}

int Common::getPadSizeMinMax(bool hd, int& min, int& max) {
    if (hd) {
        min = kHdMin;
        const int memoryMax = TZUtils::getDeviceTotalMemory() > kLargeMemoryMb ? kHdMaxLargeMemory
                                                                               : kHdMaxSmallMemory;
        // The device memory picks the ceiling, but a side can't exceed what a texture can hold.
        max = std::min(OPENGL_TEXTURE_MAX_SIZE, memoryMax);
    } else {
        min = kSdMin;
        max = kSdMax;
    }
    return min;
}

// The ratio is height divided by width, and the incoming height is ignored. With width 2000, ratio
// 1.5 and limits 256..1024, the width becomes 1024, the height 1536 is cut to 1024, and the width
// is worked out again as 682.
void Common::fixPadSizeInMinMaxByWidth(int& width, int& height, float ratio, int min, int max) {
    if (!usableRatio(ratio, "fixPadSizeInMinMaxByWidth")) {
        return;
    }
    const int w1 = limit(width, min, max);
    const int h1 = limitProduct(static_cast<float>(w1) * ratio, min, max);
    height = h1;
    // The width computed back from a flat or tall ratio may leave the limits: clamped last.
    width = limitProduct(static_cast<float>(h1) / ratio, min, max);
}

// The mirror case, led by the height: 2000 with ratio 0.5 and limits 256..1024 gives height 1024,
// width 2048 cut to 1024, then height 512.
void Common::fixPadSizeInMinMaxByHeight(int& width, int& height, float ratio, int min, int max) {
    if (!usableRatio(ratio, "fixPadSizeInMinMaxByHeight")) {
        return;
    }
    const int h1 = limit(height, min, max);
    const int w1 = limitProduct(static_cast<float>(h1) / ratio, min, max);
    width = w1;
    height = limitProduct(static_cast<float>(w1) * ratio, min, max);
}
