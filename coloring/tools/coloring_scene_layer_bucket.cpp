/*
 * Floods a region of the target layer by colour tolerance and writes back only the rectangle that
 * changed. doLayerBucketFill reads the target into memory, chooses the pixels that decide the
 * region (the target itself, the composite from readLayersComposite or another layer), and paints
 * into the target's pixels directly or through a gradient mask. The buffers all have the canvas's
 * size with four bytes a pixel, so one offset fits each of them. The flood stack, the visited
 * marks and the gradient geometry are shared with the fill tool.
 */
#include "coloring/coloring_scene.h"

#include "coloring/saving/replay_commands.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/tz_graphics.h"

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void ColoringScene::doLayerBucketFill(int x, int y, eng::Rect* changedRect) {
    eng::Rect rect;
    // Emptied before the first return, so the caller gets an empty rectangle from a call that
    // stops early.
    if (changedRect) {
        *changedRect = rect;
    }
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    // 1.
    const PenEx* pen = strokePenEx();
    // The tolerance is read from this pen's size, so the call ends when another pen is active.
    if (!pen || pen->getBrushId() != kLayerBucketPenId || !targetCanvas || !fillStack ||
        width < 1 || height < 1) {
        return;
    }
    // Rows already count from the top here, so the point is only held inside the canvas and not
    // flipped.
    const int px = std::clamp(x, 0, width - 1);
    const int py = std::clamp(y, 0, height - 1);
    const eng::Point p(static_cast<float>(px), static_cast<float>(py));

    // 2. A size above 255 would wrap in the byte conversion; it counts as 255.
    const auto tolerance = static_cast<uint8_t>(std::clamp(pen->getPenSize(), 0.0f, 255.0f));
    // The stroke canvas's opacity becomes the alpha of the fill colours; without a stroke canvas
    // they are opaque.
    const eng::Sprite* strokeSprite = strokeCanvas ? strokeCanvas->getCanvasSprite() : nullptr;
    const uint8_t alpha = strokeSprite ? strokeSprite->getOpacity() : 255;

    // 4 first, so a missing source reads nothing back.
    int sourceIndex = -1;
    if (bucketSampleMode == kBucketSampleSource) {
        sourceIndex = getBucketSourceCanvasLayerIndex();
        // The same test protects the layer lookups further down, which use the index without
        // checking it.
        if (sourceIndex < 0 || sourceIndex >= static_cast<int>(layers.size())) {
            return;
        }
    }
    // 3.
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    std::vector<unsigned char> dst(bytes);
    if (!targetCanvas->readCanvasImage(dst.data(), false, true)) {
        eng::log("doLayerBucketFill: the target layer could not be read");
        return;
    }
    std::vector<unsigned char> other;
    bool sameLayer = true;
    if (bucketSampleMode == kBucketSampleAll) {
        other = readLayersComposite();
        sameLayer = false;
    } else if (bucketSampleMode == kBucketSampleSource &&
               layers[sourceIndex].canvas != targetCanvas) {
        auto* source = dynamic_cast<TZCanvas*>(layers[sourceIndex].canvas);
        other.resize(bytes);
        // A layer that is no TZCanvas or cannot be read leaves the buffer empty, and the size test
        // below then ends the fill.
        if (!source || !source->readCanvasImage(other.data(), false, true)) {
            other.clear();
        }
        sameLayer = false;
    }
    // An empty composite and a failed layer read both show up as a wrong size, so one test covers
    // the two modes.
    if (!sameLayer && other.size() != bytes) {
        eng::log("doLayerBucketFill: the sample source could not be read");
        return;
    }
    // For the current layer this is the very buffer that is painted, so a flood then reads and
    // writes the same pixels.
    const unsigned char* src = sameLayer ? dst.data() : other.data();

    // 5.
    const size_t at = (static_cast<size_t>(py) * width + px) * 4;
    // A fully transparent start pixel selects the border flood, any other the tolerance flood. The
    // edge flag is set only when the region was also judged by the target's own pixels.
    const bool clear = src[at + 3] == 0;
    const bool keepEdge = clear && sameLayer;
    const eng::Color4B c1{selectedColor.r, selectedColor.g, selectedColor.b, alpha};
    const eng::Color4B c2{secondColor.r, secondColor.g, secondColor.b, alpha};

    // 6, 7.
    unsigned char* visited = fillVisited.data();
    if (fillVisited.size() < static_cast<size_t>(width) * height) {
        fillVisited.assign(static_cast<size_t>(width) * height, 0);
        // Assigning may move the vector's storage, so the pointer is taken again.
        visited = fillVisited.data();
    }
    // Flat and gradient fills share this step, which keeps their regions chosen alike; it also
    // sets rect, which the gradient geometry and the upload need.
    const auto region = [&](unsigned char* out, const eng::Color4B& color, bool edge) {
        if (clear) {
            TZGraphics::floodFillBorderColorLayerBucketHV(
                src, out, width, height, p, color, tolerance, *fillStack, visited, rect, edge);
        } else {
            TZGraphics::floodFillColorTolerance(src, out, width, height, p, color, tolerance,
                                                *fillStack, visited, rect);
        }
    };
    if (!bucketFillGradient) {
        region(dst.data(), c1, keepEdge);
    } else {
        // The region goes to a mask of its own first, because centre and radius need the finished
        // rectangle. The edge flag is held back here and handed to the gradient step, which paints
        // the layer's pixels.
        std::vector<unsigned char> mask(bytes, 0);
        region(mask.data(), eng::Color4B{255, 255, 255, 255}, false);
        eng::Point centre;
        const int radius = calcGradientFillCenterAndRadius(p, rect, gradientCenterAtTouch, centre);
        TZGraphics::fillColorGradientLayerBucket(mask.data(), src, dst.data(), width, height, c2,
                                                 c1, centre, radius, keepEdge);
    }

    // 8. The changed rows packed apart, as packing in place would copy overlapping rows.
    if (rect.size.width > 0 && rect.size.height > 0) {
        // A change of 100 by 50 pixels packs into 20000 bytes, however large the canvas is.
        std::vector<unsigned char> packed(static_cast<size_t>(rect.size.width) *
                                          static_cast<size_t>(rect.size.height) * 4);
        TZGraphics::copyImageRectToImage(packed.data(), dst.data(), width, height, rect);
        targetCanvas->updateWithImageData(
            packed.data(), static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
            static_cast<int>(rect.size.width), static_cast<int>(rect.size.height), 0, false, 0,
            false, false);
    }
    if (changedRect) {
        *changedRect = rect;
    }

    // 9.
    if (!isReplaying) {
        // The clamped point is stored, so the replay starts from the same pixel. The record is
        // written even when no pixel changed.
        if (unsigned char* record = newRecordReplayCmd(ReplayCmdLayerBucketFill)) {
            setBytesInt16Value(record + 2, static_cast<int16_t>(px));
            setBytesInt16Value(record + 4, static_cast<int16_t>(py));
            record[6] = bucketSampleMode;
            record[7] = bucketFillGradient ? 1 : 0;
        }
    }
}

// Renders the layers off screen and returns a copy of the pixels; each failure gives an empty
// vector, which the caller recognises by its size.
std::vector<unsigned char> ColoringScene::readLayersComposite() {
    const int width = static_cast<int>(canvasSize.width);
    const int height = static_cast<int>(canvasSize.height);
    if (!layersRenderSprite) {
        return {};
    }
    eng::Ref<eng::RenderTexture> target =
        eng::retained(eng::RenderTexture::createWithoutSprite(width, height));
    if (!target) {
        return {};
    }
    // Clearing to zero leaves places that no layer covers with alpha 0, the value the bucket takes
    // as transparent.
    target->beginWithClear(0, 0, 0, 0);
    layersRenderSprite->visitToRender();
    target->end();
    eng::Ref<eng::Image> image = eng::retained(target->newImage(false));
    if (!image || image->getDataLen() < static_cast<size_t>(width) * height * 4) {
        return {};
    }
    return std::vector<unsigned char>(image->getData(),
                                      image->getData() + static_cast<size_t>(width) * height * 4);
}
