#pragma once
// ColoringRefPhoto: the floating reference photo over the colouring screen. A frame (this
// layer, its content the photo's size, scaled) holding the photo sprite. Unlocked, the frame
// is dragged and pinched; locked, it stays where it is, clips the photo and the photo pans and
// zooms inside it, jumping back to the frame's corner when dragged wholly out. A double click
// on either goes to the frame's double-click handler. Main thread only.

#include "toolkit/nodes/tz_layer.h"

#include <string>

namespace eng {
class Touch;
} // namespace eng

class TZMoveEvent;
class TZSprite;

class ColoringRefPhoto : public TZLayer {
public:
    // The share of the visible width a first photo takes.
    static constexpr float kFirstWidthShare = 0.4f;
    // The frame's pinch range around the scale a photo got, and the photo's own range.
    static constexpr float kFrameZoomMin = 0.4f;
    static constexpr float kFrameZoomMax = 40;
    static constexpr float kPhotoZoomMin = 0.1f;
    static constexpr float kPhotoZoomMax = 100;

    // Hidden, unlocked, at its start place, taking touches at `priority`; null when init fails.
    static ColoringRefPhoto* create(int priority);
    using TZLayer::init;
    bool init(int priority);

    virtual bool getIsUnderCanvas() const { return m_underCanvas; }
    virtual void setIsUnderCanvas(bool underCanvas) { m_underCanvas = underCanvas; }

    // Shows `file` (unless it shows already) at the displayed width of the photo before, or at
    // 40 % of the visible width the first time, kept inside the visible area, then applies the
    // lock. An empty file hides the photo and forgets it. False, with nothing changed, when
    // the file gives no picture.
    bool loadPhoto(const std::string& file, bool locked);
    // The photo at scale 1 in the frame's corner, shown and not taking touches.
    void resetSprite();
    // The frame's top-left corner at the visible area's.
    void resetLayerPos();
    bool isLocked() const { return m_locked; }
    // The photo's file while it shows, else empty.
    std::string getShowingFileName() const;
    void onSpriteDblClick(eng::Node* node, eng::Touch* touch);
    TZSprite* getPhotoSprite() const { return m_sprite; }

private:
    void applyLock(bool locked);
    bool onSpriteTouchAbleBefore(eng::Touch* touch);
    void onSpriteMoveEnded();
    // Moves the frame back inside the visible area where it sticks out.
    void keepInsideVisibleArea();

    TZSprite* m_sprite = nullptr;
    bool m_locked = false;
    bool m_underCanvas = false;
};
