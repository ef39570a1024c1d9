#include "coloring/core/coloring_tool_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"

using Scene = ColoringToolSeams::Scene;

namespace {

void nothing(Scene) {}

} // namespace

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
    addPenHistory.install(nullptr);
    refreshPenHistoryToolbar.install(nullptr);
    createFillStarLightImage.install(nullptr);
    createFillTextureImage.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    addHistoryFill.install(nullptr);
    showFillOpacitySliderBar.install(nullptr);
}
