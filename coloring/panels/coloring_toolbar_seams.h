#pragma once
// The operations of other concerns that the bottom toolbar and its sub-toolbars call: the layer
// dialog, the colour pads and the fill history's look, the grey view and the layer flip. Each is a
// hook with a safe interim that its concern replaces once built; every call is noted in AppCallLog,
// so tests observe which operation an item reached.

#include "app/shell/app_hooks.h"
#include "engine/core/color.h"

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

    // Colour pads and the fill history's look. Interim: no pad opens; the marks and swatches
    // stay.
    static AppHook<void(Scene)> showColorPadFillTexture;
    static AppHook<void(Scene)> refreshFillSelectedStatus;
    static AppHook<void(Scene)> refreshFillHistoryColor;
    static AppHook<void(Scene)> refreshTextureSelectedStatus;
    static AppHook<void(Scene)> hideFillOpacitySliderBar;

    // A background edit finished before the bar comes back. Interim: none is open.
    static AppHook<void(Scene)> finishBackgroundEditing;

    // Every seam back to its interim.
    static void resetForTests();
};
