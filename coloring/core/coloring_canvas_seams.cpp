#include "coloring/core/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/pen/tz_pen.h"

#include "engine/core/log.h"

using Scene = ColoringCanvasSeams::Scene;

AppHook<void(Scene, eng::Node*, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerMoveEnded("onColoringLayerMoveEnded",
                                                  [](Scene, eng::Node*, TZMoveEvent*) {});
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

AppHook<std::string(Scene)> ColoringCanvasSeams::getDefRefPhotoFileName("getDefRefPhotoFileName",
                                                                        [](Scene) {
                                                                            return std::string();
                                                                        });
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringCanvasSeams::onRefPhotoCallback("onRefPhotoCallback",
                                            [](Scene, const std::string&, bool, bool) {});
AppHook<void(Scene)> ColoringCanvasSeams::initHistoryColorsFromFile("initHistoryColorsFromFile",
                                                                    [](Scene) {});

void ColoringCanvasSeams::resetForTests() {
    onColoringLayerMoveEnded.install(nullptr);
    changeSelectedColor.install(nullptr);
    getDefRefPhotoFileName.install(nullptr);
    onRefPhotoCallback.install(nullptr);
    initHistoryColorsFromFile.install(nullptr);
}
