/*
 * Defines the hooks through which canvas set-up reaches zoom, pan and reference photo code, each
 * with a name and a fallback to run until a real implementation is installed. The hooks are
 * static, so one installation serves every ColoringScene, and the scene is passed by reference
 * with each call.
 */
#include "coloring/core/coloring_canvas_seams.h"

#include "coloring/coloring_scene.h"

#include "engine/core/log.h"

using Scene = ColoringCanvasSeams::Scene;

// The signature stands before the qualified name, where the struct's own Scene is not yet in
// scope; the alias at the top of the file supplies it.
AppHook<void(Scene, eng::Node*, TZMoveEvent*)>
    ColoringCanvasSeams::onColoringLayerMoveEnded("onColoringLayerMoveEnded",
                                                  [](Scene, eng::Node*, TZMoveEvent*) {});
// This fallback writes a log line and leaves the handles at their present scale.
AppHook<void(Scene)> ColoringCanvasSeams::setBtnsScaleAsNormal("setBtnsScaleAsNormal", [](Scene) {
    eng::log("setBtnsScaleAsNormal: not built yet");
});
AppHook<void(Scene, GLenum, GLenum)>
    ColoringCanvasSeams::setCanvasLayerEditingTextureFilter("setCanvasLayerEditingTextureFilter",
                                                            [](Scene, GLenum, GLenum) {});

// The fallback gives an empty name, meaning that there is no default photo.
AppHook<std::string(Scene)> ColoringCanvasSeams::getDefRefPhotoFileName("getDefRefPhotoFileName",
                                                                        [](Scene) {
                                                                            return std::string();
                                                                        });
AppHook<void(Scene, const std::string&, bool, bool)>
    ColoringCanvasSeams::onRefPhotoCallback("onRefPhotoCallback",
                                            [](Scene, const std::string&, bool, bool) {});

// Doubles outlive the test that installed them, so a hook added to the struct needs its own line
// here or it leaks into later tests.
void ColoringCanvasSeams::resetForTests() {
    onColoringLayerMoveEnded.install(nullptr);
    setBtnsScaleAsNormal.install(nullptr);
    setCanvasLayerEditingTextureFilter.install(nullptr);
    getDefRefPhotoFileName.install(nullptr);
    onRefPhotoCallback.install(nullptr);
}
