/*
 * Moves whole pictures, or one rectangle of a picture, between decoded images with the top row
 * first and layer canvases with the bottom row first. Both uploads and the read-back pass through
 * the same size and format test, then reverse the row order on the CPU. The whole-picture upload
 * does this with canvasRowsOfPicture, the rectangle upload packs its own rows, and the read-back
 * swaps rows inside the image it filled.
 */
#include "coloring/coloring_scene.h"

#include "engine/core/log.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/raster/tz_graphics_pixels.h"

#include <cstring>
#include <vector>

namespace {

// The row arithmetic below counts 4 bytes a pixel and assumes equal sizes, so an image without
// alpha or of another size must be refused before its pixels are touched.
bool isPictureOf(const TZCanvas* canvas, const eng::Image* image) {
    return canvas && image && image->getData() && image->hasAlpha() &&
           image->getWidth() == canvas->getCanvasWidth() &&
           image->getHeight() == canvas->getCanvasHeight();
}

} // namespace

// The image must not be null: unlike the uploads, this tests nothing itself.
std::vector<unsigned char> ColoringScene::canvasRowsOfPicture(const eng::Image* image) {
    std::vector<unsigned char> rows(image->getDataLen());
    TZGraphicsPixels::copyImageFlipY(rows.data(), image->getData(), image->getWidth(),
                                     image->getHeight());
    return rows;
}

bool ColoringScene::uploadPictureToCanvas(TZCanvas* canvas, const eng::Image* image) {
    if (!isPictureOf(canvas, image)) {
        eng::log("uploadPictureToCanvas: needs an RGBA image of the canvas's size");
        return false;
    }
    const std::vector<unsigned char> rows = canvasRowsOfPicture(image);
    return canvas->replaceWithImage(rows.data(), image->getWidth(), image->getHeight(), false);
}

bool ColoringScene::uploadPictureRectToCanvas(TZCanvas* canvas, const eng::Image* image,
                                              const eng::Rect& rect) {
    if (!isPictureOf(canvas, image)) {
        eng::log("uploadPictureRectToCanvas: needs an RGBA image of the canvas's size");
        return false;
    }
    const int width = image->getWidth();
    const int height = image->getHeight();
    const int x = static_cast<int>(rect.origin.x);
    const int top = static_cast<int>(rect.origin.y);
    const int w = static_cast<int>(rect.size.width);
    const int h = static_cast<int>(rect.size.height);
    // Tested after truncation to whole pixels, so a width of 0.8 counts as 0 and is refused.
    // Nothing is clipped: one pixel outside refuses the whole rectangle.
    if (w < 1 || h < 1 || x < 0 || top < 0 || x + w > width || top + h > height) {
        return false;
    }
    // The picture's rows top + h - 1 up to top, packed, are the canvas's rows from
    // height - top - h up.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> rows(rowBytes * static_cast<size_t>(h));
    for (int row = 0; row < h; ++row) {
        // With height 100, top 10 and h 20, row 0 is taken from picture row 29 and row 19 from row
        // 10; the block then lands at canvas row 100 - 10 - 20 = 70.
        const size_t from = (static_cast<size_t>(top + h - 1 - row) * width + x) * 4;
        std::memcpy(rows.data() + rowBytes * row, image->getData() + from, rowBytes);
    }
    return canvas->updateWithImageData(rows.data(), x, height - top - h, w, h, 0, false, 0, false,
                                       false);
}

bool ColoringScene::readPictureFromCanvas(TZCanvas* canvas, eng::Image* image) {
    if (!isPictureOf(canvas, image) || !canvas->readCanvasImage(image, false, true)) {
        return false;
    }
    // Turned over in place, one row pair at a time.
    const size_t rowBytes = static_cast<size_t>(image->getWidth()) * 4;
    std::vector<unsigned char> row(rowBytes);
    unsigned char* top = image->getData();
    unsigned char* bottom = top + rowBytes * (image->getHeight() - 1);
    // The pointers close in from both ends; with an odd height they meet on the middle row, which
    // stays where it is.
    for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    return true;
}
