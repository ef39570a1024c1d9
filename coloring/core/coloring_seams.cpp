#include "coloring/core/coloring_seams.h"

#include "coloring/coloring_scene.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/tz_layer_tile.h"
#include "toolkit/tz_sprite.h"

#include "engine/core/log.h"

#include <algorithm>

namespace {

void nothing(ColoringScene&) {}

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

AppHook<void(Scene)> ColoringSeams::exitCloseDrawingMode("exitCloseDrawingMode", [](Scene scene) {
    scene.closeDrawingMode = false;
});
// The current layer becomes the line-art layer, with its name shown.
AppHook<void(Scene)>
    ColoringSeams::enterLineColorDrawingMode("enterLineColorDrawingMode", [](Scene scene) {
        scene.lineColorDrawingMode = true;
        const int index = scene.getCanvasLayerInfoIndexByType(CanvasLayerTypeLine);
        if (auto* canvas =
                index < 0 ? nullptr : dynamic_cast<TZCanvas*>(scene.layers[index].canvas)) {
            scene.currentLayerIndex = index;
            scene.targetCanvas = canvas;
            scene.showSelectedCanvasLayerNameInfo();
        }
    });
AppHook<void(Scene, int)> ColoringSeams::removeCanvasLayerDialogRow("removeCanvasLayerDialogRow",
                                                                    [](Scene, int) {});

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
    initReplayingToolbar.install(nullptr);
    showReplayingHand.install(nullptr);
    showReplayingToolbar.install(nullptr);
    onDoReplayingCompleted.install(nullptr);
    pauseReplayingWaitResource.install(nullptr);
    stopScreenRecord.install(nullptr);
    exitCloseDrawingMode.install(nullptr);
    enterLineColorDrawingMode.install(nullptr);
    removeCanvasLayerDialogRow.install(nullptr);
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
