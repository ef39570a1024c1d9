/*
 * Defines the layer dialog's hooks with their interims: one real check of whether a layer may open
 * its menu, and four operations that only log their own name. The check reads the scene's layer
 * list and changes nothing. Callers go through the hook objects, so an installed replacement takes
 * effect without a change to the dialog.
 */
#include "coloring/panels/coloring_layer_dialog_seams.h"

#include "coloring/coloring_scene.h"

#include "engine/core/log.h"

using Scene = ColoringLayerDialogSeams::Scene;

namespace {

void notBuilt(const char* what) {
    eng::log("%s: not built yet", what);
}

} // namespace

AppHook<bool(Scene, int)> ColoringLayerDialogSeams::canShowFilterMainMenu(
    "canShowFilterMainMenu", [](Scene scene, int index) {
        // The bounds come first, so -1 or an index equal to the layer count answers false before
        // the list is read.
        return index >= 0 && index < static_cast<int>(scene.layers.size()) &&
               scene.layers[static_cast<size_t>(index)].type != CanvasLayerTypeDecorations;
    });
AppHook<void(Scene)> ColoringLayerDialogSeams::showFilterMainMenu("showFilterMainMenu", [](Scene) {
    notBuilt("showFilterMainMenu");
});

AppHook<void(Scene, int)> ColoringLayerDialogSeams::beginEditCanvasLayerSelectArea(
    "beginEditCanvasLayerSelectArea",
    [](Scene, int) { notBuilt("beginEditCanvasLayerSelectArea"); });
AppHook<void(Scene, bool)> ColoringLayerDialogSeams::endEditCanvasLayerSelectArea(
    "endEditCanvasLayerSelectArea", [](Scene, bool) { notBuilt("endEditCanvasLayerSelectArea"); });
AppHook<void(Scene, bool)> ColoringLayerDialogSeams::beginEditCanvasLayerTransform(
    "beginEditCanvasLayerTransform",
    [](Scene, bool) { notBuilt("beginEditCanvasLayerTransform"); });

void ColoringLayerDialogSeams::resetForTests() {
    // A hook added to the struct needs its own line here, or a double from one test stays for the
    // next.
    canShowFilterMainMenu.install(nullptr);
    showFilterMainMenu.install(nullptr);
    beginEditCanvasLayerSelectArea.install(nullptr);
    endEditCanvasLayerSelectArea.install(nullptr);
    beginEditCanvasLayerTransform.install(nullptr);
}
