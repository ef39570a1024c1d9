/*
 * Lets the user pick a colour from the screen under a magnifier. Touches and the owner's calls all
 * end in pickThisColor, which only moves the magnifier and records a point. The next draw reads
 * that pixel through doPickColor and tints the magnifier and its ring. The magnifier's tint is the
 * only store of the result, and endPickColor hands it to the callback.
 */
#include "coloring/pads/my_pick_color.h"

#include "app/utils/tz_utils.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/image/image.h"
#include "engine/io/user_default.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

namespace {

// Red fills the lowest byte: (255, 128, 0) becomes 255 + 128 * 256 = 33023. Three bytes never
// reach the sign bit of an int.
int packColor(const eng::Color3B& color) {
    return color.r | color.g << 8 | color.b << 16;
}

eng::Color3B unpackColor(int packed) {
    // The shift binds tighter than the mask, so 33023 >> 8 & 0xff gives 128, the green of that
    // example.
    return {static_cast<uint8_t>(packed & 0xff), static_cast<uint8_t>(packed >> 8 & 0xff),
            static_cast<uint8_t>(packed >> 16 & 0xff)};
}

} // namespace

MyPickColor* MyPickColor::create(const Callback& callback) {
    return eng::create<MyPickColor>(callback);
}

bool MyPickColor::init(const Callback& callback) {
    // endPickColor calls the callback unchecked, and calling an empty std::function throws, so
    // creation is refused here.
    if (!callback) {
        eng::log("MyPickColor: created without a result callback");
        return false;
    }
    if (!TZLayer::init()) {
        return false;
    }
    m_callback = callback;

    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    setContentSize(visible);
    setPosition(director->getVisibleOrigin());
    setTouchPriorityInfo(kTouchPriority, true, false, true, false, false);
    noClickMoveEffect();
    setCustomizeTouchRect(eng::Rect(0, 0, visible.width, visible.height), true);

    m_magnifier = TZSprite::create(kMagnifierImage);
    m_ring = eng::Sprite::create(kRingImage);
    if (!m_magnifier || !m_ring) {
        eng::log("MyPickColor: cannot load %s or %s", kMagnifierImage, kRingImage);
        return false;
    }
    // Both corners coincide, so the ring lies over the magnifier's image and, as its child, moves
    // and scales with it.
    m_ring->setAnchorPoint(eng::Point(0, 0));
    m_ring->setPosition(eng::Point(0, 0));
    m_magnifier->addChild(m_ring);
    m_magnifier->setScale(kMagnifierScale);
    // The full scale has to be saved before it is set to 0, because pickThisColor grows the
    // magnifier to the saved value.
    m_magnifier->saveCurrentScale();
    m_magnifier->setScale(0);
    m_magnifier->setVisible(false);
    addChild(m_magnifier);

    setOnTouchAble(
        [this](eng::Node* node, eng::Touch* touch) { onPickColorTouchAble(node, touch); });
    setOnWillMoveTo(
        [this](eng::Node* node, TZMoveEvent* event) { return onPickColorWillMoveTo(node, event); });
    setOnTouchEnded(
        [this](eng::Node* node, TZMoveEvent* event) { onPickColorTouchEnded(node, event); });

    // Live mode needs both settings to agree; with neither stored, the defaults true and 0 select
    // it.
    m_liveMode = TZUtils::getPlatformKeyValueBool(kPlatformKeyAuto, true) &&
                 eng::UserDefault::getInstance()->getIntegerForKey(kUserDefaultMode, 0) == 0;
    if (!m_liveMode) {
        // The capture happens before create returns, thus before the owner can add this overlay,
        // so the magnifier is not in the picture. A failed capture does not fail creation.
        TZUtils::captureScreenFull(director->getRunningScene(), false, false);
        if (!TZUtils::getLastScreenShotImage()) {
            eng::log("MyPickColor: the screen could not be captured; picks give black");
        }
    }
    return true;
}

void MyPickColor::draw() {
    if (m_samplePending) {
        // Cleared before sampling, so frames without a new request read no pixel.
        m_samplePending = false;
        const eng::Color3B color = unpackColor(doPickColor(m_samplePoint));
        m_magnifier->setColor(color);
        COLOR_HSB hsb;
        TZGraphics::rgb2hsb(color, hsb);
        m_ring->setColor(ringColorForBrightness(hsb.brightness));
    }
    TZLayer::draw();
}

eng::Color3B MyPickColor::ringColorForBrightness(float brightness) {
    // The limit itself counts as dark: exactly 0.7 gives a white ring, and a white pixel, with
    // brightness 1, a black one.
    return brightness > kRingBlackAbove ? eng::Color3B{0, 0, 0} : eng::Color3B{255, 255, 255};
}

void MyPickColor::pickThisColor(const eng::Point& point) {
    // A finger at (300, 400) puts the centre at (230, 470), and that centre is the point sampled,
    // not the finger's.
    m_magnifier->setPosition(point + eng::Point(kMagnifierOffsetX, kMagnifierOffsetY));
    // Nothing here hides the magnifier again, so the growing runs once and later moves do not
    // restart it.
    if (!m_magnifier->isVisible()) {
        m_magnifier->setVisible(true);
        m_magnifier->runActionScaleTo(kMagnifierGrowSeconds, m_magnifier->getSavedScale());
    }
    m_samplePending = true;
    m_samplePoint = m_magnifier->getPosition();
}

void MyPickColor::pickThisColor(eng::Touch* touch) {
    pickThisColor(convertTouchToNodeSpace(touch));
}

void MyPickColor::pickThisColorAtWorldPoint(const eng::Point& worldPoint) {
    pickThisColor(convertToNodeSpace(worldPoint));
}

void MyPickColor::endPickColor() {
    if (!m_liveMode) {
        TZUtils::releaseLastScreenShot();
    }
    // The callback comes last because the owner may remove the overlay in it; no member is used
    // afterwards. The screenshot is released first, and only in the mode that took one.
    m_callback(m_magnifier->getColor());
}

int MyPickColor::doPickColor(const eng::Point& point) const {
    const eng::GLView* view = eng::Director::getInstance()->getOpenGLView();
    if (!view) {
        return 0;
    }
    const float scale = view->getScaleX();
    // From the overlay's units to frame pixels: at scale 2 the point (100, 50) reads pixel (200,
    // 100).
    const float x = point.x * scale;
    const float y = point.y * scale;
    const eng::Size frame = view->getFrameSize();
    // Tested before the cast to int, which would turn -0.5 into a valid 0. The upper edge is
    // excluded: a frame 640 wide has columns 0 to 639.
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return 0;
    }
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    if (m_liveMode) {
        GLint frameBuffer = 0;
        // The bound buffer is asked for, since the screen's buffer is not number 0 on every
        // platform.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
        unsigned char rgba[4] = {};
        TZGraphics::glReadFrameBufferToImage(static_cast<GLuint>(frameBuffer), rgba, px, py, 1, 1);
        return packColor({rgba[0], rgba[1], rgba[2]});
    }
    const eng::Image* shot = TZUtils::getLastScreenShotImage();
    // Packed 0 unpacks to black, the result for a failed capture as for a point outside the frame.
    if (!shot) {
        return 0;
    }
    const eng::Color4B pixel = TZGraphics::getImagePointColor(shot, px, py);
    return packColor({pixel.r, pixel.g, pixel.b});
}

void MyPickColor::onPickColorTouchAble(eng::Node* /*node*/, eng::Touch* touch) {
    pickThisColor(touch);
}

bool MyPickColor::onPickColorWillMoveTo(eng::Node* /*node*/, TZMoveEvent* event) {
    pickThisColor(event->touch);
    return false;
}

// The release asks for no further sample; the colour reported is the tint set by the latest draw
// that sampled.
void MyPickColor::onPickColorTouchEnded(eng::Node* /*node*/, TZMoveEvent* /*event*/) {
    endPickColor();
}
