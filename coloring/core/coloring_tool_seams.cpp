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


void ColoringToolSeams::resetForTests() {
    setPenNewPenSizeAndOpacityFromFile.install(nullptr);
    showPenSizeAndOpacitySliderBar.install(nullptr);
    showPenPreviewView.install(nullptr);
    showPenSpecialToolbar.install(nullptr);
}
