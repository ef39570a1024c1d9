#pragma once
// Pixel utilities and colour models of TZGraphics: blank images, copies between images and
// raw buffers, crops, flips, premultiplying, compositing, single pixels, blank and transparency
// measures, and RGB to and from HSL, HSB and CMYK. Everything runs on the calling thread.
//
// Engine images are RGBA (4 bytes a pixel) or RGB (3), rows from the first row of the buffer,
// colour premultiplied by alpha unless an operation says otherwise. Raw buffers are tightly
// packed RGBA rows. Integer arithmetic divides by 255 truncating; "single precision" steps are
// float. A missing image, or one of the wrong format where RGBA is required, changes nothing and
// logs one line naming the operation.

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <cstdint>

namespace eng {
class Image;
}

// Hue in degrees (0..360), saturation and lightness in percent (0..100).
struct COLOR_HSL {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
};

// Hue in degrees (0..360), saturation and brightness as fractions (0..1).
struct COLOR_HSB {
    float hue = 0;
    float saturation = 0;
    float brightness = 0;
};

class TZGraphicsPixels {
public:
    // Creating and copying.

    // A new RGBA image every byte of which is `fill`; the caller owns it (one reference). A
    // size the engine refuses gives null and a log line.
    static eng::Image* createNewImage(int width, int height, uint8_t fill);
    // The smallest power of two not below n (1 for n below 1); n up to 2^30.
    static int nextPOT(int n);
    // Copies a width x height block (0 = the source's) from (srcX, srcY) of the source to
    // (dstX, dstY) of the destination, cut to both images; a negative destination offset skips
    // the source columns or rows that would land before the destination's edge. Both images
    // must share their format. Returns whether anything was copied.
    static bool copyImage(eng::Image* dst, const eng::Image* src, int dstX, int dstY, int srcX,
                          int srcY, int width = 0, int height = 0);
    // Into an RGBA destination: an RGBA source is copied whole (copyImage at the origin); an RGB
    // source of the same size gives its r, g, b to every pixel and the destination keeps its
    // alpha. An RGB destination is left alone.
    static void copyNonAlphaImageToAlphaImage(eng::Image* dst, const eng::Image* src);
    // Copies the rectangle (truncated to whole pixels) of an RGBA source into the destination,
    // packed to the rectangle's width (width x 4 bytes a row). Rows and columns of the
    // rectangle outside the source are skipped and their destination bytes left as they were.
    static void copyImageRectToImage(unsigned char* dst, const unsigned char* src, int srcWidth,
                                     int srcHeight, const eng::Rect& rect);
    // The same on two RGBA images; the destination must hold the packed rectangle.
    static void copyImageRectToImage(eng::Image* dst, const eng::Image* src, const eng::Rect& rect);
    // RGBA rows in reverse order: the destination's first row is the source's last.
    static void copyImageFlipY(unsigned char* dst, const unsigned char* src, int width, int height);
    // RGBA rows mirrored left to right.
    static void copyImageFlipX(unsigned char* dst, const unsigned char* src, int width, int height);
    // Crops an image placed at (x, y) to the area (0, 0, areaWidth, areaHeight). An image
    // wholly inside is left as it is, with its own size as the visible size. Otherwise negative
    // x and y become 0 and the visible block is packed at the start of the image's buffer to the
    // visible width, while the image still reports its old width and height: from then on the
    // caller must use visibleWidth x visibleHeight. Nothing visible: false, visible size 0 x 0.
    static bool clipImageToVisibleRect(eng::Image* image, int areaWidth, int areaHeight, int& x,
                                       int& y, int& visibleWidth, int& visibleHeight);
    // A new RGBA image with a copy of an RGBA image's pixels; the caller owns it.
    static eng::Image* cloneImage(const eng::Image* image);

    // Alpha and compositing (RGBA images).

    // Un-premultiplies in place: min(255, trunc(channel / (alpha / 255))) in single precision;
    // where alpha is 0 a channel of 0 stays 0 and any other becomes 255.
    static void unblendAlpha(eng::Image* image);
    // Premultiplies in place: trunc(channel * (alpha / 255)) in single precision.
    static void blendAlpha(eng::Image* image);
    // Scales all four channels by alpha / 255 (integer), changing a premultiplied image's
    // opacity; 255 changes nothing.
    static void setImageAlpha(eng::Image* image, uint8_t alpha);
    // Composites two premultiplied images of equal size into the first, the first on top or
    // underneath: min(255, U + L * (255 - U alpha) / 255) per channel, and the lower pixel as it
    // is where the upper one is fully transparent.
    static void blendTwoImagePremultipliedAlpha(eng::Image* first, const eng::Image* second,
                                                bool firstOnTop);
    // Paints the second image, straight alpha, over the premultiplied first of equal size:
    // colour min(255, S * Sa / 255 + F * (255 - Sa) / 255), alpha min(255, Sa + Fa * (255 - Sa)
    // / 255).
    static void blendTwoImage(eng::Image* first, const eng::Image* second);
    // As blendTwoImage, but the second image shows only as far as the first's alpha reaches
    // (source-atop): colour min(255, S * (Sa * Fa / 255) / 255 + F * (255 - Sa) / 255), and the
    // first image's alpha stays as it was.
    static void blendTwoImageClippingMask(eng::Image* first, const eng::Image* second);
    // Every opaque pixel that is not pure black becomes black with alpha 255 minus its green.
    static void convertImageToTransparent(eng::Image* image);

    // Reading and measuring.

    // The pixel at (x, y), r, g, b, a in memory order; an RGB image gives alpha 255. Outside the
    // image: (0, 0, 0, 0) and a log line.
    static eng::Color4B getImagePointColor(const eng::Image* image, int x, int y);
    // Writes the pixel into `color` and returns its alpha.
    static uint8_t getImagePointColor(const eng::Image* image, int x, int y, eng::Color4B& color);
    // Writes the colour's four bytes at (x, y) of an RGBA image.
    static void setImagePointColor(eng::Image* image, int x, int y, const eng::Color4B& color);
    // Whether fewer than `fraction` of the pixels differ from the background by more than 5 in
    // r, g or b. Alpha is not looked at: a transparent image counts as its stored colours, so
    // pass opaque or composited images.
    static bool checkImageIsBlank(const eng::Image* image, const eng::Color3B& background,
                                  float fraction);
    // The fraction (0..1) of pixels whose alpha is 0; 0 for an RGB image.
    static float getImageTransparentPercent(const eng::Image* image);
    // Where the images share size and format: every pixel whose r, g and b each lie within
    // `tolerance` of the other image's pixel takes the colour's r, g, b and keeps its alpha.
    static void replaceSubImageAsColor(eng::Image* image, const eng::Image* other, int tolerance,
                                       const eng::Color3B& color);

    // Colour models.

    static void rgb2hsl(const eng::Color3B& rgb, COLOR_HSL& hsl);
    static void hsl2rgb(const COLOR_HSL& hsl, eng::Color3B& rgb);
    static void rgb2hsb(const eng::Color3B& rgb, COLOR_HSB& hsb);
    static void hsb2rgb(const COLOR_HSB& hsb, eng::Color3B& rgb);
    // Percentages (above 100 counts as 100) to RGB packed r | g << 8 | b << 16.
    static int cmyk2rgb(int cyan, int magenta, int yellow, int black);
    // Rounded percentages packed cyan | magenta << 8 | yellow << 16 | black << 24; black is
    // 100 - 100 * max(r, g, b) / 255 and the colours are relative to what black leaves.
    static int rgb2cmyk(const eng::Color3B& rgb);

protected:
    TZGraphicsPixels() = delete;
};
