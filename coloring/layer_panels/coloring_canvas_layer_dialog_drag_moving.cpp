/*
 * Builds the drop line on the engine's colour layer, whose own set-up can fail and then makes this
 * one fail too.
 */
#include "coloring/layer_panels/coloring_canvas_layer_dialog_drag_moving.h"

ColoringCanvasLayerDialogDragMoving*
ColoringCanvasLayerDialogDragMoving::create(const eng::Color4B& colour, float width, float height) {
    return eng::create<ColoringCanvasLayerDialogDragMoving>(colour, width, height);
}

bool ColoringCanvasLayerDialogDragMoving::init(const eng::Color4B& colour, float width,
                                               float height) {
    if (!initWithColor(colour, width, height)) {
        return false;
    }
    // With the anchor honoured, the position names the middle of the left edge.
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(eng::Point(0, 0.5f));
    return true;
}
