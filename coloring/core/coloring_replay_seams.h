#pragma once
// The operations of later concerns that the replay player's rows call: the area selection and
// transform of a layer, and the backgrounds. The player checks a record's values
// before it calls one. Each is a hook with a safe interim that its concern replaces once
// built; every call is noted in AppCallLog, and tests install doubles where they need an
// answer.

#include "app/shell/app_hooks.h"

#include <vector>

class ColoringScene;

struct ColoringReplaySeams {
    using Scene = ColoringScene&;

    // The area selection and transform (41-45, 67), a transform result with the 79 or 80
    // records that follow it, checked. Interim: logged and skipped.
    static AppHook<void(Scene, const unsigned char* record,
                        const std::vector<const unsigned char*>& followers)>
        playLayerEditRecord;

    // The background records (17-22). Interim: logged and skipped.
    static AppHook<void(Scene, const unsigned char* record)> playBackgroundRecord;

    // Every seam back to its interim.
    static void resetForTests();
};
