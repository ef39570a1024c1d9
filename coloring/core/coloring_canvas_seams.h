#pragma once
// The operations of later concerns that canvas set-up calls at its place in the order: the
// zoom and pan parts of the canvas gestures and the reference photo. Each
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
    // What a zoom asks of the layer editor: its handles back to their size on screen while a
    // transform is edited, and its textures' filters. Interim: logged; nothing.
    static AppHook<void(Scene)> setBtnsScaleAsNormal;
    static AppHook<void(Scene, GLenum minFilter, GLenum magFilter)>
        setCanvasLayerEditingTextureFilter;

    // Reference photos. Interim: none is known.
    static AppHook<std::string(Scene)> getDefRefPhotoFileName;
    static AppHook<void(Scene, const std::string& file, bool record, bool show)> onRefPhotoCallback;

    // Every seam back to its interim.
    static void resetForTests();
};
