#pragma once
// The operations of later concerns that the colour pads call: the recent colours that a
// closed gradient or star-light pad feeds. Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, and tests install doubles where they
// need an answer.

#include "app/shell/app_hooks.h"

class ColoringScene;

struct ColoringPadSeams {
    using Scene = ColoringScene&;

    // The selected colour enters the recent colours. Interim: no list is kept.
    static AppHook<void(Scene)> addPenHistoryColor;

    // Every seam back to its interim.
    static void resetForTests();
};
