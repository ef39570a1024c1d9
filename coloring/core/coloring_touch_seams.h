#pragma once
// The operations of later concerns that the canvas touches and the stroke life cycle call: the
// layer checks, the gradient palettes of random-colour fills, stickers and the curve toolbar.
// Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, and tests install doubles where they
// need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"

class ColoringScene;

namespace eng {
class Sprite;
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

    // Stickers. Interim: a sticker may be added, none lies outside; a sticker taken back
    // leaves its parent and the sticker list.
    static AppHook<bool(Scene)> checkCanAddTopper;
    static AppHook<bool(Scene, eng::Sprite* sticker)> removeTopperIfOutside;
    static AppHook<void(Scene, eng::Sprite* sticker)> removeTopper;

    // The curve toolbar. Interim: nothing.
    static AppHook<void(Scene)> refreshCanvasBezierToolbar;

    // Every seam back to its interim.
    static void resetForTests();
};
