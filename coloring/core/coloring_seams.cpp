#include "coloring/core/coloring_seams.h"

#include "coloring/coloring_scene.h"
#include "coloring/panels/my_color_pad_palettes.h"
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

// Read once, on the main thread, like the picker's own.
MyColorPadPalettes& interimPalettes() {
    static MyColorPadPalettes palettes;
    return palettes;
}

void logged(ColoringScene&, const char* what) {
    eng::log("%s: not built yet", what);
}

} // namespace

using Scene = ColoringScene&;

AppHook<void(Scene)> ColoringSeams::initReplayingToolbar("initReplayingToolbar", nothing);
AppHook<void(Scene, bool)> ColoringSeams::showReplayingHand("showReplayingHand",
                                                            [](Scene, bool) {});
AppHook<void(Scene, bool, bool)> ColoringSeams::showReplayingToolbar("showReplayingToolbar",
                                                                     [](Scene, bool, bool) {});
AppHook<void(Scene, bool)> ColoringSeams::stopScreenRecord("stopScreenRecord", [](Scene, bool) {});
AppHook<void(Scene)>
    ColoringSeams::onDoReplayingCompleted("onDoReplayingCompleted", [](Scene scene) {
        showReplayingHand(scene, false);
        showReplayingToolbar(scene, true, true);
    });
AppHook<void(Scene, bool)>
    ColoringSeams::pauseReplayingWaitResource("pauseReplayingWaitResource",
                                              [](Scene scene, bool wait) {
                                                  scene.replayWaitingResource = wait;
                                                  scene.replayRunning = !wait;
                                              });

AppHook<void(Scene, int)> ColoringSeams::enterPenMode("enterPenMode", enterPen);
AppHook<void(Scene, int, float, bool)>
    ColoringSeams::enterFillMode("enterFillMode", [](Scene scene, int type, float, bool) {
        scene.toolMode = 2;
        scene.fillType = type;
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

AppHook<void(Scene)> ColoringSeams::initBottomTools("initBottomTools", nothing);
AppHook<void(Scene)> ColoringSeams::runToolbarEnterAni("runToolbarEnterAni", [](Scene scene) {
    scene.onSceneUiInitCompleted();
});
AppHook<void(Scene, bool, bool)> ColoringSeams::showOrHideBottomToolbar("showOrHideBottomToolbar",
                                                                        [](Scene, bool, bool) {});
AppHook<void(Scene, const std::string&)>
    ColoringSeams::onBottomToolsClick("onBottomToolsClick", [](Scene, const std::string& tool) {
        eng::log("onBottomToolsClick(%s): the bottom toolbar is not built yet", tool.c_str());
    });
AppHook<float(Scene)> ColoringSeams::bottomToolbarSavedY("bottomToolbarSavedY",
                                                         [](Scene) { return 0.0f; });
AppHook<void(Scene, eng::Node*)>
    ColoringSeams::onMenuButtonClick("onMenuButtonClick", [](Scene scene, eng::Node* item) {
        if (item && item->getTag() == ColoringScene::kBackItemTag) {
            scene.gotoBackScene();
            return;
        }
        logged(scene, "onMenuButtonClick");
    });
AppHook<void(Scene, int, const std::string&)> ColoringSeams::onActionCallback(
    "onActionCallback", [](Scene, int tag, const std::string& reply) {
        eng::log("onActionCallback(%d, %s): no dispatcher yet", tag, reply.c_str());
    });

AppHook<void(Scene)> ColoringSeams::savePenHistory("savePenHistory", nothing);
AppHook<void(Scene)> ColoringSeams::saveHistoryColorsToFile("saveHistoryColorsToFile", nothing);
AppHook<void(Scene, std::function<void(eng::Image*)>, bool, bool, bool)>
    ColoringSeams::getImageForCamera("getImageForCamera",
                                     [](Scene scene, std::function<void(eng::Image*)> callback,
                                        bool, bool transparent, bool) {
                                         const eng::Ref<eng::Image> image =
                                             scene.getColoringImageSmall(
                                                 static_cast<int>(scene.canvasSize.width),
                                                 static_cast<int>(scene.canvasSize.height), true,
                                                 transparent, 0);
                                         // The callback owns one reference.
                                         if (image) {
                                             image->retain();
                                         }
                                         callback(image.get());
                                     });

AppHook<int(Scene, int)> ColoringSeams::getColorPlistPaletteColorCount(
    "getColorPlistPaletteColorCount",
    [](Scene, int palette) { return interimPalettes().getColorPlistPaletteColorCount(palette); });
AppHook<eng::Color3B(Scene, int, int)>
    ColoringSeams::getColorPlistColor("getColorPlistColor", [](Scene, int palette, int color) {
        return interimPalettes().getColorPlistColor(palette, color);
    });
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
    initReplayingToolbar.install(nullptr);
    showReplayingHand.install(nullptr);
    showReplayingToolbar.install(nullptr);
    onDoReplayingCompleted.install(nullptr);
    pauseReplayingWaitResource.install(nullptr);
    stopScreenRecord.install(nullptr);
    enterPenMode.install(nullptr);
    enterFillMode.install(nullptr);
    deleteCanvasLayer.install(nullptr);
    moveCanvasLayer.install(nullptr);
    resetCanvasLayerProperties.install(nullptr);
    showSelectedCanvasLayerNameInfo.install(nullptr);
    setCanvasLayerOpacity.install(nullptr);
    initBottomTools.install(nullptr);
    runToolbarEnterAni.install(nullptr);
    showOrHideBottomToolbar.install(nullptr);
    onBottomToolsClick.install(nullptr);
    bottomToolbarSavedY.install(nullptr);
    onMenuButtonClick.install(nullptr);
    onActionCallback.install(nullptr);
    savePenHistory.install(nullptr);
    saveHistoryColorsToFile.install(nullptr);
    getImageForCamera.install(nullptr);
    getColorPlistPaletteColorCount.install(nullptr);
    getColorPlistColor.install(nullptr);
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
