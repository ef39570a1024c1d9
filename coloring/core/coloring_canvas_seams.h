#pragma once
// The operations of later concerns that canvas set-up calls at its place in the order: the
// stroke and canvas-gesture handlers, the read-back buffers, the reference photo, the recent
// colours and the replay overlay's gestures. Each is a hook with a safe interim that its concern
// replaces once built; every call is noted in AppCallLog, and tests install doubles where they need
// an answer.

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

    // The stroke canvas's handlers. Interim: no stroke starts (the draw-able answer is false).
    static AppHook<bool(Scene, eng::Touch* touch)> onCanvasDrawingTouchDrawAble;
    static AppHook<void(Scene, eng::Touch* touch, int ms)> onCanvasDrawingTouchDrawing;
    static AppHook<void(Scene, eng::Touch* touch, int ms)> onCanvasDrawingTouchDrawEnd;

    // The canvas container's gesture handlers. Interim: the container moves and zooms as the
    // toolkit makes it, and nothing else happens.
    static AppHook<void(Scene, eng::Touch* touch)> onColoringLayerTouchAble;
    static AppHook<bool(Scene, TZMoveEvent* event)> onColoringLayerWillMoveTo;
    static AppHook<void(Scene, eng::Node* node, TZMoveEvent* event)> onColoringLayerMoveEnded;
    static AppHook<void(Scene, TZMoveEvent* event)> onColoringLayerTouchEnded;
    static AppHook<void(Scene, const eng::Point& first, const eng::Point& second)>
        onColoringLayerZoomRotationBegin;
    static AppHook<void(Scene, const eng::Point& first, const eng::Point& second)>
        onColoringLayerZoomRotation;
    static AppHook<void(Scene, const eng::Point& first, const eng::Point& second)>
        onColoringLayerZoomRotationEnded;

    // Frame and pixel buffers. Interim: none is made and the switches stay as init set them.
    static AppHook<void(Scene)> initFBO;
    static AppHook<void(Scene)> initPBO;
    static AppHook<void(Scene)> checkPBOFaster;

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
