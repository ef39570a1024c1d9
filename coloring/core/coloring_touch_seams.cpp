#include "coloring/core/coloring_touch_seams.h"

#include "coloring/coloring_scene.h"

#include "engine/render/sprite.h"

#include <algorithm>
#include <vector>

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

AppHook<bool(Scene)> ColoringTouchSeams::checkCanAddTopper("checkCanAddTopper",
                                                           [](Scene) { return true; });
AppHook<bool(Scene, eng::Sprite*)>
    ColoringTouchSeams::removeTopperIfOutside("removeTopperIfOutside",
                                              [](Scene, eng::Sprite*) { return false; });
AppHook<void(Scene, eng::Sprite*)>
    ColoringTouchSeams::removeTopper("removeTopper", [](Scene scene, eng::Sprite* sticker) {
        if (!sticker) {
            return;
        }
        std::vector<eng::Node*>& stickers = scene.stickers;
        stickers.erase(std::remove(stickers.begin(), stickers.end(), sticker), stickers.end());
        sticker->removeFromParent();
    });

AppHook<void(Scene)> ColoringTouchSeams::refreshCanvasBezierToolbar("refreshCanvasBezierToolbar",
                                                                    [](Scene) {});

void ColoringTouchSeams::resetForTests() {
    checkCurrentCanvasLayerIsLockedOrInvisible.install(nullptr);
    getBucketSourceCanvasLayerIndex.install(nullptr);
    getGradientColorPlistPaletteCount.install(nullptr);
    getGradientColorPlistColor.install(nullptr);
    checkCanAddTopper.install(nullptr);
    removeTopperIfOutside.install(nullptr);
    removeTopper.install(nullptr);
    refreshCanvasBezierToolbar.install(nullptr);
}
