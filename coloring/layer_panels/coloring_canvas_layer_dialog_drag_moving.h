#pragma once
// ColoringCanvasLayerDialogDragMoving: the line that shows where a row dragged in the layer
// dialog would land, a colour layer anchored at its left end that also keeps the layer index
// of the drop and the list's current auto-scroll speed.

#include "engine/core/color.h"
#include "engine/render/layer_color.h"

class ColoringCanvasLayerDialogDragMoving : public eng::LayerColor {
public:
    // Autoreleased; null when the colour layer cannot be set up.
    static ColoringCanvasLayerDialogDragMoving* create(const eng::Color4B& colour, float width,
                                                       float height);

    using eng::LayerColor::init;
    bool init(const eng::Color4B& colour, float width, float height);

    // The layer index the dragged row moves to when dropped now.
    int dropIndex = 0;
    // Points per second of the running auto-scroll, 0 when the list stands.
    float scrollSpeed = 0;
};
