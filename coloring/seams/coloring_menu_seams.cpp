/*
 * Binds each menu operation to a static hook made of a name and a default. The defaults pass their
 * arguments on to the scene, Common or TZUtils and hand back any result. The scene comes in with
 * the call and is not captured, so one hook serves whichever scene is calling. A double stays in
 * its hook until it is replaced or resetForTests runs.
 */
#include "coloring/seams/coloring_menu_seams.h"

#include "coloring/coloring_scene.h"

#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"

using Scene = ColoringScene&;

AppHook<void(Scene)> ColoringMenuSeams::beginPublish("beginPublish",
                                                     [](Scene scene) { scene.beginPublish(); });
// A hook apart from beginPublish, so a test can replace this step and leave the other as it is.
AppHook<void(Scene, bool)> ColoringMenuSeams::doBeginPublish("doBeginPublish",
                                                             [](Scene scene, bool compress) {
                                                                 scene.doBeginPublish(compress);
                                                             });
AppHook<void(Scene)> ColoringMenuSeams::share("share", [](Scene scene) { scene.share(); });
// `type` is not checked here; a value outside 1 to 3 reaches the scene as it is.
AppHook<void(Scene, int)> ColoringMenuSeams::cameraAndSaveToAlbum(
    "cameraAndSaveToAlbum", [](Scene scene, int type) { scene.cameraAndSaveToAlbum(type); });
AppHook<void(Scene)> ColoringMenuSeams::paintingToColoringPage("paintingToColoringPage",
                                                               [](Scene scene) {
                                                                   scene.paintingToColoringPage();
                                                               });

// No scene is involved, so the function itself serves as the default.
AppHook<std::string(int)> ColoringMenuSeams::getGalleryUrl("getGalleryUrl", Common::getGalleryUrl);
AppHook<std::string()> ColoringMenuSeams::getColoringHelpUrl("getColoringHelpUrl",
                                                             Common::getColoringHelpUrl);
// The lambda turns the string into the C string passed on. That pointer belongs to the caller's
// `reply` and must not be used once the string is gone.
AppHook<int(int, const std::string&)> ColoringMenuSeams::parseGalleryOrLibraryWebViwCallback(
    "parseGalleryOrLibraryWebViwCallback", [](int tag, const std::string& reply) {
        return Common::parseGalleryOrLibraryWebViwCallback(tag, reply.c_str());
    });

AppHook<bool(Scene, int)>
    ColoringMenuSeams::canDeleteCanvasLayer("canDeleteCanvasLayer", [](Scene scene, int index) {
        return scene.canDeleteCanvasLayer(index);
    });
// Takes no index, unlike canDeleteCanvasLayer, so the caller cannot choose the layer here.
AppHook<bool(Scene)> ColoringMenuSeams::deleteCanvasLayerSelected(
    "deleteCanvasLayerSelected", [](Scene scene) { return scene.deleteCanvasLayerSelected(); });
AppHook<void(Scene, int)> ColoringMenuSeams::clearCanvasLayer("clearCanvasLayer",
                                                              [](Scene scene, int index) {
                                                                  scene.clearCanvasLayer(index);
                                                              });
// `remove` and `hide` are both bool, so swapping them still compiles; keep the order the same in
// the declaration, the lambda and the calls.
AppHook<bool(Scene, int, bool, bool)>
    ColoringMenuSeams::mergeCanvasLayer("mergeCanvasLayer",
                                        [](Scene scene, int index, bool remove, bool hide) {
                                            return scene.mergeCanvasLayer(index, remove, hide);
                                        });
// The same care applies to `show` and `record`.
AppHook<void(Scene, int, bool, bool)>
    ColoringMenuSeams::showHideCanvasLayer("showHideCanvasLayer",
                                           [](Scene scene, int index, bool show, bool record) {
                                               scene.showHideCanvasLayer(index, show, record);
                                           });

// A double installed here should also replace "|" inside values, or a value could add a dialog
// field.
AppHook<std::string(const std::string&, const std::vector<std::string>&)>
    ColoringMenuSeams::fillDialogText("fillDialogText", TZUtils::fillDialogPlaceholders);

AppHook<void(Scene)> ColoringMenuSeams::startAutoFill("startAutoFill",
                                                      [](Scene scene) { scene.startAutoFill(); });
// One hook serves both values of `wait`, so a double has to look at the flag to tell the calls
// apart.
AppHook<void(Scene, bool)> ColoringMenuSeams::pauseReplayingWaitResource(
    "pauseReplayingWaitResource",
    [](Scene scene, bool wait) { scene.pauseReplayingWaitResource(wait); });

// Covers all hooks of the struct. A new hook needs its own line here, or its double would carry
// over into the next test.
void ColoringMenuSeams::resetForTests() {
    beginPublish.install(nullptr);
    doBeginPublish.install(nullptr);
    share.install(nullptr);
    cameraAndSaveToAlbum.install(nullptr);
    paintingToColoringPage.install(nullptr);
    getGalleryUrl.install(nullptr);
    getColoringHelpUrl.install(nullptr);
    parseGalleryOrLibraryWebViwCallback.install(nullptr);
    canDeleteCanvasLayer.install(nullptr);
    deleteCanvasLayerSelected.install(nullptr);
    clearCanvasLayer.install(nullptr);
    mergeCanvasLayer.install(nullptr);
    showHideCanvasLayer.install(nullptr);
    fillDialogText.install(nullptr);
    startAutoFill.install(nullptr);
    pauseReplayingWaitResource.install(nullptr);
}
