#include "coloring/core/coloring_tool_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"

using Scene = ColoringToolSeams::Scene;

namespace {

void nothing(Scene) {}

} // namespace

AppHook<void(Scene)> ColoringToolSeams::exitCanvasAllSpecialMode("exitCanvasAllSpecialMode",
                                                                 nothing);
AppHook<void(Scene)> ColoringToolSeams::restartCanvasBezierModeIfOn("restartCanvasBezierModeIfOn",
                                                                    nothing);
AppHook<void(Scene, bool)> ColoringToolSeams::setCanvasDrawingRectCircleSolid(
    "setCanvasDrawingRectCircleSolid", [](Scene scene, bool solid) {
        if (scene.strokeCanvas) {
            scene.strokeCanvas->setDrawRectCircleAsSolid(solid);
        }
    });
AppHook<void(Scene)> ColoringToolSeams::refreshRectCircleToolbar("refreshRectCircleToolbar",
                                                                 nothing);
AppHook<void(Scene, bool)>
    ColoringToolSeams::exitLineColorDrawingMode("exitLineColorDrawingMode",
                                                [](Scene scene, bool back) {
                                                    if (!scene.lineColorDrawingMode) {
                                                        return;
                                                    }
                                                    scene.lineColorDrawingMode = false;
                                                    if (back) {
                                                        scene.selectDefaultPaintLayer();
                                                    }
                                                });

AppHook<void(Scene, int)> ColoringToolSeams::addPenHistory("addPenHistory", [](Scene, int) {});
AppHook<void(Scene)> ColoringToolSeams::refreshPenHistoryToolbar("refreshPenHistoryToolbar",
                                                                 nothing);

AppHook<void(Scene)> ColoringToolSeams::createFillStarLightImage("createFillStarLightImage",
                                                                 nothing);
AppHook<void(Scene, int, float)>
    ColoringToolSeams::createFillTextureImage("createFillTextureImage", [](Scene, int, float) {});
AppHook<void(Scene)> ColoringToolSeams::refreshFillSelectedStatus("refreshFillSelectedStatus",
                                                                  nothing);
AppHook<void(Scene)> ColoringToolSeams::refreshFillHistoryColor("refreshFillHistoryColor", nothing);
AppHook<void(Scene)> ColoringToolSeams::addHistoryFill("addHistoryFill", nothing);
AppHook<void(Scene)> ColoringToolSeams::showFillOpacitySliderBar("showFillOpacitySliderBar",
                                                                 nothing);

void ColoringToolSeams::resetForTests() {
    exitCanvasAllSpecialMode.install(nullptr);
    restartCanvasBezierModeIfOn.install(nullptr);
    setCanvasDrawingRectCircleSolid.install(nullptr);
    refreshRectCircleToolbar.install(nullptr);
    exitLineColorDrawingMode.install(nullptr);
    addPenHistory.install(nullptr);
    refreshPenHistoryToolbar.install(nullptr);
    createFillStarLightImage.install(nullptr);
    createFillTextureImage.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    addHistoryFill.install(nullptr);
    showFillOpacitySliderBar.install(nullptr);
}
