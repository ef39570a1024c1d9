#pragma once
// The operations of later concerns that start-up, the frame update, pause, clearAll and exit
// call at their place in the scene's order (saving, the replay player, the tools and
// layers, the panels, layer editing, backgrounds). Each is a hook with a safe
// interim that the concern replaces once it is built; every call is noted in AppCallLog, so the
// order of the calls can be checked, and tests install doubles where they need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/color.h"

#include <functional>
#include <string>

class ColoringScene;

namespace eng {
class Image;
class Node;
} // namespace eng

struct ColoringSeams {
    using Scene = ColoringScene&;

    // The replay toolbar, its hand and the screen recording. Interim: nothing is shown.
    // initReplayingToolbar builds the toolbar hidden at the end of the player's set-up.
    static AppHook<void(Scene)> initReplayingToolbar;
    static AppHook<void(Scene, bool show)> showReplayingHand;
    static AppHook<void(Scene, bool show, bool animate)> showReplayingToolbar;
    static AppHook<void(Scene, bool save)> stopScreenRecord;
    // The last record was played. Interim: the hand removed and the toolbar shown, so the user
    // can leave.
    static AppHook<void(Scene)> onDoReplayingCompleted;
    // A filter record waits for its resources (wait true) or may play again (false). Interim:
    // the player stops and runs again.
    static AppHook<void(Scene, bool wait)> pauseReplayingWaitResource;

    // Tools and layers. Interim: the tool mode is set (1 pen, 2 fill with its type) and the pen
    // mode makes the chosen pen on the stroke canvas (a pen id without a preset keeps the pen) and
    // makes it penId; the layer operations log.
    static AppHook<void(Scene, int penId)> enterPenMode;
    static AppHook<void(Scene, int fillType, float textureHue, bool switchTool)> enterFillMode;
    static AppHook<void(Scene, int index)> deleteCanvasLayer;
    // One place down (up false) or up.
    static AppHook<void(Scene, int index, bool up)> moveCanvasLayer;
    // Visible, opacity 255, unlocked, opacity unlocked, no clipping mask, blend Normal.
    static AppHook<void(Scene, int index)> resetCanvasLayerProperties;
    static AppHook<void(Scene)> showSelectedCanvasLayerNameInfo;
    // The layer's opacity (0..255). Interim: the record's and its canvas sprite's opacity,
    // the compositor's caches dirty.
    static AppHook<void(Scene, int index, int opacity)> setCanvasLayerOpacity;

    // The bottom toolbar and the main menu. Interim: the entrance calls
    // onSceneUiInitCompleted at once; the toolbar's saved y is 0; clicks log, except the back
    // item, which leaves through gotoBackScene.
    static AppHook<void(Scene)> initBottomTools;
    static AppHook<void(Scene)> runToolbarEnterAni;
    static AppHook<void(Scene, bool show, bool animate)> showOrHideBottomToolbar;
    static AppHook<void(Scene, const std::string& tool)> onBottomToolsClick;
    static AppHook<float(Scene)> bottomToolbarSavedY;
    static AppHook<void(Scene, eng::Node* item)> onMenuButtonClick;
    static AppHook<void(Scene, int tag, const std::string& reply)> onActionCallback;

    // Pen history and the recent colours a full save stores. Interim: nothing.
    static AppHook<void(Scene)> savePenHistory;
    static AppHook<void(Scene)> saveHistoryColorsToFile;

    // The whole picture rendered for export, handed to the callback, which owns one reference
    // and releases the last screenshot. Interim: getColoringImageSmall at the canvas size over
    // white (transparent: untouched pixels clear), without the camera flash or its animation.
    static AppHook<void(Scene, std::function<void(eng::Image*)> callback, bool effect,
                        bool transparent, bool animated)>
        getImageForCamera;

    // The solid palettes auto fill draws its colours from: the number of colours of a palette
    // and one of them (an index outside: one at random). Interim: the picker's palette file
    // read by MyColorPadPalettes.
    static AppHook<int(Scene, int palette)> getColorPlistPaletteColorCount;
    static AppHook<eng::Color3B(Scene, int palette, int color)> getColorPlistColor;

    // The curve and rectangle toolbars. Interim: nothing.
    static AppHook<void(Scene)> hideCurveAndRectangleToolbars;
    // Leaving the curve and polygon modes, and the hollow pen's preserve edge switched off.
    // Interim: nothing; the modes stay as they are. `tip` shows the mode's tip when it is left.
    static AppHook<void(Scene, bool tip)> exitCanvasBezierMode;
    static AppHook<void(Scene, bool tip)> exitCanvasPolygonMode;
    static AppHook<void(Scene)> setPenHollowPreserveEdgeOff;

    // Layer transform editing. Interim: no edit is ever in progress.
    static AppHook<bool(Scene)> isLayerEditing;
    static AppHook<void(Scene)> exitCanvasLayerEditing;

    // Backgrounds and the canvas-size dialog. Interim: the background keeps "nil.png" and no
    // dialog opens.
    static AppHook<void(Scene, int number)> changeColoringBackground;
    // The background picture from a file or gradient name, none for an empty one. Interim: the
    // background sprite takes the name and the paper tile and picture their visibilities
    // (picture shown, tile hidden; none: "nil.png", picture hidden, tile shown) without loading
    // the picture, so the next save writes them back unchanged.
    static AppHook<void(Scene, const std::string& file, bool flag, bool editable)>
        changeColoringBackgroundFile;
    static AppHook<void(Scene, bool resize)> showResizePadDialog;

    // Every seam back to its interim.
    static void resetForTests();
};
