#pragma once
// CommonPaint: the services of Common that need the raster operations: the blank tests of
// finished and imported pictures, and the tool skin made from a picture. They live here, above
// the application shell, because the shell cannot link the painting engine; the thresholds
// themselves are Common's (Common::getColoringBlankFraction). Main thread only.

namespace eng {
class Image;
}

class CommonPaint {
public:
    CommonPaint() = delete;

    // Whether a finished picture of that kind is still blank (Common's thresholds). A null
    // image counts as blank.
    static bool checkColoringImageIsBlank(const eng::Image* image, int kind, bool customBackground);
    // Whether an imported line image is blank.
    static bool checkLineImageIsBlank(const eng::Image* image);
    // Writes the premultiplied image as the custom tool skin (PNG, straight alpha) and, when
    // that worked, stores the number as the skin's picture. The image is un-premultiplied in
    // place: every caller releases it right after. False when nothing was written.
    static bool useImageAsSkinForTools(eng::Image* image, int number);
};
