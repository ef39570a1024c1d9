#pragma once
// The operations of later concerns that canvas set-up calls at its place in the order: the
// zoom and pan parts of the canvas gestures, the reference photo and the recent colours. Each
// is a hook with a safe interim that its concern replaces once built; every call is noted in
// AppCallLog, and tests install doubles where they need an answer.

#include "app/shell/app_hooks.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/gl/gl.h"

#include <string>

class ColoringScene;

namespace eng {
class Node;
} // namespace eng

class TZMoveEvent;
class TZSprite;

struct ColoringCanvasSeams {
    using Scene = ColoringScene&;

    // The end of a one-finger pan of the canvas container. Interim: the container moves as
    // the toolkit makes it, and nothing else happens.
    static AppHook<void(Scene, eng::Node* node, TZMoveEvent* event)> onColoringLayerMoveEnded;
    // The eyedropper's or the big colour pad's colour becomes the selected colour. Interim: a
    // borrowing panel's colour-changed callback first (false: the colour is its own), then
    // selectedColor and the stroke pen's colour.
    static AppHook<void(Scene, const eng::Color3B& colour, bool record)> changeSelectedColor;

    // Reference photos. Interim: none is known.
    static AppHook<std::string(Scene)> getDefRefPhotoFileName;
    static AppHook<void(Scene, const std::string& file, bool record, bool show)> onRefPhotoCallback;
    // Recent colours. Interim: none.
    static AppHook<void(Scene)> initHistoryColorsFromFile;

    // Every seam back to its interim.
    static void resetForTests();
};
