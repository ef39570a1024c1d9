/*
 * Gives the pan-end hook a default that does nothing; resetForTests installs null to put that
 * default back after a test.
 */
#include "coloring/seams/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"

using Scene = ColoringCanvasSeams::Scene;

AppHook<void(Scene, eng::Node*, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerMoveEnded("onColoringLayerMoveEnded",
                                                  [](Scene, eng::Node*, TZMoveEvent*) {});

void ColoringCanvasSeams::resetForTests() {
    onColoringLayerMoveEnded.install(nullptr);
}
