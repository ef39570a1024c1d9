#pragma once
// CommonToolkit: the services of Common that build toolkit nodes, the bottom-bar backgrounds of
// the home scenes and of the colouring scene. They live here, above the application shell,
// because the shell cannot link the toolkit. Main thread only.

#include <cstdint>

class TZLayer;
class TZSprite;

class CommonToolkit {
public:
    CommonToolkit() = delete;

    static constexpr const char* kHomeBottomBarFile = "imgs/home/bottom_bg.png";
    static constexpr const char* kColoringBottomBarFrame = "tools-bottom.png";
    static constexpr int kBottomBarPriority = -127;
    static constexpr float kColoringBarWidth = 768;
    static constexpr float kColoringBarHeight = 114;
    static constexpr int kColoringBarTiles = 6;
    static constexpr float kColoringBarTileWidth = 128;

    // The home bar, anchor (0.5, 0) at the bottom centre of the window. It takes every touch
    // on it (click-able, swallowing, priority -127, no pressed look), so nothing behind it
    // reacts. Null, with a log line, when its image cannot be loaded.
    static TZSprite* createBottomToolbarBgSprite();
    // The colouring bar: 768 x 114, anchor (0.5, 0) applied to its position, six tiles of the
    // sprite frame "tools-bottom.png" at the opacity side by side behind its children (z -1).
    // It is touched within its own content size, whatever its children cover. Without the frame
    // the bar is made without tiles, with a log line.
    static TZLayer* createColoringBottomToolbarBgLayer(uint8_t opacity);
};
