#pragma once
// The operations of later concerns that the tool and pen switches call: the pen's settings,
// sliders, preview and side toolbars, the recent pens and the fill history,
// pads and textures. Each is a hook with a safe interim that its concern replaces once built;
// every call is noted in AppCallLog, and tests install doubles where they need an answer.

#include "app/shell/app_hooks.h"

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

    // The recent pens: the pen enters the list, and the strip is rebuilt when shown. Interim:
    // nothing.
    static AppHook<void(Scene, int penId)> addPenHistory;
    static AppHook<void(Scene)> refreshPenHistoryToolbar;

    // The fill's images, marks, history and opacity slider. Interim: no image is made (a star-
    // light or pattern fill then fills nothing), nothing is shown.
    static AppHook<void(Scene)> createFillStarLightImage;
    static AppHook<void(Scene, int fillType, float hue)> createFillTextureImage;
    static AppHook<void(Scene)> refreshFillSelectedStatus;
    static AppHook<void(Scene)> refreshFillHistoryColor;
    // The entry describing the current fill (createCurrentFillHistoryItem) into the history.
    static AppHook<void(Scene)> addHistoryFill;
    static AppHook<void(Scene)> showFillOpacitySliderBar;

    // Every seam back to its interim.
    static void resetForTests();
};
