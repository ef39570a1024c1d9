#pragma once
// The operations of later concerns that the tool and pen switches call: the pen's settings,
// sliders, preview and side toolbars and the drawing modes. Each is a hook with a safe interim
// that its concern replaces once built; every call is noted in AppCallLog, and tests install
// doubles where they need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/geometry.h"

class ColoringScene;

struct ColoringToolSeams {
    using Scene = ColoringScene&;

    // The current pen's stored size, opacity and pencil settings (by getCurrentPenSavingKey),
    // its two sliders, its preview and the side toolbars of pens 19 and 20. Interim: nothing;
    // the pen keeps the settings of its preset.
    static AppHook<void(Scene)> setPenNewPenSizeAndOpacityFromFile;
    static AppHook<void(Scene, bool showOpacity, bool showSize)> showPenSizeAndOpacitySliderBar;
    static AppHook<void(Scene)> showPenPreviewView;
    static AppHook<void(Scene, bool show, int penId)> showPenSpecialToolbar;
    // The pen settings pop-up of the recent-pens strip, at a world position. Interim: logged;
    // nothing opens.
    static AppHook<void(Scene, const eng::Point& position)> showSimulatePencilToolbar;

    // Drawing modes. Leaving every shape mode and restarting an open curve or polygon.
    // Interim: nothing; the modes stay as they are.
    static AppHook<void(Scene)> exitCanvasAllSpecialMode;
    static AppHook<void(Scene)> restartCanvasBezierModeIfOn;
    // Rectangles and ellipses drawn solid or as outlines (records 82). Interim: the stroke
    // canvas's flag alone.
    static AppHook<void(Scene, bool solid)> setCanvasDrawingRectCircleSolid;
    // The shape toolbar's solid button shows the canvas's flag. Interim: nothing.
    static AppHook<void(Scene)> refreshRectCircleToolbar;
    // Colouring the lines left; with backToDefaultLayer drawing returns to the default paint
    // layer. Interim: the mode flag off and, with backToDefaultLayer, selectDefaultPaintLayer.
    static AppHook<void(Scene, bool backToDefaultLayer)> exitLineColorDrawingMode;

    // Every seam back to its interim.
    static void resetForTests();
};
