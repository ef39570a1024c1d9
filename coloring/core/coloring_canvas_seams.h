#pragma once
// The operations of later concerns that canvas set-up calls at its place in the order: the
// zoom and pan parts of the canvas gestures, the reference photo, the recent colours and the
// replay overlay's gestures. Each is a hook with a safe interim that its concern replaces once
// built; every call is noted in AppCallLog, and tests install doubles where they need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/geometry.h"

#include <string>

class ColoringScene;

namespace eng {
class Node;
class Touch;
} // namespace eng

class TZMoveEvent;

struct ColoringCanvasSeams {
    using Scene = ColoringScene&;

    // The zoom and pan parts of the canvas container's gestures, after the stroke's pause at
    // a zoom's begin and before its resume at the end. Interim: the container moves and
    // zooms as the toolkit makes it, and nothing else happens.
    static AppHook<void(Scene, eng::Node* node, TZMoveEvent* event)> onColoringLayerMoveEnded;
    static AppHook<void(Scene, const eng::Point& first, const eng::Point& second)>
        onColoringLayerZoomRotationBegin;
    static AppHook<void(Scene, const eng::Point& first, const eng::Point& second)>
        onColoringLayerZoomRotation;
    static AppHook<void(Scene, const eng::Point& first, const eng::Point& second)>
        onColoringLayerZoomRotationEnded;

    // Reference photos. Interim: none is known.
    static AppHook<std::string(Scene)> getDefRefPhotoFileName;
    static AppHook<void(Scene, const std::string& file, bool record, bool show)> onRefPhotoCallback;
    // Recent colours. Interim: none.
    static AppHook<void(Scene)> initHistoryColorsFromFile;

    // The replay overlay. Interim: a click does nothing, no zoom tip and no zoom-ended step.
    static AppHook<void(Scene, eng::Touch* touch)> onReplayingLayerClick;
    static AppHook<void(Scene)> showTipZoomPercent;
    static AppHook<void(Scene)> onColoringLayerZoomEnded;

    // Every seam back to its interim.
    static void resetForTests();
};
