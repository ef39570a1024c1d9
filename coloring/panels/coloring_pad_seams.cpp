/*
 * Gives the recent-colour hook an interim that does nothing, and restores it.
 */
#include "coloring/panels/coloring_pad_seams.h"

using Scene = ColoringPadSeams::Scene;

AppHook<void(Scene)> ColoringPadSeams::addPenHistoryColor("addPenHistoryColor", [](Scene) {});

void ColoringPadSeams::resetForTests() {
    addPenHistoryColor.install(nullptr);
}
