#include "coloring/core/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"
#include "engine/core/log.h"

using Scene = ColoringCanvasSeams::Scene;

AppHook<void(Scene, eng::Node*, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerMoveEnded("onColoringLayerMoveEnded",
                                                  [](Scene, eng::Node*, TZMoveEvent*) {});
AppHook<void(Scene, const eng::Point&, const eng::Point&)>
    ColoringCanvasSeams::onColoringLayerZoomRotationBegin("onColoringLayerZoomRotationBegin",
                                                          [](Scene, const eng::Point&,
                                                             const eng::Point&) {});
AppHook<void(Scene, const eng::Point&, const eng::Point&)>
    ColoringCanvasSeams::onColoringLayerZoomRotation("onColoringLayerZoomRotation",
                                                     [](Scene, const eng::Point&,
                                                        const eng::Point&) {});
AppHook<void(Scene, const eng::Point&, const eng::Point&)>
    ColoringCanvasSeams::onColoringLayerZoomRotationEnded("onColoringLayerZoomRotationEnded",
                                                          [](Scene, const eng::Point&,
                                                             const eng::Point&) {});

AppHook<void(Scene)> ColoringCanvasSeams::fixImageToPadSize("fixImageToPadSize", [](Scene scene) {
    eng::Image* image = scene.lineArtImage.get();
    if (!image || (image->getWidth() == static_cast<int>(scene.canvasSize.width) &&
                   image->getHeight() == static_cast<int>(scene.canvasSize.height))) {
        return;
    }
    eng::log("fixImageToPadSize: line art %dx%d is not the canvas size %dx%d, not used",
             image->getWidth(), image->getHeight(), static_cast<int>(scene.canvasSize.width),
             static_cast<int>(scene.canvasSize.height));
    scene.lineArtImage = eng::adopted(new eng::Image());
});
AppHook<std::string(Scene)> ColoringCanvasSeams::getDefRefPhotoFileName("getDefRefPhotoFileName",
                                                                        [](Scene) {
                                                                            return std::string();
                                                                        });
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringCanvasSeams::onRefPhotoCallback("onRefPhotoCallback",
                                            [](Scene, const std::string&, bool, bool) {});
AppHook<void(Scene, const std::string&, bool)>
    ColoringCanvasSeams::loadPaintCopySprite2("loadPaintCopySprite2",
                                              [](Scene, const std::string&, bool) {});
AppHook<void(Scene)> ColoringCanvasSeams::initHistoryColorsFromFile("initHistoryColorsFromFile",
                                                                    [](Scene) {});

AppHook<void(Scene, eng::Touch*)>
    ColoringCanvasSeams::onReplayingLayerClick("onReplayingLayerClick", [](Scene, eng::Touch*) {});
AppHook<void(Scene)> ColoringCanvasSeams::showTipZoomPercent("showTipZoomPercent", [](Scene) {});
AppHook<void(Scene)> ColoringCanvasSeams::onColoringLayerZoomEnded("onColoringLayerZoomEnded",
                                                                   [](Scene) {});

void ColoringCanvasSeams::resetForTests() {
    onColoringLayerMoveEnded.install(nullptr);
    onColoringLayerZoomRotationBegin.install(nullptr);
    onColoringLayerZoomRotation.install(nullptr);
    onColoringLayerZoomRotationEnded.install(nullptr);
    fixImageToPadSize.install(nullptr);
    getDefRefPhotoFileName.install(nullptr);
    onRefPhotoCallback.install(nullptr);
    loadPaintCopySprite2.install(nullptr);
    initHistoryColorsFromFile.install(nullptr);
    onReplayingLayerClick.install(nullptr);
    showTipZoomPercent.install(nullptr);
    onColoringLayerZoomEnded.install(nullptr);
}
