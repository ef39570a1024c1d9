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

AppHook<void(Scene)> ColoringToolSeams::createFillStarLightImage("createFillStarLightImage",
                                                                 nothing);
AppHook<void(Scene, int, float)>
    ColoringToolSeams::createFillTextureImage("createFillTextureImage", [](Scene, int, float) {});
AppHook<void(Scene)> ColoringToolSeams::refreshFillSelectedStatus("refreshFillSelectedStatus",
                                                                  nothing);
AppHook<void(Scene)> ColoringToolSeams::refreshFillHistoryColor("refreshFillHistoryColor", nothing);
AppHook<FillHistoryItem(Scene)> ColoringToolSeams::createCurrentFillHistoryItem(
    "createCurrentFillHistoryItem", [](Scene scene) {
        const int base = scene.historyColorCount;
        FillHistoryItem item;
        if (scene.fillType == base + 1) {
            item.kind = FillHistoryItem::kColour;
            item.first = scene.selectedColor;
        } else if (scene.fillType == base + 2) {
            item.kind = FillHistoryItem::kGradient;
            item.first = scene.secondColor;
            item.second = scene.selectedColor;
        } else if (scene.fillType == base + 3) {
            item.kind = FillHistoryItem::kStarLight;
            item.first = scene.selectedColor;
            item.number = scene.starLightNo;
        } else if (scene.fillType > base + 5) {
            item.kind = FillHistoryItem::kTexture;
            item.number = scene.fillType;
            item.hue = static_cast<float>(scene.fillTextureHue);
        }
        return item;
    });
AppHook<void(Scene)> ColoringToolSeams::showFillOpacitySliderBar("showFillOpacitySliderBar",
                                                                 nothing);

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
    createFillStarLightImage.install(nullptr);
    createFillTextureImage.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    createCurrentFillHistoryItem.install(nullptr);
    showFillOpacitySliderBar.install(nullptr);
}
