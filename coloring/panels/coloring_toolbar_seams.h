#pragma once
// The operations of other concerns that the bottom toolbar and its sub-toolbars call: the layer
// dialog, the pen controls, the grey view and the layer flip. Each is a hook with a safe
// interim that its concern replaces once built; every call is noted in AppCallLog, so tests
// observe which operation an item reached.

#include "app/shell/app_hooks.h"

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

struct ColoringToolbarSeams {
    using Scene = ColoringScene&;

    // The layer dialog and the flip of every layer. Interim: logged.
    static AppHook<void(Scene)> showCanvasLayerDialog;
    static AppHook<void(Scene, bool record)> flipAllCanvasLayer;
    // The grey view of the picture (the default is the view itself).
    static AppHook<void(Scene)> showColoringLayerAsGray;

    // Pen controls. Interim: no strip or slider shows.
    static AppHook<void(Scene)> showShakeCorrectionToolbar;
    static AppHook<void(Scene, bool show, int penId)> showPenSpecialToolbar;
    static AppHook<void(Scene)> hidePenSizeAndOpacitySliderBar;

    // A background edit finished before the bar comes back. Interim: none is open.
    static AppHook<void(Scene)> finishBackgroundEditing;

    // Every seam back to its interim.
    static void resetForTests();
};
