#pragma once
// The operations of other concerns that the bottom toolbar and its sub-toolbars call: the layer
// dialog, the colour pads and histories, the drawing modes and pen controls, the grey view and
// the layer flip. Each is a hook with a safe interim that its
// concern replaces once built; every call is noted in AppCallLog, so tests observe which
// operation an item reached.

#include "app/shell/app_hooks.h"
#include "engine/core/color.h"

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

// One recent fill of the fill strip: kind 0 none, 1 colour, 2 gradient, 3 star light,
// 4 texture.
struct ToolbarFillHistoryEntry {
    int kind = 0;
    eng::Color3B first;
    eng::Color3B second;
    int number = 0;
    int hue = 0;
};

// The drawing modes the pen strip switches on and off.
enum class PenDrawingModeItem {
    InsideLines,
    LineColour,
    StraightLine,
    Rectangle,
    Circle,
    Curve,
    Polygon
};

struct ColoringToolbarSeams {
    using Scene = ColoringScene&;

    // The layer dialog and the flip of every layer. Interim: logged.
    static AppHook<void(Scene)> showCanvasLayerDialog;
    static AppHook<void(Scene, bool record)> flipAllCanvasLayer;
    // The grey view of the picture (the default is the view itself).
    static AppHook<void(Scene)> showColoringLayerAsGray;

    // Colour pads and histories. Interim: no pad opens; every recent colour is white and every
    // recent fill empty; the marks stay.
    static AppHook<eng::Color3B(Scene, int index)> getHistoryColor;
    static AppHook<ToolbarFillHistoryEntry(Scene, int index)> getFillHistoryEntry;
    static AppHook<void(Scene)> showColorPadFillTexture;
    static AppHook<void(Scene)> refreshFillSelectedStatus;
    static AppHook<void(Scene)> refreshFillHistoryColor;
    static AppHook<void(Scene)> refreshTextureSelectedStatus;
    static AppHook<void(Scene)> refreshPenHistoryColor;
    static AppHook<void(Scene, bool show)> showPenHistoryToolbar;
    static AppHook<void(Scene)> hideFillOpacitySliderBar;

    // Drawing modes and pen controls. Interim: no mode changes, no strip or slider shows.
    static AppHook<void(Scene, PenDrawingModeItem mode)> togglePenDrawingMode;
    static AppHook<void(Scene)> exitCanvasAllSpecialMode;
    static AppHook<void(Scene)> restartCanvasBezierModeIfOn;
    static AppHook<void(Scene)> refreshPenCanvasSpecialModeStatus;
    static AppHook<void(Scene)> showShakeCorrectionToolbar;
    static AppHook<void(Scene, bool show, int penId)> showPenSpecialToolbar;
    static AppHook<void(Scene)> hidePenSizeAndOpacitySliderBar;

    // Every seam back to its interim.
    static void resetForTests();
};
