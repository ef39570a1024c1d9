#pragma once
// The operations of later concerns that the replay player's rows call: the pen's size and
// opacity, the drawing modes, the area selection and transform of a layer. The player checks a
// record's values before it calls one. Each is a hook with a safe interim that its concern replaces
// once built; every call is noted in AppCallLog, and tests install doubles where they need an
// answer.

#include "app/shell/app_hooks.h"

#include <vector>

class ColoringScene;

struct ColoringReplaySeams {
    using Scene = ColoringScene&;

    // The pen's size and opacity. Interim: the pen scaled to the size (against its saved size)
    // and the stroke canvas's sprite given the opacity; nothing stored.
    static AppHook<void(Scene, float size, int opacity, bool save, bool refreshPreview)>
        setPenNewPenSizeAndOpacity;
    // Colour inside the lines, colouring the lines, the curve's touch offset, and the drawing
    // mode records (32-35, 38, 39, 46-51, 82). Interims: logged and skipped.
    static AppHook<void(Scene, bool on)> setCloseDrawingMode;
    static AppHook<void(Scene, bool on)> setLineColorDrawingMode;
    static AppHook<void(Scene, bool on, bool small)> setCanvasDrawingTouchDrawBezierOffset;
    static AppHook<void(Scene, const unsigned char* record)> playDrawingModeRecord;

    // The area selection and transform (41-45, 67), a transform result with the 79 or 80
    // records that follow it, checked. Interim: logged and skipped.
    static AppHook<void(Scene, const unsigned char* record,
                        const std::vector<const unsigned char*>& followers)>
        playLayerEditRecord;

    // Every seam back to its interim.
    static void resetForTests();
};
