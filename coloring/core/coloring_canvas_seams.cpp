#include "coloring/core/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"

using Scene = ColoringCanvasSeams::Scene;

AppHook<bool(Scene, eng::Touch*)>
    ColoringCanvasSeams::onCanvasDrawingTouchDrawAble("onCanvasDrawingTouchDrawAble",
                                                      [](Scene, eng::Touch*) { return false; });
AppHook<void(Scene, eng::Touch*, int)>
    ColoringCanvasSeams::onCanvasDrawingTouchDrawing("onCanvasDrawingTouchDrawing",
                                                     [](Scene, eng::Touch*, int) {});
AppHook<void(Scene, eng::Touch*, int)>
    ColoringCanvasSeams::onCanvasDrawingTouchDrawEnd("onCanvasDrawingTouchDrawEnd",
                                                     [](Scene, eng::Touch*, int) {});

AppHook<void(Scene, eng::Touch*)>
    ColoringCanvasSeams::onColoringLayerTouchAble("onColoringLayerTouchAble",
                                                  [](Scene, eng::Touch*) {});
AppHook<bool(Scene, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerWillMoveTo("onColoringLayerWillMoveTo",
                                                   [](Scene, TZMoveEvent*) { return true; });
AppHook<void(Scene, eng::Node*, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerMoveEnded("onColoringLayerMoveEnded",
                                                  [](Scene, eng::Node*, TZMoveEvent*) {});
AppHook<void(Scene, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerTouchEnded("onColoringLayerTouchEnded",
                                                   [](Scene, TZMoveEvent*) {});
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

AppHook<void(Scene)> ColoringCanvasSeams::initFBO("initFBO", [](Scene) {});
AppHook<void(Scene)> ColoringCanvasSeams::initPBO("initPBO", [](Scene) {});
AppHook<void(Scene)> ColoringCanvasSeams::checkPBOFaster("checkPBOFaster", [](Scene) {});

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
    onCanvasDrawingTouchDrawAble.install(nullptr);
    onCanvasDrawingTouchDrawing.install(nullptr);
    onCanvasDrawingTouchDrawEnd.install(nullptr);
    onColoringLayerTouchAble.install(nullptr);
    onColoringLayerWillMoveTo.install(nullptr);
    onColoringLayerMoveEnded.install(nullptr);
    onColoringLayerTouchEnded.install(nullptr);
    onColoringLayerZoomRotationBegin.install(nullptr);
    onColoringLayerZoomRotation.install(nullptr);
    onColoringLayerZoomRotationEnded.install(nullptr);
    initFBO.install(nullptr);
    initPBO.install(nullptr);
    checkPBOFaster.install(nullptr);
    getDefRefPhotoFileName.install(nullptr);
    onRefPhotoCallback.install(nullptr);
    initHistoryColorsFromFile.install(nullptr);
    onReplayingLayerClick.install(nullptr);
    showTipZoomPercent.install(nullptr);
    onColoringLayerZoomEnded.install(nullptr);
}
