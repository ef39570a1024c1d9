#include "coloring/core/coloring_seams.h"

#include "coloring/coloring_scene.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/tz_layer_tile.h"
#include "toolkit/tz_sprite.h"

#include "engine/core/log.h"

#include <algorithm>

namespace {

void nothing(ColoringScene&) {}

// The interim of the background picture: its name and visibilities, no picture.
void keepBackgroundName(ColoringScene& scene, const std::string& file, bool, bool) {
    if (!scene.backgroundSprite || !scene.paperTile) {
        return;
    }
    scene.backgroundSprite->setSpriteFileName(file.empty() ? "nil.png" : file);
    scene.backgroundSprite->setVisible(!file.empty());
    scene.paperTile->setVisible(file.empty());
}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene)> ColoringSeams::exitCloseDrawingMode("exitCloseDrawingMode", [](Scene scene) {
    scene.closeDrawingMode = false;
});
// The current layer becomes the line-art layer, with its name shown.
AppHook<void(Scene)>
    ColoringSeams::enterLineColorDrawingMode("enterLineColorDrawingMode", [](Scene scene) {
        scene.lineColorDrawingMode = true;
        const int index = scene.getCanvasLayerInfoIndexByType(CanvasLayerTypeLine);
        if (auto* canvas =
                index < 0 ? nullptr : dynamic_cast<TZCanvas*>(scene.layers[index].canvas)) {
            scene.currentLayerIndex = index;
            scene.targetCanvas = canvas;
            scene.showSelectedCanvasLayerNameInfo();
        }
    });
AppHook<void(Scene, int)> ColoringSeams::removeCanvasLayerDialogRow("removeCanvasLayerDialogRow",
                                                                    [](Scene, int) {});

AppHook<void(Scene)> ColoringSeams::savePenHistory("savePenHistory", nothing);
AppHook<void(Scene)> ColoringSeams::saveHistoryColorsToFile("saveHistoryColorsToFile", nothing);
AppHook<void(Scene)> ColoringSeams::hideCurveAndRectangleToolbars("hideCurveAndRectangleToolbars",
                                                                  nothing);
AppHook<void(Scene, bool)> ColoringSeams::exitCanvasBezierMode("exitCanvasBezierMode",
                                                               [](Scene, bool) {});
AppHook<void(Scene, bool)> ColoringSeams::exitCanvasPolygonMode("exitCanvasPolygonMode",
                                                                [](Scene, bool) {});
AppHook<void(Scene)> ColoringSeams::setPenHollowPreserveEdgeOff("setPenHollowPreserveEdgeOff",
                                                                nothing);

AppHook<bool(Scene)> ColoringSeams::isLayerEditing("isLayerEditing", [](Scene) { return false; });
AppHook<void(Scene)> ColoringSeams::exitCanvasLayerEditing("exitCanvasLayerEditing", nothing);

AppHook<void(Scene, int)> ColoringSeams::changeColoringBackground("changeColoringBackground",
                                                                  [](Scene, int) {});
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringSeams::changeColoringBackgroundFile("changeColoringBackgroundFile", keepBackgroundName);

void ColoringSeams::resetForTests() {
    exitCloseDrawingMode.install(nullptr);
    enterLineColorDrawingMode.install(nullptr);
    removeCanvasLayerDialogRow.install(nullptr);
    savePenHistory.install(nullptr);
    saveHistoryColorsToFile.install(nullptr);
    hideCurveAndRectangleToolbars.install(nullptr);
    exitCanvasBezierMode.install(nullptr);
    exitCanvasPolygonMode.install(nullptr);
    setPenHollowPreserveEdgeOff.install(nullptr);
    isLayerEditing.install(nullptr);
    exitCanvasLayerEditing.install(nullptr);
    changeColoringBackground.install(nullptr);
    changeColoringBackgroundFile.install(nullptr);
}
