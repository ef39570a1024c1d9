#pragma once
// The operations of other concerns that the main menu and the action dispatcher call:
// publishing, sharing and the album, the gallery pages, the layer operations, the placeholder
// filling of dialog texts, auto fill and the replay player's wait. Each is a hook whose default
// is the operation itself; every call is noted in AppCallLog, so the dispatcher's table tests
// see which operation a tag reached, and tests install doubles where they need an answer or a
// count.

#include "app/shell/app_hooks.h"

#include <string>
#include <vector>

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

struct ColoringMenuSeams {
    using Scene = ColoringScene&;

    // Publishing, sharing and the album.
    static AppHook<void(Scene)> beginPublish;
    static AppHook<void(Scene, bool compress)> doBeginPublish;
    static AppHook<void(Scene)> share;
    // 1 JPG, 2 PNG, 3 PNG with transparency.
    static AppHook<void(Scene, int type)> cameraAndSaveToAlbum;
    // A saved own painting rendered and handed to the import wizard as a new colouring page.
    static AppHook<void(Scene)> paintingToColoringPage;

    // The gallery pages and the web-view commands.
    static AppHook<std::string(int lineNo)> getGalleryUrl;
    static AppHook<std::string()> getColoringHelpUrl;
    static AppHook<int(int tag, const std::string& reply)> parseGalleryOrLibraryWebViwCallback;

    // Layer operations.
    static AppHook<bool(Scene, int index)> canDeleteCanvasLayer;
    static AppHook<bool(Scene)> deleteCanvasLayerSelected;
    static AppHook<void(Scene, int index)> clearCanvasLayer;
    static AppHook<bool(Scene, int index, bool remove, bool hide)> mergeCanvasLayer;
    static AppHook<void(Scene, int index, bool show, bool record)> showHideCanvasLayer;

    // A dialog text with its placeholders "{0}", "{1}"... filled in one left-to-right pass; a
    // "|" inside a value becomes "¦", so a stored or typed value never adds a dialog field.
    static AppHook<std::string(const std::string& text, const std::vector<std::string>& values)>
        fillDialogText;

    // Auto fill and the replay's wait for a resource.
    static AppHook<void(Scene)> startAutoFill;
    static AppHook<void(Scene, bool wait)> pauseReplayingWaitResource;

    // Every seam back to its interim.
    static void resetForTests();
};
