#include "coloring/coloring_scene.h"

#include "engine/core/log.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/raster/tz_graphics_pixels.h"
#include "toolkit/tz_layer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int kMinLayerZOrder = 200;

} // namespace

TZCanvas* ColoringScene::createCanvasLayer(TZCanvas* canvas) {
    if (!canvas) {
        canvas = TZCanvas::create();
        if (!canvas) {
            return nullptr;
        }
    }
    canvas->setCanvasSize(static_cast<int>(canvasSize.width), static_cast<int>(canvasSize.height));
    eng::Sprite* sprite = canvas->getCanvasSprite();
    if (!sprite) {
        return nullptr;
    }
    canvas->ignoreAnchorPointForPosition(false);
    canvas->setAnchorPoint(eng::Point(0.5f, 0.5f));
    canvas->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    sprite->setOpacityModifyRGB(true);
    sprite->setFlipY(true);
    canvas->setUseOldUndoRedoLogic(dataVersion < 216);
    canvas->enableUndo(true, static_cast<unsigned>(std::max(maxUndo, 0)), undoArray.get(),
                       undoCacheArray.get(), redoArray.get());
    if (canvasMagFilter != GL_LINEAR) {
        canvas->setRenderTextureFilter(GL_LINEAR, static_cast<GLenum>(canvasMagFilter));
    }
    canvas->setHandlesTouchDraw(false);
    return canvas;
}

int ColoringScene::addCanvasLayer(CanvasLayerType kind, eng::Node* node, int number,
                                  CanvasLayerInfo** out) {
    if (kind != CanvasLayerTypeCustom && !node) {
        return -1;
    }
    CanvasLayerInfo record;
    record.type = kind;
    if (kind == CanvasLayerTypeCustom) {
        record.number = number == -1 ? getNextCanvasLayerNo() : number;
        if (!node) {
            TZCanvas* canvas = createCanvasLayer(nullptr);
            if (!canvas) {
                return -1;
            }
            coloringLayer->addChild(canvas, getCanvasLayerMaxZOrder() + 1);
            node = canvas;
        }
    }
    record.canvas = node;
    record.visible = node->isVisible();
    auto at = layers.end();
    if (kind == CanvasLayerTypeCustom && dataVersion > 219 && !layers.empty() &&
        layers.back().type == CanvasLayerTypeDecorations) {
        at = layers.end() - 1;
    }
    at = layers.insert(at, record);
    if (out) {
        *out = &*at;
    }
    if (layersRenderSprite) {
        setAllCanvasRenderDirty();
    }
    return static_cast<int>(at - layers.begin());
}

int ColoringScene::getNextCanvasLayerNo() const {
    std::set<int> used;
    for (const CanvasLayerInfo& layer : layers) {
        if (layer.type == CanvasLayerTypeCustom) {
            used.insert(layer.number);
        }
    }
    const int highest = used.empty() ? 0 : *used.rbegin();
    if (highest + 1 <= kMaxCustomLayersLimit) {
        return highest + 1;
    }
    for (int candidate = 1; candidate <= kMaxCustomLayersLimit; ++candidate) {
        if (!used.count(candidate)) {
            return candidate;
        }
    }
    return highest + 1;
}

int ColoringScene::getCanvasLayerMaxZOrder() const {
    int highest = kMinLayerZOrder;
    for (const CanvasLayerInfo& layer : layers) {
        if (!layer.canvas || (layer.type == CanvasLayerTypeDecorations && dataVersion >= 220)) {
            continue;
        }
        highest = std::max(highest, layer.canvas->getZOrder());
    }
    return highest;
}

namespace {

bool isPictureOf(const TZCanvas* canvas, const eng::Image* image) {
    return canvas && image && image->getData() && image->hasAlpha() &&
           image->getWidth() == canvas->getCanvasWidth() &&
           image->getHeight() == canvas->getCanvasHeight();
}

} // namespace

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
    if (w < 1 || h < 1 || x < 0 || top < 0 || x + w > width || top + h > height) {
        return false;
    }
    // The picture's rows top + h - 1 up to top, packed, are the canvas's rows from
    // height - top - h up.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<unsigned char> rows(rowBytes * static_cast<size_t>(h));
    for (int row = 0; row < h; ++row) {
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
    for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    return true;
}

void ColoringScene::setAllCanvasRenderDirty() {
    if (layersRenderSprite) {
        layersRenderSprite->setCanvasLayersIsDirty();
    }
}

void ColoringScene::setAllCanvasRenderCacheDirty(bool forgetCurrent) {
    if (layersRenderSprite) {
        layersRenderSprite->setCanvasLayersCacheIsDirty(forgetCurrent);
    }
}

void ColoringScene::setDefaultCanvasDirty() {
    for (CanvasLayerInfo& layer : layers) {
        if (layer.type == CanvasLayerTypeDefault) {
            setCanvasDirty(layer);
            return;
        }
    }
}

void ColoringScene::setCanvasLineDirty() {
    for (CanvasLayerInfo& layer : layers) {
        if (layer.type == CanvasLayerTypeLine) {
            setCanvasDirty(layer);
            return;
        }
    }
}
