#pragma once
// The operations of later concerns that start-up, the frame update, pause, clearAll, choosing a
// layer and exit call at their place in the scene's order (the layer dialog, layer editing,
// backgrounds). Each is a hook with a safe interim that the concern replaces once it is built;
// every call is noted in AppCallLog, so the order of the calls can be checked, and tests
// install doubles where they need an answer.

#include "app/shell/app_hooks.h"

#include <string>

class ColoringScene;

struct ColoringSeams {
    using Scene = ColoringScene&;

    // The layer dialog drops the row of a deleted layer, lays out the rest and selects the
    // current layer's row. Interim: nothing (no dialog).
    static AppHook<void(Scene, int deletedIndex)> removeCanvasLayerDialogRow;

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
