// Creating, copying, cropping and flipping images and raw buffers.

#include "paint/raster/tz_graphics_pixels.h"
#include "paint/raster/tz_graphics_pixels_internal.h"

#include <algorithm>
#include <cstring>

using namespace pixels_internal;

// Allocates images and moves pixel blocks between images or raw buffers, cutting most blocks to
// the bounds of what they read. The methods on raw buffers assume four bytes per pixel and rows
// without padding, and they rely on the caller for buffer sizes. The image version of
// copyImageRectToImage checks its arguments and then passes the work to the raw one.
// createNewImage and cloneImage hand their new reference to the caller, or return null on failure.
eng::Image* TZGraphicsPixels::createNewImage(int width, int height, uint8_t fill) {
    auto* image = new eng::Image();
    if (!image->initWithSize(width, height)) {
        eng::log("TZGraphics::createNewImage: cannot make a %dx%d image", width, height);
        image->release();
        return nullptr;
    }
    // The fill goes into every byte, alpha included, so in an RGBA image 0 means transparent black
    // and 255 opaque white.
    std::memset(image->getData(), fill, image->getDataLen());
    return image;
}

int TZGraphicsPixels::nextPOT(int n) {
    if (n < 1) {
        return 1;
    }
    // Subtracting one first keeps exact powers unchanged: 64 becomes 63 and returns to 64. The
    // shifts then copy the highest set bit into all lower ones, so 100 goes through 99 and 127 to
    // 128.
    uint32_t v = static_cast<uint32_t>(n) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

// Copies a block between two images of the same format. Parts that fall outside either image are
// dropped, and false means that nothing was copied, whether through bad input or because no
// overlap was left.
bool TZGraphicsPixels::copyImage(eng::Image* dst, const eng::Image* src, int dstX, int dstY,
                                 int srcX, int srcY, int width, int height) {
    if (!dst || !src || !dst->getData() || !src->getData()) {
        eng::log("TZGraphics::copyImage: no image");
        return false;
    }
    if (dst->hasAlpha() != src->hasAlpha()) {
        eng::log("TZGraphics::copyImage: images differ in format");
        return false;
    }
    const int bpp = bytesPerPixel(dst);
    const int dstW = dst->getWidth();
    const int dstH = dst->getHeight();
    const int srcW = src->getWidth();
    const int srcH = src->getHeight();
    // A zero width or height stands for the full size of the source.
    const int blockW = width == 0 ? srcW : width;
    const int blockH = height == 0 ? srcH : height;

    int dstCol = dstX;
    int srcCol = srcX;
    int cols = std::min(blockW, dstW - dstX);
    // A block starting left of the destination loses its hidden columns: dstX = -10 with a width
    // of 50 starts 10 columns further into the source and leaves 40 to copy. Rows are treated the
    // same way below.
    if (dstX < 0) {
        dstCol = 0;
        srcCol = srcX - dstX;
        cols = std::min(blockW + dstX, dstW);
    }
    int dstRow = dstY;
    int srcRow = srcY;
    int rows = std::min(blockH, dstH - dstY);
    if (dstY < 0) {
        dstRow = 0;
        srcRow = srcY - dstY;
        rows = std::min(dstY + blockH, dstH);
    }
    // The block is also cut to the source, so no row reads outside it.
    if (srcCol < 0) {
        // Moving the destination by the same amount keeps the remaining pixels aligned: srcCol =
        // -5 shifts the target 5 columns right and copies 5 fewer.
        dstCol -= srcCol;
        cols += srcCol;
        srcCol = 0;
    }
    if (srcRow < 0) {
        dstRow -= srcRow;
        rows += srcRow;
        srcRow = 0;
    }
    // This has to follow the shifts above, because it needs the final source start. The counts may
    // be negative until the test below, and must not reach the size_t arithmetic in that state.
    cols = std::min(cols, srcW - srcCol);
    rows = std::min(rows, srcH - srcRow);
    if (cols < 1 || rows < 1) {
        return false;
    }

    const size_t dstStride = static_cast<size_t>(dstW) * bpp;
    const size_t srcStride = static_cast<size_t>(srcW) * bpp;
    unsigned char* to = dst->getData() + static_cast<size_t>(dstRow) * dstStride +
                        static_cast<size_t>(dstCol) * bpp;
    const unsigned char* from = src->getData() + static_cast<size_t>(srcRow) * srcStride +
                                static_cast<size_t>(srcCol) * bpp;
    // With equal widths and full rows, the block is contiguous in both images and one copy moves
    // it all. Here cols equals dstW, so dstStride is also the length of a row.
    if (dstX == 0 && srcX == 0 && dstW == srcW && blockW == dstW) {
        std::memcpy(to, from, static_cast<size_t>(rows) * dstStride);
        return true;
    }
    const size_t rowBytes = static_cast<size_t>(cols) * bpp;
    for (int r = 0; r < rows; ++r) {
        std::memcpy(to + r * dstStride, from + r * srcStride, rowBytes);
    }
    return true;
}

// With an RGB source only colour is written, so the destination keeps its own alpha, and both
// sizes must match. An RGBA source goes through copyImage, which overwrites alpha too and accepts
// different sizes. An RGB destination is left alone without a log entry.
void TZGraphicsPixels::copyNonAlphaImageToAlphaImage(eng::Image* dst, const eng::Image* src) {
    if (!dst || !src || !dst->getData() || !src->getData()) {
        eng::log("TZGraphics::copyNonAlphaImageToAlphaImage: no image");
        return;
    }
    if (!dst->hasAlpha()) {
        return;
    }
    if (src->hasAlpha()) {
        copyImage(dst, src, 0, 0, 0, 0);
        return;
    }
    if (dst->getWidth() != src->getWidth() || dst->getHeight() != src->getHeight()) {
        eng::log("TZGraphics::copyNonAlphaImageToAlphaImage: images differ in size");
        return;
    }
    unsigned char* to = dst->getData();
    const unsigned char* from = src->getData();
    const size_t count = pixelCount(dst);
    for (size_t i = 0; i < count; ++i, to += 4, from += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
}

// Reads the rectangle, given in source coordinates, into a buffer laid out at the rectangle's own
// width. The destination must hold width * height * 4 bytes, and its pixels are left untouched
// where the rectangle lies outside the source.
void TZGraphicsPixels::copyImageRectToImage(unsigned char* dst, const unsigned char* src,
                                            int srcWidth, int srcHeight, const eng::Rect& rect) {
    if (!dst || !src) {
        eng::log("TZGraphics::copyImageRectToImage: no buffer");
        return;
    }
    const int rectX = static_cast<int>(rect.origin.x);
    const int rectY = static_cast<int>(rect.origin.y);
    const int rectW = static_cast<int>(rect.size.width);
    const int rectH = static_cast<int>(rect.size.height);
    if (rectW < 1 || rectH < 1 || srcWidth < 1 || srcHeight < 1) {
        return;
    }
    const size_t srcStride = static_cast<size_t>(srcWidth) * 4;
    const size_t dstStride = static_cast<size_t>(rectW) * 4;
    // Rows are counted from the top of the rectangle. With rectY = -3, rectH = 10 and a source 5
    // high, the range is 3 to 8, so source rows 0..4 land in destination rows 3..7.
    const int firstRow = std::max(0, -rectY);
    const int endRow = std::min(rectH, srcHeight - rectY);
    if (firstRow >= endRow) {
        return;
    }
    // A rectangle as wide as the source has the same stride, so its rows can go in a single copy.
    if (rectX == 0 && rectW == srcWidth) {
        std::memcpy(dst + firstRow * dstStride,
                    src + static_cast<size_t>(rectY + firstRow) * srcStride,
                    static_cast<size_t>(endRow - firstRow) * dstStride);
        return;
    }
    const int firstCol = std::max(0, -rectX);
    const int endCol = std::min(rectW, srcWidth - rectX);
    if (firstCol >= endCol) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(endCol - firstCol) * 4;
    for (int r = firstRow; r < endRow; ++r) {
        std::memcpy(dst + r * dstStride + static_cast<size_t>(firstCol) * 4,
                    src + static_cast<size_t>(rectY + r) * srcStride +
                        static_cast<size_t>(rectX + firstCol) * 4,
                    rowBytes);
    }
}

void TZGraphicsPixels::copyImageRectToImage(eng::Image* dst, const eng::Image* src,
                                            const eng::Rect& rect) {
    if (!requireRgba(dst, "copyImageRectToImage") || !requireRgba(src, "copyImageRectToImage")) {
        return;
    }
    const int rectW = static_cast<int>(rect.size.width);
    const int rectH = static_cast<int>(rect.size.height);
    if (rectW < 1 || rectH < 1) {
        return;
    }
    // Only the total byte count is compared. The pixels are packed at the rectangle's width from
    // the start of the destination, so they line up with its rows only if the two widths are
    // equal.
    if (static_cast<size_t>(rectW) * static_cast<size_t>(rectH) * 4 > dst->getDataLen()) {
        eng::log("TZGraphics::copyImageRectToImage: %dx%d does not fit the destination", rectW,
                 rectH);
        return;
    }
    copyImageRectToImage(dst->getData(), src->getData(), src->getWidth(), src->getHeight(), rect);
}

// The two buffers must be separate: in a shared one the upper rows would be overwritten before the
// lower half had read them.
void TZGraphicsPixels::copyImageFlipY(unsigned char* dst, const unsigned char* src, int width,
                                      int height) {
    if (!dst || !src) {
        eng::log("TZGraphics::copyImageFlipY: no buffer");
        return;
    }
    if (width < 1 || height < 1) {
        return;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r) {
        // With a height of 3, row 0 comes from row 2 and row 1 from itself.
        std::memcpy(dst + r * stride, src + (height - 1 - r) * stride, stride);
    }
}

void TZGraphicsPixels::copyImageFlipX(unsigned char* dst, const unsigned char* src, int width,
                                      int height) {
    if (!dst || !src) {
        eng::log("TZGraphics::copyImageFlipX: no buffer");
        return;
    }
    if (width < 1 || height < 1) {
        return;
    }
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r) {
        const unsigned char* from = src + r * stride;
        unsigned char* to = dst + r * stride;
        for (int c = 0; c < width; ++c) {
            // Moves whole four-byte pixels, so the channel order survives the mirroring. With a
            // width of 4, column 0 takes column 3. Source and destination must not share memory
            // here either.
            std::memcpy(to + static_cast<size_t>(c) * 4,
                        from + static_cast<size_t>(width - 1 - c) * 4, 4);
        }
    }
}

// Takes the image's position in the area through x and y, and returns the position and size of the
// part that shows. That part is packed at the start of the image's own buffer while the image's
// recorded size is not changed here, so callers must read the rows at visibleWidth. The cut-off
// pixels are not kept.
bool TZGraphicsPixels::clipImageToVisibleRect(eng::Image* image, int areaWidth, int areaHeight,
                                              int& x, int& y, int& visibleWidth,
                                              int& visibleHeight) {
    if (!image || !image->getData()) {
        eng::log("TZGraphics::clipImageToVisibleRect: no image");
        visibleWidth = 0;
        visibleHeight = 0;
        return false;
    }
    const int imageW = image->getWidth();
    const int imageH = image->getHeight();
    // An image wholly inside the area keeps its layout, and no pixel is moved.
    if (x >= 0 && y >= 0 && x + imageW <= areaWidth && y + imageH <= areaHeight) {
        visibleWidth = imageW;
        visibleHeight = imageH;
        return imageW > 0 && imageH > 0;
    }
    int skipCols = 0;
    // With x = -20, an image 100 wide and an area 50 wide, 20 columns are skipped and min(50, 80)
    // = 50 remain.
    if (x < 0) {
        skipCols = -x;
        visibleWidth = std::min(areaWidth, imageW + x);
        x = 0;
    } else {
        visibleWidth = std::min(imageW, areaWidth - x);
    }
    int skipRows = 0;
    if (y < 0) {
        skipRows = -y;
        y = 0;
    }
    // One formula serves both cases, because y is no longer negative and skipRows is 0 unless the
    // top was cut.
    visibleHeight = std::min(areaHeight - y, imageH - skipRows);
    if (visibleWidth < 1 || visibleHeight < 1) {
        visibleWidth = 0;
        visibleHeight = 0;
        return false;
    }
    // Each packed row starts at or before its source row, so moving rows in order is safe.
    const int bpp = bytesPerPixel(image);
    const size_t stride = static_cast<size_t>(imageW) * bpp;
    const size_t rowBytes = static_cast<size_t>(visibleWidth) * bpp;
    unsigned char* data = image->getData();
    for (int r = 0; r < visibleHeight; ++r) {
        // A row shifted by a few columns overlaps its own target, which memmove allows and memcpy
        // does not.
        std::memmove(data + r * rowBytes,
                     data + static_cast<size_t>(skipRows + r) * stride +
                         static_cast<size_t>(skipCols) * bpp,
                     rowBytes);
    }
    return true;
}

eng::Image* TZGraphicsPixels::cloneImage(const eng::Image* image) {
    if (!requireRgba(image, "cloneImage")) {
        return nullptr;
    }
    eng::Image* clone = createNewImage(image->getWidth(), image->getHeight(), 0);
    // The fill value does not matter, since this copy replaces it. Copying the source's full
    // length relies on createNewImage giving a buffer at least as long.
    if (clone) {
        std::memcpy(clone->getData(), image->getData(), image->getDataLen());
    }
    return clone;
}
