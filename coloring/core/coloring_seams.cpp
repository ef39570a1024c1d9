/*
 * Defines the scene's hooks, each with the name it is known by and the function that answers until
 * another is installed. Four interims do nothing, one answers that no edit is running, and the one
 * for the background file changes only the sprite's name and which of the two nodes is shown.
 */
#include "coloring/core/coloring_seams.h"

#include "coloring/coloring_scene.h"
#include "toolkit/tz_layer_tile.h"
#include "toolkit/tz_sprite.h"

namespace {

void nothing(ColoringScene&) {}

// The interim of the background picture: its name and visibilities, no picture.
void keepBackgroundName(ColoringScene& scene, const std::string& file, bool, bool) {
    // Both nodes are needed, because exactly one of them is visible afterwards; if either is
    // missing nothing changes, the name included.
    if (!scene.backgroundSprite || !scene.paperTile) {
        return;
    }
    scene.backgroundSprite->setSpriteFileName(file.empty() ? "nil.png" : file);
    scene.backgroundSprite->setVisible(!file.empty());
    scene.paperTile->setVisible(file.empty());
}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene, int)> ColoringSeams::removeCanvasLayerDialogRow("removeCanvasLayerDialogRow",
                                                                    [](Scene, int) {});

// The only hook here that returns a value, so its interim has to give an answer.
AppHook<bool(Scene)> ColoringSeams::isLayerEditing("isLayerEditing", [](Scene) { return false; });
AppHook<void(Scene)> ColoringSeams::exitCanvasLayerEditing("exitCanvasLayerEditing", nothing);

AppHook<void(Scene, int)> ColoringSeams::changeColoringBackground("changeColoringBackground",
                                                                  [](Scene, int) {});
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringSeams::changeColoringBackgroundFile("changeColoringBackgroundFile", keepBackgroundName);
AppHook<void(Scene, bool)> ColoringSeams::showResizePadDialog("showResizePadDialog",
                                                              [](Scene, bool) {});

// A hook added to the struct needs its line here, or a double installed by one test would still
// answer in the next.
void ColoringSeams::resetForTests() {
    removeCanvasLayerDialogRow.install(nullptr);
    isLayerEditing.install(nullptr);
    exitCanvasLayerEditing.install(nullptr);
    changeColoringBackground.install(nullptr);
    changeColoringBackgroundFile.install(nullptr);
    showResizePadDialog.install(nullptr);
}
