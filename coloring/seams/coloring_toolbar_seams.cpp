/*
 * The hook's default forwards to the scene's own grey view; resetForTests installs null to bring
 * it back.
 */
#include "coloring/seams/coloring_toolbar_seams.h"

#include "coloring/coloring_scene.h"

using Scene = ColoringToolbarSeams::Scene;

AppHook<void(Scene)> ColoringToolbarSeams::showColoringLayerAsGray(
    "showColoringLayerAsGray", [](Scene scene) { scene.showColoringLayerAsGray(); });

void ColoringToolbarSeams::resetForTests() {
    showColoringLayerAsGray.install(nullptr);
}
