#pragma once
// What canvas set-up's pan handler calls when a one-finger pan of the canvas ends: a hook with a
// safe interim; every call is noted in AppCallLog, and tests install doubles where they need
// to see it.

#include "app/shell/app_hooks.h"

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

class TZMoveEvent;

struct ColoringCanvasSeams {
    using Scene = ColoringScene&;

    // The end of a one-finger pan of the canvas container. Interim: the container moves as
    // the toolkit makes it, and nothing else happens.
    static AppHook<void(Scene, eng::Node* node, TZMoveEvent* event)> onColoringLayerMoveEnded;

    // Every seam back to its interim.
    static void resetForTests();
};
