/*
 * Shows one reference photo as a sprite inside a frame layer and decides which of the two takes
 * touches. loadPhoto fetches the texture, fits the frame to it, scales and places the frame, and
 * leaves the lock to applyLock. The sprite's visibility and file name together tell whether a
 * photo shows, and loadPhoto and getShowingFileName both go by them. The sprite's touch callbacks
 * work in the frame's own coordinates, so the frame's scale does not enter their sums.
 */
#include "coloring/panels/coloring_ref_photo.h"

#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/scene/director.h"

#include <algorithm>

ColoringRefPhoto* ColoringRefPhoto::create(int priority) {
    return eng::create<ColoringRefPhoto>(priority);
}

bool ColoringRefPhoto::init(int priority) {
    if (!TZLayer::init()) {
        return false;
    }
    m_sprite = TZSprite::create();
    if (!m_sprite) {
        return false;
    }
    m_locked = false;
    m_underCanvas = false;
    setIncludeChildrenForRect(false);
    ignoreAnchorPointForPosition(false);
    setContentSize(eng::Size());
    resetLayerPos();
    setTouchPriorityInfo(priority, true, true, true, true, false);
    anchorBetweenFingers = true;
    noClickMoveEffect();
    setVisible(false);

    m_sprite->setTouchPriorityInfo(priority, true, true, true, true, false);
    m_sprite->anchorBetweenFingers = true;
    m_sprite->zoomScaleMin = kPhotoZoomMin;
    m_sprite->zoomScaleMax = kPhotoZoomMax;
    m_sprite->noClickMoveEffect();
    // The callbacks capture this without holding a reference. The sprite is a child of the layer,
    // and the callbacks must not run once the layer is gone.
    m_sprite->setOnTouchAbleBefore(
        [this](eng::Node*, eng::Touch* touch) { return onSpriteTouchAbleBefore(touch); });
    m_sprite->setOnMoveEnded([this](eng::Node*, TZMoveEvent*) { onSpriteMoveEnded(); });
    m_sprite->setOnDblClick(
        [this](eng::Node* node, eng::Touch* touch) { onSpriteDblClick(node, touch); });
    m_sprite->setVisible(false);
    m_sprite->setEnabled(false, false);
    addChild(m_sprite);
    return true;
}

void ColoringRefPhoto::resetSprite() {
    m_sprite->setScale(1);
    m_sprite->setAnchorPoint(eng::Point(0, 0));
    m_sprite->setPosition(0, 0);
    m_sprite->setVisible(true);
    m_sprite->setEnabled(false, false);
}

void ColoringRefPhoto::resetLayerPos() {
    const eng::Director* director = eng::Director::getInstance();
    const eng::Point origin = director->getVisibleOrigin();
    setAnchorPoint(eng::Point(0, 1));
    setPosition(origin.x, origin.y + director->getVisibleSize().height);
}

std::string ColoringRefPhoto::getShowingFileName() const {
    return m_sprite->isVisible() ? m_sprite->getSpriteFileName() : std::string();
}

bool ColoringRefPhoto::loadPhoto(const std::string& file, bool locked) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    if (file.empty()) {
        // Hiding ignores the lock argument and leaves m_locked as it was; the next photo clears
        // it. The frame's scale stays too, but a hidden frame counts as having no shown width, so
        // the next photo starts at the first-time width again.
        if (!m_sprite->getSpriteFileName().empty()) {
            cache->removeTextureForKey(m_sprite->getSpriteFileName());
        }
        m_sprite->unloadSpriteTexture();
        m_sprite->setSpriteFileName("");
        m_sprite->setVisible(false);
        setVisible(false);
        resetLayerPos();
        return true;
    }
    // For a file that shows already, the frame keeps its place and zoom and only the lock is
    // looked at.
    if (!(m_sprite->isVisible() && m_sprite->getSpriteFileName() == file)) {
        eng::Texture2D* texture = cache->addImage(file);
        const eng::Size size = texture ? texture->getContentSize() : eng::Size();
        // A null texture gives an empty size and ends here as well. No member has changed yet, and
        // the division by the width further down relies on this check.
        if (size.width < 1 || size.height < 1) {
            eng::log("reference photo: %s gives no picture", file.c_str());
            return false;
        }
        // Has to be read before the new content size goes in. A frame 1000 wide at scale 0.3 shows
        // 300, so a next photo 600 wide gets the scale 0.5 and appears equally wide.
        const float shownWidth = isVisible() ? getContentSize().width * getScaleX() : 0;
        const std::string previous = m_sprite->getSpriteFileName();
        // When the names match, removing the key would drop the very cache entry that addImage has
        // just returned.
        if (!previous.empty() && previous != file) {
            cache->removeTextureForKey(previous);
        }
        m_sprite->setTexture(texture);
        m_sprite->setTextureRect(eng::Rect(0, 0, size.width, size.height));
        m_sprite->setSpriteFileName(file);
        // A new photo starts unlocked, whatever the one before was. When a lock is asked for, the
        // comparison at the end then finds a difference and calls applyLock.
        m_locked = false;
        resetSprite();
        setContentSize(size);
        setCustomizeTouchRect(eng::Rect(0, 0, size.width, size.height), true);
        // With a visible width of 1000, a first photo takes 400. If it is 800 wide, the scale is
        // 0.5 and the pinch range becomes 0.2 to 20.
        const float width = shownWidth > 0 ? shownWidth
                                           : eng::Director::getInstance()->getVisibleSize().width *
                                                 kFirstWidthShare;
        const float scale = width / size.width;
        setScale(scale);
        // Works on the bounding box, so the content size and the scale must both be set before it.
        keepInsideVisibleArea();
        zoomScaleMin = kFrameZoomMin * scale;
        zoomScaleMax = kFrameZoomMax * scale;
        setVisible(true);
        setEnabled(true, false);
        setClipEnabled(false);
    }
    if (locked != m_locked) {
        applyLock(locked);
    }
    return true;
}

// Keeps one node enabled at a time: the frame when unlocked, the sprite when locked. Unlocking
// also resets the sprite, so the pan and zoom made inside the frame are lost.
void ColoringRefPhoto::applyLock(bool locked) {
    m_locked = locked;
    if (locked) {
        setEnabled(false, false);
        setClipArea(eng::Rect(0, 0, getContentSize().width, getContentSize().height), false);
        setClipEnabled(true);
        m_sprite->setEnabled(true, false);
    } else {
        setEnabled(true, false);
        setClipEnabled(false);
        resetSprite();
    }
}

void ColoringRefPhoto::keepInsideVisibleArea() {
    const eng::Director* director = eng::Director::getInstance();
    const eng::Rect visible(director->getVisibleOrigin(), director->getVisibleSize());
    const eng::Rect box = boundingBox();
    float dx = 0;
    float dy = 0;
    // One correction for each axis. A box from -30 to 200 in an area starting at 0 moves right by
    // 30. For a box that sticks out on both sides the first branch wins: -50 to 1100 in 0 to 1000
    // becomes 0 to 1150, so the left and bottom edges are the ones brought in.
    if (box.getMinX() < visible.getMinX()) {
        dx = visible.getMinX() - box.getMinX();
    } else if (box.getMaxX() > visible.getMaxX()) {
        dx = visible.getMaxX() - box.getMaxX();
    }
    if (box.getMinY() < visible.getMinY()) {
        dy = visible.getMinY() - box.getMinY();
    } else if (box.getMaxY() > visible.getMaxY()) {
        dy = visible.getMaxY() - box.getMaxY();
    }
    setPosition(getPositionX() + dx, getPositionY() + dy);
}

bool ColoringRefPhoto::onSpriteTouchAbleBefore(eng::Touch* touch) {
    // A zoomed photo can reach far beyond the frame although it is clipped there, so touches
    // outside the frame are refused.
    return containsTouchLocation(touch);
}

void ColoringRefPhoto::onSpriteMoveEnded() {
    const eng::Rect frame(0, 0, getContentSize().width, getContentSize().height);
    // The sprite's bounding box is in the frame's coordinates, so it is compared with the unscaled
    // content size. The zoom is kept; only the position goes back.
    if (!m_sprite->boundingBox().intersectsRect(frame)) {
        m_sprite->setPosition(0, 0);
    }
}

void ColoringRefPhoto::onSpriteDblClick(eng::Node*, eng::Touch* touch) {
    // Passes the frame in place of the clicked node, so the handler gets the same node whether the
    // frame or the sprite was hit.
    doEventDblClick(this, touch);
}
