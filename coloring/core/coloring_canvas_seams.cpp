#include "coloring/core/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/pen/tz_pen.h"

#include "engine/core/log.h"

using Scene = ColoringCanvasSeams::Scene;

AppHook<void(Scene, eng::Node*, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerMoveEnded("onColoringLayerMoveEnded",
                                                  [](Scene, eng::Node*, TZMoveEvent*) {});
AppHook<void(Scene)> ColoringCanvasSeams::setBtnsScaleAsNormal("setBtnsScaleAsNormal", [](Scene) {
    eng::log("setBtnsScaleAsNormal: not built yet");
});
AppHook<void(Scene, GLenum, GLenum)>
    ColoringCanvasSeams::setCanvasLayerEditingTextureFilter("setCanvasLayerEditingTextureFilter",
                                                            [](Scene, GLenum, GLenum) {});
AppHook<void(Scene, bool)> ColoringCanvasSeams::setCanvasDrawingTouchDrawBezierOffsetByCanvasScale(
    "setCanvasDrawingTouchDrawBezierOffsetByCanvasScale", [](Scene, bool) {
        eng::log("setCanvasDrawingTouchDrawBezierOffsetByCanvasScale: not built yet");
    });
AppHook<void(Scene, const eng::Color3B&, bool)> ColoringCanvasSeams::changeSelectedColor(
    "changeSelectedColor", [](Scene scene, const eng::Color3B& colour, bool) {
        if (scene.colorPadBigColorChangedCallback &&
            !scene.colorPadBigColorChangedCallback(colour)) {
            return;
        }
        scene.selectedColor = colour;
        if (scene.strokeCanvas && scene.strokeCanvas->getPen()) {
            scene.strokeCanvas->getPen()->setPenColor(colour);
        }
    });

AppHook<void(Scene)> ColoringCanvasSeams::initHistoryColorsFromFile("initHistoryColorsFromFile",
                                                                    [](Scene) {});

void ColoringCanvasSeams::resetForTests() {
    onColoringLayerMoveEnded.install(nullptr);
    setBtnsScaleAsNormal.install(nullptr);
    setCanvasLayerEditingTextureFilter.install(nullptr);
    setCanvasDrawingTouchDrawBezierOffsetByCanvasScale.install(nullptr);
    changeSelectedColor.install(nullptr);
    initHistoryColorsFromFile.install(nullptr);
}
