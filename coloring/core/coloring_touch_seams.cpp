#include "coloring/core/coloring_touch_seams.h"

#include "coloring/coloring_scene.h"

using Scene = ColoringTouchSeams::Scene;

AppHook<bool(Scene)> ColoringTouchSeams::checkCurrentCanvasLayerIsLockedOrInvisible(
    "checkCurrentCanvasLayerIsLockedOrInvisible", [](Scene) { return false; });
AppHook<int(Scene)>
    ColoringTouchSeams::getBucketSourceCanvasLayerIndex("getBucketSourceCanvasLayerIndex",
                                                        [](Scene) { return -1; });
AppHook<int(Scene)>
    ColoringTouchSeams::getGradientColorPlistPaletteCount("getGradientColorPlistPaletteCount",
                                                          [](Scene) { return 0; });
AppHook<void(Scene, int, int, eng::Color3B*, eng::Color3B*)>
    ColoringTouchSeams::getGradientColorPlistColor("getGradientColorPlistColor",
                                                   [](Scene, int, int, eng::Color3B*,
                                                      eng::Color3B*) {});

AppHook<void(Scene)> ColoringTouchSeams::refreshCanvasBezierToolbar("refreshCanvasBezierToolbar",
                                                                    [](Scene) {});
AppHook<void(Scene, eng::Node*)> ColoringTouchSeams::onTouchBeginEffect("onTouchBeginEffect",
                                                                        [](Scene, eng::Node*) {});
AppHook<void(Scene, eng::Node*)> ColoringTouchSeams::onTouchEndEffect("onTouchEndEffect",
                                                                      [](Scene, eng::Node*) {});

void ColoringTouchSeams::resetForTests() {
    checkCurrentCanvasLayerIsLockedOrInvisible.install(nullptr);
    getBucketSourceCanvasLayerIndex.install(nullptr);
    getGradientColorPlistPaletteCount.install(nullptr);
    getGradientColorPlistColor.install(nullptr);
    refreshCanvasBezierToolbar.install(nullptr);
    onTouchBeginEffect.install(nullptr);
    onTouchEndEffect.install(nullptr);
}
