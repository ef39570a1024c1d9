#pragma once
// The operations of later concerns that start-up, the frame update, pause, clearAll, choosing a
// layer and exit call at their place in the scene's order (the canvas-size dialog). Each is a
// hook with a safe interim that the concern replaces once it is built; every call is noted in
// AppCallLog, so the order of the calls can be checked, and tests install doubles where they
// need an answer.

#include "app/shell/app_hooks.h"

#include <string>

class ColoringScene;

struct ColoringSeams {
    using Scene = ColoringScene&;

    // The canvas-size dialog. Interim: no dialog opens.
    static AppHook<void(Scene, bool resize)> showResizePadDialog;

    // Every seam back to its interim.
    static void resetForTests();
};
