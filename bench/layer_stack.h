#pragma once
// What the compositing benchmarks share: a stack of layer canvases of one size, each cleared
// to a half-transparent colour of its own, the compositor over them with the current layer on
// top (flipped and blended as the scene shows it), and a stroke canvas with some content. Made
// on the current headless context; nothing is released, as the stack lives for the run.

#include "layers/canvas_layer_info.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"

#include "engine/gl/gl.h"

#include <cstdint>
#include <vector>

namespace benchlayers {

struct LayerStack {
    std::vector<CanvasLayerInfo> layers;
    int32_t currentLayer = 0;
    int32_t magFilter = GL_LINEAR;
    bool clipAreaEnabled = false;
    ColoringCanvasLayersRenderSprite* compositor = nullptr;
    ColoringCanvasDrawing* strokeCanvas = nullptr;

    TZCanvas* canvas(int index) const {
        return static_cast<TZCanvas*>(layers[static_cast<size_t>(index)].canvas);
    }
};

// False when a canvas, the compositor or the stroke canvas cannot be made.
inline bool makeLayerStack(LayerStack& stack, int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
        TZCanvas* canvas = TZCanvas::create();
        canvas->retain();
        canvas->setCanvasSize(width, height);
        if (!canvas->getRender()) {
            return false;
        }
        const float alpha = 0.5f;
        canvas->clear(0.05f * static_cast<float>(i) * alpha, 0.3f * alpha, 0.2f * alpha, alpha);
        canvas->getCanvasSprite()->setOpacityModifyRGB(true);
        CanvasLayerInfo layer;
        layer.type = i == 0 ? CanvasLayerTypeDefault : CanvasLayerTypeCustom;
        layer.canvas = canvas;
        stack.layers.push_back(layer);
    }
    stack.currentLayer = count - 1;
    stack.compositor = ColoringCanvasLayersRenderSprite::create(
        stack.canvas(0)->getRender()->getTexture(), &stack.layers, &stack.currentLayer, false,
        nullptr, &stack.magFilter, &stack.clipAreaEnabled);
    stack.strokeCanvas = ColoringCanvasDrawing::create();
    if (!stack.compositor || !stack.strokeCanvas) {
        return false;
    }
    stack.compositor->retain();
    stack.compositor->setFlipY(true);
    stack.compositor->setBlendFunc(eng::kBlendAlphaPremultiplied);
    stack.compositor->setPosition(
        eng::Point(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f));
    stack.compositor->setCanvasLayersIsDirty();
    stack.strokeCanvas->retain();
    stack.strokeCanvas->setCanvasSize(width, height);
    stack.strokeCanvas->clear(0, 0, 0.4f, 0.4f);
    return true;
}

} // namespace benchlayers
