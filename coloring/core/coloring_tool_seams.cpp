#include "coloring/core/coloring_tool_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"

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
    setPenNewPenSizeAndOpacityFromFile.install(nullptr);
    showPenSizeAndOpacitySliderBar.install(nullptr);
    showPenPreviewView.install(nullptr);
    showPenSpecialToolbar.install(nullptr);
    addPenHistory.install(nullptr);
    refreshPenHistoryToolbar.install(nullptr);
    createFillStarLightImage.install(nullptr);
    createFillTextureImage.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    addHistoryFill.install(nullptr);
    showFillOpacitySliderBar.install(nullptr);
}
