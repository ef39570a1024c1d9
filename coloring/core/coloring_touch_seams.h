#pragma once
// The operations of later concerns that the canvas touches and the stroke life cycle call: the
// stickers and the curve toolbar. Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, and tests install doubles where they
// need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/geometry.h"

class ColoringScene;

namespace eng {
class Sprite;
class Touch;
} // namespace eng

struct ColoringTouchSeams {
    using Scene = ColoringScene&;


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
