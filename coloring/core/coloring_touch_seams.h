#pragma once
// The operation of a later concern that the stroke life cycle calls: the curve toolbar's
// refresh. A hook with a safe interim that its concern replaces once built; every call is noted
// in AppCallLog, and tests install doubles where they need an answer.

#include "app/shell/app_hooks.h"

class ColoringScene;

struct ColoringTouchSeams {
    using Scene = ColoringScene&;

    // The curve toolbar. Interim: nothing.
    static AppHook<void(Scene)> refreshCanvasBezierToolbar;

    // Every seam back to its interim.
    static void resetForTests();
};
