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

AppHook<void(Scene)> ColoringToolbarSeams::showColoringLayerAsGray(
    "showColoringLayerAsGray", [](Scene scene) { scene.showColoringLayerAsGray(); });

AppHook<void(Scene)> ColoringToolbarSeams::finishBackgroundEditing("finishBackgroundEditing",
                                                                   nothing);

void ColoringToolbarSeams::resetForTests() {
    showColoringLayerAsGray.install(nullptr);
    finishBackgroundEditing.install(nullptr);
}
