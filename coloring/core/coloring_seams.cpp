#include "coloring/core/coloring_seams.h"

#include "coloring/coloring_scene.h"

namespace {

void nothing(ColoringScene&) {}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene, bool)> ColoringSeams::showResizePadDialog("showResizePadDialog",
                                                              [](Scene, bool) {});

void ColoringSeams::resetForTests() {
    showResizePadDialog.install(nullptr);
}
