#pragma once
// The operations of other concerns that the layer dialog's buttons and its double tap call: the
// layer "more" menu and the layer selection and transform. Each is a hook with a safe interim
// that its concern replaces once built; every call is noted in AppCallLog, so tests observe
// which operation a button reached.

#include "app/shell/app_hooks.h"

class ColoringScene;

struct ColoringLayerDialogSeams {
    using Scene = ColoringScene&;

    // The layer "more" menu of the current layer. Interim: any layer but the decorations may
    // open it, and opening only logs.
    static AppHook<bool(Scene, int index)> canShowFilterMainMenu;
    static AppHook<void(Scene)> showFilterMainMenu;

    // The area selection and the transform of a layer. Interim: logged, no edit starts.
    static AppHook<void(Scene, int index)> beginEditCanvasLayerSelectArea;
    static AppHook<void(Scene, bool keep)> endEditCanvasLayerSelectArea;
    static AppHook<void(Scene, bool cut)> beginEditCanvasLayerTransform;

    // Every seam back to its interim.
    static void resetForTests();
};
