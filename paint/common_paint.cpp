/*
 * Joins the settings kept by Common with the pixel work of TZGraphics. The blank tests take a
 * background colour and a fraction from Common and pass both to a single comparison, while the
 * skin path converts, saves and then registers an image.
 */
#include "paint/common_paint.h"

#include "app/services/common.h"
#include "paint/tz_graphics.h"

#include "engine/core/log.h"
#include "engine/image/image.h"

bool CommonPaint::checkColoringImageIsBlank(const eng::Image* image, int kind,
                                            bool customBackground) {
    if (!image) {
        return true;
    }
    eng::Color3B background;
    // This call also fills in background, so it has to come before the comparison.
    const float fraction = Common::getColoringBlankFraction(kind, customBackground, background);
    return TZGraphics::checkImageIsBlank(image, background, fraction);
}

bool CommonPaint::checkLineImageIsBlank(const eng::Image* image) {
    if (!image) {
        return true;
    }
    eng::Color3B background;
    const float fraction = Common::getLineBlankFraction(background);
    return TZGraphics::checkImageIsBlank(image, background, fraction);
}

bool CommonPaint::useImageAsSkinForTools(eng::Image* image, int number) {
    if (!image) {
        return false;
    }
    TZGraphics::unblendAlpha(image);
    const std::string file = Common::getSkinForToolsUsedCustomizeFileName();
    if (!image->saveToFile(file, false)) {
        eng::log("useImageAsSkinForTools: cannot write %s", file.c_str());
        return false;
    }
    // The number is stored only once the file is written, so a failed save leaves the previous
    // number in place.
    Common::setSkinForToolsUsedArchiveNo(number);
    return true;
}
