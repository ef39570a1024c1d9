#pragma once
// The operations of later concerns that the tool and pen switches call: the fill's images,
// marks, record of the current fill and slider. Each is a hook with a safe interim that its
// concern replaces once built; every call is noted in AppCallLog, and tests install doubles
// where they need an answer.

#include "app/shell/app_hooks.h"
#include "coloring/core/fill_history_item.h"

class ColoringScene;

struct ColoringToolSeams {
    using Scene = ColoringScene&;

    // The fill's images, marks, history and opacity slider. Interim: no image is made (a star-
    // light or pattern fill then fills nothing), nothing is shown.
    static AppHook<void(Scene)> createFillStarLightImage;
    static AppHook<void(Scene, int fillType, float hue)> createFillTextureImage;
    static AppHook<void(Scene)> refreshFillSelectedStatus;
    static AppHook<void(Scene)> refreshFillHistoryColor;
    // The entry describing the current fill, for the recent fills. Interim: by the fill type,
    // colour, gradient, star light or texture pattern with the current colours, number and hue.
    static AppHook<FillHistoryItem(Scene)> createCurrentFillHistoryItem;
    static AppHook<void(Scene)> showFillOpacitySliderBar;

    // Every seam back to its interim.
    static void resetForTests();
};
