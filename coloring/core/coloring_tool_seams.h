#pragma once
// The operations of later concerns that the tool and pen switches call: the pen's settings,
// sliders, preview and side toolbars. Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, and tests install doubles where they
// need an answer.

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


    // Every seam back to its interim.
    static void resetForTests();
};
