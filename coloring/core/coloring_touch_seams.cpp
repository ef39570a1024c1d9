/*
 * Defines the hook for the curve toolbar's refresh, which does nothing until another function is
 * installed, and its reset.
 */
#include "coloring/core/coloring_touch_seams.h"

#include "coloring/coloring_scene.h"

using Scene = ColoringTouchSeams::Scene;

AppHook<void(Scene)> ColoringTouchSeams::refreshCanvasBezierToolbar("refreshCanvasBezierToolbar",
                                                                    [](Scene) {});

void ColoringTouchSeams::resetForTests() {
    refreshCanvasBezierToolbar.install(nullptr);
}
