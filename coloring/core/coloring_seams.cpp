#include "coloring/core/coloring_seams.h"

#include "coloring/coloring_scene.h"
#include "coloring/saving/replay_fields.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/tz_layer_tile.h"
#include "toolkit/tz_sprite.h"

#include "engine/core/log.h"

#include <algorithm>

namespace {

void nothing(ColoringScene&) {}

void enterPen(ColoringScene& scene, int penId) {
    scene.toolMode = 1;
    scene.playBottomToolSelctedParticle("pen");
    if (!scene.strokeCanvas) {
        return;
    }
    auto* current = dynamic_cast<PenEx*>(scene.strokeCanvas->getPen());
    if (current && current->getBrushId() == penId) {
        scene.penId = penId;
        return;
    }
    if (PenEx* pen = PenEx::createPen(penId)) {
        pen->setPenColor(scene.selectedColor);
        scene.strokeCanvas->setPen(pen);
        scene.penId = penId;
    }
}

// The interim of the background picture: its name and visibilities, no picture.
void keepBackgroundName(ColoringScene& scene, const std::string& file, bool, bool) {
    if (!scene.backgroundSprite || !scene.paperTile) {
        return;
    }
    scene.backgroundSprite->setSpriteFileName(file.empty() ? "nil.png" : file);
    scene.backgroundSprite->setVisible(!file.empty());
    scene.paperTile->setVisible(file.empty());
}

void logged(ColoringScene&, const char* what) {
    eng::log("%s: not built yet", what);
}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene, int)> ColoringSeams::enterPenMode("enterPenMode", enterPen);
AppHook<void(Scene, int, float, bool)>
    ColoringSeams::enterFillMode("enterFillMode", [](Scene scene, int, float, bool) {
        scene.toolMode = 2;
        scene.playBottomToolSelctedParticle("fill");
    });
AppHook<void(Scene, int)> ColoringSeams::deleteCanvasLayer("deleteCanvasLayer",
                                                           [](Scene scene, int) {
                                                               logged(scene, "deleteCanvasLayer");
                                                           });
AppHook<void(Scene, int, bool)> ColoringSeams::moveCanvasLayer("moveCanvasLayer",
                                                               [](Scene scene, int, bool) {
                                                                   logged(scene, "moveCanvasLayer");
                                                               });
AppHook<void(Scene, int)>
    ColoringSeams::resetCanvasLayerProperties("resetCanvasLayerProperties", [](Scene scene, int) {
        logged(scene, "resetCanvasLayerProperties");
    });
AppHook<void(Scene)> ColoringSeams::showSelectedCanvasLayerNameInfo(
    "showSelectedCanvasLayerNameInfo",
    [](Scene scene) { logged(scene, "showSelectedCanvasLayerNameInfo"); });

AppHook<void(Scene, int, int)> ColoringSeams::setCanvasLayerOpacity(
    "setCanvasLayerOpacity", [](Scene scene, int index, int opacity) {
        if (index < 0 || index >= static_cast<int>(scene.layers.size())) {
            return;
        }
        CanvasLayerInfo& layer = scene.layers[static_cast<size_t>(index)];
        layer.opacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
        if (auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas)) {
            if (eng::Sprite* sprite = canvas->getCanvasSprite()) {
                sprite->setOpacity(layer.opacity);
            }
        }
        scene.setAllCanvasRenderCacheDirty(false);
    });


AppHook<void(Scene)> ColoringSeams::savePenHistory("savePenHistory", nothing);
AppHook<void(Scene)> ColoringSeams::saveHistoryColorsToFile("saveHistoryColorsToFile", nothing);
AppHook<bool(Scene)> ColoringSeams::isAutoFillRunning("isAutoFillRunning",
                                                      [](Scene) { return false; });
AppHook<void(Scene, float)> ColoringSeams::doUpdateAutoFill("doUpdateAutoFill",
                                                            [](Scene, float) {});
AppHook<void(Scene)> ColoringSeams::stopAutoFill("stopAutoFill", nothing);
AppHook<void(Scene)> ColoringSeams::hideCurveAndRectangleToolbars("hideCurveAndRectangleToolbars",
                                                                  nothing);
AppHook<void(Scene, bool)> ColoringSeams::exitCanvasBezierMode("exitCanvasBezierMode",
                                                               [](Scene, bool) {});
AppHook<void(Scene, bool)> ColoringSeams::exitCanvasPolygonMode("exitCanvasPolygonMode",
                                                                [](Scene, bool) {});
AppHook<void(Scene)> ColoringSeams::setPenHollowPreserveEdgeOff("setPenHollowPreserveEdgeOff",
                                                                nothing);

AppHook<bool(Scene)> ColoringSeams::isLayerEditing("isLayerEditing", [](Scene) { return false; });
AppHook<void(Scene)> ColoringSeams::exitCanvasLayerEditing("exitCanvasLayerEditing", nothing);

AppHook<void(Scene, int)> ColoringSeams::changeColoringBackground("changeColoringBackground",
                                                                  [](Scene, int) {});
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringSeams::changeColoringBackgroundFile("changeColoringBackgroundFile", keepBackgroundName);
AppHook<void(Scene, bool)> ColoringSeams::showResizePadDialog("showResizePadDialog",
                                                              [](Scene, bool) {});

void ColoringSeams::resetForTests() {
    enterPenMode.install(nullptr);
    enterFillMode.install(nullptr);
    deleteCanvasLayer.install(nullptr);
    moveCanvasLayer.install(nullptr);
    resetCanvasLayerProperties.install(nullptr);
    showSelectedCanvasLayerNameInfo.install(nullptr);
    setCanvasLayerOpacity.install(nullptr);
    savePenHistory.install(nullptr);
    saveHistoryColorsToFile.install(nullptr);
    isAutoFillRunning.install(nullptr);
    doUpdateAutoFill.install(nullptr);
    stopAutoFill.install(nullptr);
    hideCurveAndRectangleToolbars.install(nullptr);
    exitCanvasBezierMode.install(nullptr);
    exitCanvasPolygonMode.install(nullptr);
    setPenHollowPreserveEdgeOff.install(nullptr);
    isLayerEditing.install(nullptr);
    exitCanvasLayerEditing.install(nullptr);
    changeColoringBackground.install(nullptr);
    changeColoringBackgroundFile.install(nullptr);
    showResizePadDialog.install(nullptr);
}
