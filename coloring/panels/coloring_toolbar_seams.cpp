/*
 * Defines the hooks through which the toolbars reach operations that belong to other parts of the
 * scene. Each hook gets a name and a default body: some write a log line, some do nothing, and the
 * grey view calls the scene it is given. Code that supplies the real operation replaces the body
 * with install, and resetForTests installs null on them all.
 */
#include "coloring/panels/coloring_toolbar_seams.h"

#include "coloring/coloring_scene.h"

#include "engine/core/log.h"

using Scene = ColoringToolbarSeams::Scene;

namespace {

// Shared default of the hooks that merely refresh or tidy up, where a missing body needs no log
// line.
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
// The default forwards to the scene's own method of the same name, so this hook works without an
// install.
AppHook<void(Scene)> ColoringToolbarSeams::showColoringLayerAsGray(
    "showColoringLayerAsGray", [](Scene scene) { scene.showColoringLayerAsGray(); });

AppHook<void(Scene)>
    ColoringToolbarSeams::showColorPadFillTexture("showColorPadFillTexture",
                                                  [](Scene) { logged("showColorPadFillTexture"); });
AppHook<void(Scene)> ColoringToolbarSeams::refreshFillSelectedStatus("refreshFillSelectedStatus",
                                                                     nothing);
AppHook<void(Scene)> ColoringToolbarSeams::refreshFillHistoryColor("refreshFillHistoryColor",
                                                                   nothing);
AppHook<void(Scene)>
    ColoringToolbarSeams::refreshTextureSelectedStatus("refreshTextureSelectedStatus", nothing);
AppHook<void(Scene)> ColoringToolbarSeams::hideFillOpacitySliderBar("hideFillOpacitySliderBar",
                                                                    nothing);

AppHook<void(Scene)> ColoringToolbarSeams::finishBackgroundEditing("finishBackgroundEditing",
                                                                   nothing);

// The hooks are static and outlive a test. A newly added one has to be listed here too, or a body
// installed by one test stays for the next.
void ColoringToolbarSeams::resetForTests() {
    showCanvasLayerDialog.install(nullptr);
    flipAllCanvasLayer.install(nullptr);
    showColoringLayerAsGray.install(nullptr);
    showColorPadFillTexture.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    refreshTextureSelectedStatus.install(nullptr);
    hideFillOpacitySliderBar.install(nullptr);
    finishBackgroundEditing.install(nullptr);
}
