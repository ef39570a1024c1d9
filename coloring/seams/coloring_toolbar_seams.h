#pragma once
// The grey view the pen strip opens, a hook whose default is the view itself: every call is
// noted in AppCallLog, so tests observe which operation an item reached.

#include "app/shell/app_hooks.h"

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

struct ColoringToolbarSeams {
    using Scene = ColoringScene&;

    // The grey view of the picture (the default is the view itself).
    static AppHook<void(Scene)> showColoringLayerAsGray;

    // Every seam back to its interim.
    static void resetForTests();
};
