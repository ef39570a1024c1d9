#include "coloring/panels/coloring_toolbar_seams.h"

#include "coloring/coloring_scene.h"

#include "engine/core/log.h"

using Scene = ColoringToolbarSeams::Scene;

namespace {

void nothing(Scene) {}

void logged(const char* what) {
    eng::log("%s: not built yet", what);
}

} // namespace

AppHook<void(Scene)>
    ColoringToolbarSeams::showCanvasLayerDialog("showCanvasLayerDialog",
                                                [](Scene) { logged("showCanvasLayerDialog"); });
AppHook<void(Scene, bool)>
    ColoringToolbarSeams::flipAllCanvasLayer("flipAllCanvasLayer",
                                             [](Scene, bool) { logged("flipAllCanvasLayer"); });
AppHook<void(Scene)> ColoringToolbarSeams::showColoringLayerAsGray(
    "showColoringLayerAsGray", [](Scene scene) { scene.showColoringLayerAsGray(); });

AppHook<eng::Color3B(Scene, int)> ColoringToolbarSeams::getHistoryColor("getHistoryColor",
                                                                        [](Scene, int) {
                                                                            return eng::kWhite3B;
                                                                        });
AppHook<ToolbarFillHistoryEntry(Scene, int)>
    ColoringToolbarSeams::getFillHistoryEntry("getFillHistoryEntry",
                                              [](Scene, int) { return ToolbarFillHistoryEntry(); });
AppHook<void(Scene)>
    ColoringToolbarSeams::showColorPadFillTexture("showColorPadFillTexture",
                                                  [](Scene) { logged("showColorPadFillTexture"); });
AppHook<void(Scene)> ColoringToolbarSeams::refreshFillSelectedStatus("refreshFillSelectedStatus",
                                                                     nothing);
AppHook<void(Scene)> ColoringToolbarSeams::refreshFillHistoryColor("refreshFillHistoryColor",
                                                                   nothing);
AppHook<void(Scene)>
    ColoringToolbarSeams::refreshTextureSelectedStatus("refreshTextureSelectedStatus", nothing);
AppHook<void(Scene)> ColoringToolbarSeams::refreshPenHistoryColor("refreshPenHistoryColor",
                                                                  nothing);
AppHook<void(Scene, bool)> ColoringToolbarSeams::showPenHistoryToolbar("showPenHistoryToolbar",
                                                                       [](Scene, bool) {});
AppHook<void(Scene)> ColoringToolbarSeams::hideFillOpacitySliderBar("hideFillOpacitySliderBar",
                                                                    nothing);

AppHook<void(Scene, PenDrawingModeItem)> ColoringToolbarSeams::togglePenDrawingMode(
    "togglePenDrawingMode", [](Scene, PenDrawingModeItem) { logged("togglePenDrawingMode"); });
AppHook<void(Scene)> ColoringToolbarSeams::exitCanvasAllSpecialMode("exitCanvasAllSpecialMode",
                                                                    nothing);
AppHook<void(Scene)>
    ColoringToolbarSeams::restartCanvasBezierModeIfOn("restartCanvasBezierModeIfOn", nothing);
AppHook<void(Scene)>
    ColoringToolbarSeams::refreshPenCanvasSpecialModeStatus("refreshPenCanvasSpecialModeStatus",
                                                            nothing);
AppHook<void(Scene)> ColoringToolbarSeams::showShakeCorrectionToolbar(
    "showShakeCorrectionToolbar", [](Scene) { logged("showShakeCorrectionToolbar"); });
AppHook<void(Scene, bool, int)>
    ColoringToolbarSeams::showPenSpecialToolbar("showPenSpecialToolbar", [](Scene, bool, int) {});
AppHook<void(Scene)>
    ColoringToolbarSeams::hidePenSizeAndOpacitySliderBar("hidePenSizeAndOpacitySliderBar", nothing);

void ColoringToolbarSeams::resetForTests() {
    showCanvasLayerDialog.install(nullptr);
    flipAllCanvasLayer.install(nullptr);
    showColoringLayerAsGray.install(nullptr);
    getHistoryColor.install(nullptr);
    getFillHistoryEntry.install(nullptr);
    showColorPadFillTexture.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    refreshTextureSelectedStatus.install(nullptr);
    refreshPenHistoryColor.install(nullptr);
    showPenHistoryToolbar.install(nullptr);
    hideFillOpacitySliderBar.install(nullptr);
    togglePenDrawingMode.install(nullptr);
    exitCanvasAllSpecialMode.install(nullptr);
    restartCanvasBezierModeIfOn.install(nullptr);
    refreshPenCanvasSpecialModeStatus.install(nullptr);
    showShakeCorrectionToolbar.install(nullptr);
    showPenSpecialToolbar.install(nullptr);
    hidePenSizeAndOpacitySliderBar.install(nullptr);
}
