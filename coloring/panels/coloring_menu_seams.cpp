/*
 * Binds the colouring menu's operations to functions that can be exchanged at run time. Some
 * interims forward to the scene or to Common, a few read or change the scene's layer state
 * directly, and the rest log that they are not built, returning false where a result is due. The
 * one interim with logic of its own fills numbered placeholders in dialog texts. resetForTests
 * lists the hooks by hand, so it has to grow with them.
 */
#include "coloring/panels/coloring_menu_seams.h"

#include "coloring/coloring_scene.h"

#include "app/services/common.h"

#include "engine/core/log.h"

#include <cctype>

namespace {

void notBuilt(const char* what) {
    eng::log("%s: not built yet", what);
}

// The interim of the placeholder filling.
std::string fillPlaceholders(const std::string& text, const std::vector<std::string>& values) {
    // Copies the text from left to right and swaps {n} for values[n], counting from 0: "Merge
    // {1}?" with the values "A" and "B" gives "Merge B?". An inserted value is not scanned again,
    // so braces inside a value stay as they are.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '{') {
            size_t end = i + 1;
            size_t number = 0;
            // The test of number against the count comes before each further digit, which keeps
            // the number from overflowing on a long run of digits. With three values, "{123}"
            // stops at 12, finds '3' where '}' is needed and is copied as plain text. With no
            // values the loop does not start, so the braces stay. The cast is needed because
            // isdigit is undefined for the negative chars that UTF-8 bytes can give.
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) &&
                   number < values.size()) {
                number = number * 10 + static_cast<size_t>(text[end] - '0');
                ++end;
            }
            // At least one digit, a closing brace and a number inside the list are needed
            // together; "{}", "{a}" and an unclosed "{0" fall through and are copied character by
            // character.
            if (end > i + 1 && end < text.size() && text[end] == '}' && number < values.size()) {
                for (char c : values[number]) {
                    if (c == '|') {
                        // Only bars that come from a value are exchanged; a '|' in the text itself
                        // is copied below unchanged. The replacement takes more than one byte in
                        // UTF-8, so it is appended as a string and not as a char.
                        out += "¦";
                    } else {
                        out += c;
                    }
                }
                i = end + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

} // namespace

using Scene = ColoringScene&;

// The hooks are static objects of this source file, and C++ leaves their construction order
// against the statics of other files open, so code that runs before main must not count on them.
AppHook<void(Scene)> ColoringMenuSeams::beginPublish("beginPublish",
                                                     [](Scene scene) { scene.beginPublish(); });
AppHook<void(Scene, bool)> ColoringMenuSeams::doBeginPublish("doBeginPublish",
                                                             [](Scene scene, bool compress) {
                                                                 scene.doBeginPublish(compress);
                                                             });
AppHook<void(Scene)> ColoringMenuSeams::share("share", [](Scene scene) { scene.share(); });
AppHook<void(Scene, int)> ColoringMenuSeams::cameraAndSaveToAlbum(
    "cameraAndSaveToAlbum", [](Scene scene, int type) { scene.cameraAndSaveToAlbum(type); });
AppHook<void(Scene)> ColoringMenuSeams::paintingToColoringPage("paintingToColoringPage",
                                                               [](Scene scene) {
                                                                   scene.paintingToColoringPage();
                                                               });

AppHook<std::string(int)> ColoringMenuSeams::getGalleryUrl("getGalleryUrl", Common::getGalleryUrl);
AppHook<std::string()> ColoringMenuSeams::getColoringHelpUrl("getColoringHelpUrl",
                                                             Common::getColoringHelpUrl);
// The lambda bridges the argument types: the hook takes a std::string while the Common function
// gets a C string. That pointer belongs to the reply and is good only while the reply lives.
AppHook<int(int, const std::string&)> ColoringMenuSeams::parseGalleryOrLibraryWebViwCallback(
    "parseGalleryOrLibraryWebViwCallback", [](int tag, const std::string& reply) {
        return Common::parseGalleryOrLibraryWebViwCallback(tag, reply.c_str());
    });

AppHook<bool(Scene, int)>
    ColoringMenuSeams::canDeleteCanvasLayer("canDeleteCanvasLayer", [](Scene scene, int index) {
        // Stricter than the menu check of the layer dialog, which refuses just the decorations:
        // here a layer must be of the custom type. An index out of range answers false before the
        // list is read.
        return index >= 0 && index < static_cast<int>(scene.layers.size()) &&
               scene.layers[static_cast<size_t>(index)].type == CanvasLayerTypeCustom;
    });
AppHook<bool(Scene)>
    ColoringMenuSeams::deleteCanvasLayerSelected("deleteCanvasLayerSelected", [](Scene) {
        notBuilt("deleteCanvasLayerSelected");
        // No layer was removed, so the answer is false; mergeCanvasLayer answers in the same way.
        return false;
    });
AppHook<void(Scene, int)> ColoringMenuSeams::clearCanvasLayer("clearCanvasLayer", [](Scene, int) {
    notBuilt("clearCanvasLayer");
});
AppHook<bool(Scene, int, bool, bool)>
    ColoringMenuSeams::mergeCanvasLayer("mergeCanvasLayer", [](Scene, int, bool, bool) {
        notBuilt("mergeCanvasLayer");
        return false;
    });
AppHook<void(Scene, int, bool, bool)> ColoringMenuSeams::showHideCanvasLayer(
    "showHideCanvasLayer", [](Scene, int, bool, bool) { notBuilt("showHideCanvasLayer"); });
AppHook<void(Scene, int)> ColoringMenuSeams::refreshCanvasLayerItemEyeStatus(
    "refreshCanvasLayerItemEyeStatus",
    [](Scene, int) { notBuilt("refreshCanvasLayerItemEyeStatus"); });
AppHook<void(Scene, int)>
    ColoringMenuSeams::selectCanvasLayerItem("selectCanvasLayerItem", [](Scene scene, int index) {
        // An index outside the list leaves the current layer as it was. A valid one changes
        // currentLayerIndex and nothing else, so the interim itself refreshes no view.
        if (index >= 0 && index < static_cast<int>(scene.layers.size())) {
            scene.currentLayerIndex = index;
        }
    });

// Needs neither a scene nor any other state, so the same text and values give the same result.
AppHook<std::string(const std::string&, const std::vector<std::string>&)>
    ColoringMenuSeams::fillDialogText("fillDialogText", fillPlaceholders);

AppHook<void(Scene)> ColoringMenuSeams::startAutoFill("startAutoFill",
                                                      [](Scene scene) { scene.startAutoFill(); });
AppHook<void(Scene, bool)> ColoringMenuSeams::copyCurrentBgToNewLayer(
    "copyCurrentBgToNewLayer", [](Scene, bool) { notBuilt("copyCurrentBgToNewLayer"); });
AppHook<void(Scene, int, int)> ColoringMenuSeams::setResizeDialogCanvasSize(
    "setResizeDialogCanvasSize", [](Scene, int, int) { notBuilt("setResizeDialogCanvasSize"); });
AppHook<void(Scene, int, int)> ColoringMenuSeams::doResizePadSize("doResizePadSize",
                                                                  [](Scene, int, int) {
                                                                      notBuilt("doResizePadSize");
                                                                  });
AppHook<void(Scene, bool)> ColoringMenuSeams::showRefPhotoDialog("showRefPhotoDialog",
                                                                 [](Scene, bool) {
                                                                     notBuilt("showRefPhotoDialog");
                                                                 });
AppHook<void(Scene)> ColoringMenuSeams::enterText("enterText",
                                                  [](Scene) { notBuilt("enterText"); });
AppHook<void(Scene, int, int)>
    ColoringMenuSeams::enterGridWarpMode("enterGridWarpMode",
                                         [](Scene, int, int) { notBuilt("enterGridWarpMode"); });
// The interim ignores both nodes, so their look does not change.
AppHook<void(Scene, eng::Node*, eng::Node*)>
    ColoringMenuSeams::setEditCanvasLayerTransformBtnSelected(
        "setEditCanvasLayerTransformBtnSelected",
        [](Scene, eng::Node*, eng::Node*) { notBuilt("setEditCanvasLayerTransformBtnSelected"); });
AppHook<void(Scene, bool)> ColoringMenuSeams::pauseReplayingWaitResource(
    "pauseReplayingWaitResource",
    [](Scene scene, bool wait) { scene.pauseReplayingWaitResource(wait); });

void ColoringMenuSeams::resetForTests() {
    // The list covers the hooks defined above one by one; one left out would carry a test's double
    // into later tests.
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
    refreshCanvasLayerItemEyeStatus.install(nullptr);
    selectCanvasLayerItem.install(nullptr);
    fillDialogText.install(nullptr);
    startAutoFill.install(nullptr);
    copyCurrentBgToNewLayer.install(nullptr);
    setResizeDialogCanvasSize.install(nullptr);
    doResizePadSize.install(nullptr);
    showRefPhotoDialog.install(nullptr);
    enterText.install(nullptr);
    enterGridWarpMode.install(nullptr);
    setEditCanvasLayerTransformBtnSelected.install(nullptr);
    pauseReplayingWaitResource.install(nullptr);
}
