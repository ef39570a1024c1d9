#pragma once
// MyPickColor: the eyedropper. A transparent overlay of the visible size at the visible origin
// that swallows every touch ahead of everything on screen (priority -1000). The first touch
// shows a magnifier 70 points left of and 70 points above the finger; while the finger moves
// the magnifier follows it and is tinted with the screen colour under its centre; the release
// reports that colour once through the callback. The owner adds the overlay to the scene,
// removes it after the report, and posts kNotifiPickColorStart / kNotifiPickColorEnd around
// the pick so that open colour pads hide meanwhile.
//
// Sampling happens inside the overlay's own draw, at most once per frame whatever the number
// of touch events, so a live read sees what this frame has drawn beneath the overlay. Live
// mode reads the bound frame buffer; screenshot mode (the platform key "picColorAuto" false, or
// the user default "picColorMode" not 0) reads a capture of the running scene taken at
// creation, kept as the last screenshot until the report.
//
// A pick that starts during a touch the overlay did not receive (a long press on the canvas)
// is driven by its owner: pickThisColorAtWorldPoint with each of the finger's points, then
// endPickColor on the release.

#include "toolkit/nodes/tz_layer.h"

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <functional>

namespace eng {
class Sprite;
class Touch;
} // namespace eng

class TZSprite;

class MyPickColor : public TZLayer {
public:
    using Callback = std::function<void(const eng::Color3B&)>;

    static constexpr const char* kNotifiPickColorStart = "notifi_pick_color_start";
    static constexpr const char* kNotifiPickColorEnd = "notifi_pick_color_end";
    static constexpr const char* kPlatformKeyAuto = "picColorAuto";
    static constexpr const char* kUserDefaultMode = "picColorMode";
    static constexpr const char* kMagnifierImage = "imgs/coloring/color/colorpicker.png";
    static constexpr const char* kRingImage = "imgs/coloring/color/colorpicker_white.png";
    static constexpr int kTouchPriority = -1000;
    // The magnifier's centre from the finger, so the finger does not cover what is sampled.
    static constexpr float kMagnifierOffsetX = -70;
    static constexpr float kMagnifierOffsetY = 70;
    static constexpr float kMagnifierScale = 0.5f;
    static constexpr float kMagnifierGrowSeconds = 0.3f;
    // Above this brightness the ring turns black, else white.
    static constexpr float kRingBlackAbove = 0.7f;

    // Null when initialisation fails. The callback is required.
    static MyPickColor* create(const Callback& callback);

    using TZLayer::init;
    bool init(const Callback& callback);
    void draw() override;

    // Moves the magnifier to point + the offset (showing and growing it on the first call) and
    // asks the next draw to sample under its centre. The point is in the overlay's space.
    void pickThisColor(const eng::Point& point);
    void pickThisColor(eng::Touch* touch);
    // The same for a point in world (scene) space, which is off the overlay's space by the
    // visible origin on frames that are not 3:4.
    void pickThisColorAtWorldPoint(const eng::Point& worldPoint);
    // Releases the screenshot (screenshot mode), then reports the magnifier's tint.
    void endPickColor();
    // The colour at the point of the overlay's space, packed r | g << 8 | b << 16; black
    // outside the frame.
    int doPickColor(const eng::Point& point) const;

    bool isLiveMode() const { return m_liveMode; }
    bool isSamplePending() const { return m_samplePending; }
    TZSprite* getMagnifier() const { return m_magnifier; }
    eng::Sprite* getRing() const { return m_ring; }
    // The ring's tint for a sampled colour of that brightness (0..1).
    static eng::Color3B ringColorForBrightness(float brightness);

private:
    void onPickColorTouchAble(eng::Node* node, eng::Touch* touch);
    bool onPickColorWillMoveTo(eng::Node* node, TZMoveEvent* event);
    void onPickColorTouchEnded(eng::Node* node, TZMoveEvent* event);

    Callback m_callback;
    bool m_liveMode = true;
    bool m_samplePending = false;
    eng::Point m_samplePoint;
    TZSprite* m_magnifier = nullptr;
    eng::Sprite* m_ring = nullptr;
};
