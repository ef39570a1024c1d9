#pragma once
// The operations of other concerns that the bottom toolbar and its sub-toolbars call: the grey
// view and finishing a background edit. Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, so tests
// observe which operation an item reached.

#include "app/shell/app_hooks.h"

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

struct ColoringToolbarSeams {
    using Scene = ColoringScene&;

    // The grey view of the picture (the default is the view itself).
    static AppHook<void(Scene)> showColoringLayerAsGray;

    // A background edit finished before the bar comes back. Interim: none is open.
    static AppHook<void(Scene)> finishBackgroundEditing;

    // Every seam back to its interim.
    static void resetForTests();
};
