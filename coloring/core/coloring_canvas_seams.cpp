#include "coloring/core/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"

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

AppHook<std::string(Scene)> ColoringCanvasSeams::getDefRefPhotoFileName("getDefRefPhotoFileName",
                                                                        [](Scene) {
                                                                            return std::string();
                                                                        });
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringCanvasSeams::onRefPhotoCallback("onRefPhotoCallback",
                                            [](Scene, const std::string&, bool, bool) {});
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
    getDefRefPhotoFileName.install(nullptr);
    onRefPhotoCallback.install(nullptr);
    initHistoryColorsFromFile.install(nullptr);
    onReplayingLayerClick.install(nullptr);
    showTipZoomPercent.install(nullptr);
    onColoringLayerZoomEnded.install(nullptr);
}
