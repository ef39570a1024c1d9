#include "coloring/core/coloring_tool_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"

#include "engine/core/log.h"

using Scene = ColoringToolSeams::Scene;

namespace {

void nothing(Scene) {}

} // namespace

AppHook<void(Scene)>
    ColoringToolSeams::setPenNewPenSizeAndOpacityFromFile("setPenNewPenSizeAndOpacityFromFile",
                                                          nothing);
AppHook<void(Scene, bool, bool)>
    ColoringToolSeams::showPenSizeAndOpacitySliderBar("showPenSizeAndOpacitySliderBar",
                                                      [](Scene, bool, bool) {});
AppHook<void(Scene)> ColoringToolSeams::showPenPreviewView("showPenPreviewView", nothing);
AppHook<void(Scene, bool, int)> ColoringToolSeams::showPenSpecialToolbar("showPenSpecialToolbar",
                                                                         [](Scene, bool, int) {});
AppHook<void(Scene, const eng::Point&)> ColoringToolSeams::showSimulatePencilToolbar(
    "showSimulatePencilToolbar",
    [](Scene, const eng::Point&) { eng::log("showSimulatePencilToolbar: not built yet"); });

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

void ColoringToolSeams::resetForTests() {
    setPenNewPenSizeAndOpacityFromFile.install(nullptr);
    showPenSizeAndOpacitySliderBar.install(nullptr);
    showPenPreviewView.install(nullptr);
    showPenSpecialToolbar.install(nullptr);
    showSimulatePencilToolbar.install(nullptr);
    exitCanvasAllSpecialMode.install(nullptr);
    restartCanvasBezierModeIfOn.install(nullptr);
    setCanvasDrawingRectCircleSolid.install(nullptr);
    refreshRectCircleToolbar.install(nullptr);
    exitLineColorDrawingMode.install(nullptr);
}
