// Common's blank-picture thresholds: online parameters in percent.

#include "app/services/common.h"
#include "app/utils/tz_utils.h"

namespace {

constexpr int kKindPhoto = 2;
constexpr int kKindPainting = 3;
constexpr eng::Color3B kWhite = eng::kWhite3B;
constexpr eng::Color3B kGrey{127, 127, 127};

float percent(const char* key, int fallback) {
    // Converting before the division keeps the fraction: 15 gives 0.15, where integer division
    // would give 0.
    return static_cast<float>(TZUtils::getPlatformKeyValueInt(key, fallback)) / 100.0f;
}

} // namespace

// The colour is set on every path. customBackground matters only for kinds other than painting and
// photo: there it raises the default from 0.10 to 0.15.
float Common::getColoringBlankFraction(int kind, bool customBackground, eng::Color3B& colour) {
    if (kind == kKindPainting) {
        colour = kWhite;
        return percent("chkImgBlankPaint", 2);
    }
    if (kind == kKindPhoto) {
        colour = kGrey;
        return percent("chkImgBlankPhoto", 60);
    }
    colour = kWhite;
    return customBackground ? percent("chkImgBlankLineCusBg", 15) : percent("chkImgBlankLine", 10);
}

float Common::getLineBlankFraction(eng::Color3B& colour) {
    colour = kWhite;
    return percent("chkImgBlankImp", 1);
}
