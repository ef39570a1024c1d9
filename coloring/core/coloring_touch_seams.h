#pragma once
// The operations of later concerns that the canvas touches and the stroke life cycle call: the
// layer checks, the gradient palettes of random-colour fills, the curve toolbar and
// the press effects of toolbar items. Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, and tests install doubles where they
// need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"

class ColoringScene;

namespace eng {
class Node;
class Touch;
} // namespace eng

struct ColoringTouchSeams {
    using Scene = ColoringScene&;

    // Layers. Interim: every layer may be drawn on; no layer is the bucket's source.
    static AppHook<bool(Scene)> checkCurrentCanvasLayerIsLockedOrInvisible;
    static AppHook<int(Scene)> getBucketSourceCanvasLayerIndex;

    // The gradient palettes random-colour fills draw from: how many there are, and the start
    // and end colour of pair `pair` of palette `palette` (a pair outside the palette: a random
    // one). Interim: no palette, the colours stay.
    static AppHook<int(Scene)> getGradientColorPlistPaletteCount;
    static AppHook<void(Scene, int palette, int pair, eng::Color3B* start, eng::Color3B* end)>
        getGradientColorPlistColor;

    // The curve toolbar and the press and release effects of toolbar items. Interim: nothing.
    static AppHook<void(Scene)> refreshCanvasBezierToolbar;
    static AppHook<void(Scene, eng::Node* item)> onTouchBeginEffect;
    static AppHook<void(Scene, eng::Node* item)> onTouchEndEffect;

    // Every seam back to its interim.
    static void resetForTests();
};
