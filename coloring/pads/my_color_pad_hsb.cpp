// MyColorPad: the HSB tab, a hue bar and a saturation/brightness field with their dots and the
// three sliders.
#include "coloring/pads/my_color_pad.h"

#include "coloring/pads/color_pad_math.h"

#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"

#include <algorithm>

namespace {

constexpr float kBarHeight = ColorPadMath::kHueBarHeight;
constexpr float kSquareSide = ColorPadMath::kSquareSize;
// The field is 590 points wide at scale 5.9, so 100 pixels a side, and its dot runs from 0 to 99.
constexpr float kSquareLast = kSquareSide - 1;
constexpr int kFieldTouchPriority = -131;
// The bar covers 80 x 547 points at the right, the field 590 x 547 at the left.
const eng::Point kHueBarPosition(696, 801);
constexpr float kHueBarScaleX = 40;
// 547 points over the bar's 360 pixels.
constexpr float kHueBarScaleY = 1.5194445f;
const eng::Point kSquarePosition(9, 801);
constexpr float kSquareScaleX = 5.9f;
constexpr float kSquareScaleY = 5.47f;
constexpr float kDotScreenScale = 0.5f;
// The three sliders, top to bottom: 100 and 50 points above the boxes' row, then on it.
constexpr float kSliderRowStep = 50;

// Makes a sprite from an image. The texture starts with one reference owned here: with `keep` it
// passes to the caller, who must release it, otherwise it is released once the sprite holds the
// texture. On failure the result is null and `keep` is not written.
TZSprite* spriteOfImage(eng::Image* image, eng::Texture2D** keep) {
    auto* texture = new eng::Texture2D();
    if (!image || !texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    TZSprite* sprite = TZSprite::createWithTexture(texture);
    if (keep && sprite) {
        *keep = texture;
    } else {
        texture->release();
    }
    return sprite;
}

} // namespace

// The parent's scale must be set before this call, since the dot divides it out to look the same
// size and undistorted on both fields. On the square, 0.5 / 5.9 times 5.9 gives 0.5 again.
eng::Sprite* MyColorPad::createDot(eng::Node* parent, int tag) {
    eng::Sprite* dot = eng::Sprite::create(kDotImage);
    if (!dot) {
        eng::log("MyColorPad: dot image %s missing", kDotImage);
        return nullptr;
    }
    dot->setScaleX(kDotScreenScale / parent->getScaleX());
    dot->setScaleY(kDotScreenScale / parent->getScaleY());
    parent->addChild(dot, 1, tag);
    return dot;
}

// Builds the sliders, then the bar and the field. The sliders are placed from the old box's row,
// so this must run while the boxes are still at their usual place: with y 110 they stand at 210,
// 160 and 110. If the bar or the field fails, both pointers become null and showTabHSB stops
// there.
void MyColorPad::createHSBControls() {
    const float y = getControl(kTagOldColor)->getPositionY();
    struct SliderSetup {
        int tag;
        std::string caption;
        int maxValue;
        float y;
    };
    const SliderSetup sliders[] = {
        {kTagHueSlider, localized("Hue", "色相", "色相"), 360, y + 2 * kSliderRowStep},
        {kTagHsbSaturationSlider, localized("Saturation", "饱和度", "彩度"), 100,
         y + kSliderRowStep},
        {kTagBrightnessSlider, localized("Brightness", "明度", "明度"), 100, y},
    };
    for (const SliderSetup& setup : sliders) {
        MySlider* slider = createSlider(setup.tag, setup.caption, 0, setup.maxValue, 0, kSliderX,
                                        setup.y, 1, true, 1);
        if (!slider) {
            continue;
        }
        // Copied because the callback outlives the local array that `setup` refers to.
        const int tag = setup.tag;
        // A slider moves its dot and the refresh then takes the colour from the dots. The sliders
        // are not written back, so the one being dragged is not disturbed by rounding. Saturation
        // 50 becomes 0.5 and puts the dot at x 49.5.
        slider->setOnValueChanged([this, tag](eng::Node*, int value) {
            if (tag == kTagHueSlider) {
                setHBarDotByHue(static_cast<float>(value));
                refreshHSBColors(true, false);
            } else if (tag == kTagHsbSaturationSlider) {
                setSBBarDotByS(value / 100.0f);
                refreshHSBColors(false, false);
            } else {
                setSBBarDotByB(value / 100.0f);
                refreshHSBColors(false, false);
            }
        });
    }

    eng::Image* bar = ColorPadMath::createHueBarImage();
    m_hueBar = spriteOfImage(bar, nullptr);
    // The bar never changes, so its image can go once the texture is made. The field's image is
    // kept, because it is repainted for each new hue and the chosen colour is read from its
    // pixels.
    eng::safeRelease(bar);
    m_squareImage =
        TZGraphics::createNewImage(ColorPadMath::kSquareSize, ColorPadMath::kSquareSize, 255);
    m_square = spriteOfImage(m_squareImage, &m_squareTexture);
    if (!m_hueBar || !m_square) {
        eng::log("MyColorPad: the HSB field cannot be made");
        m_hueBar = nullptr;
        m_square = nullptr;
        return;
    }
    m_hueBar->setAnchorPoint(eng::Point(1, 1));
    m_hueBar->setPosition(kHueBarPosition);
    m_hueBar->setScale(kHueBarScaleX, kHueBarScaleY);
    m_square->setAnchorPoint(eng::Point(0, 1));
    m_square->setPosition(kSquarePosition);
    m_square->setScale(kSquareScaleX, kSquareScaleY);
    for (TZSprite* field : {m_hueBar, m_square}) {
        field->setTouchPriorityInfo(kFieldTouchPriority, true, false, true, false, false);
        field->noClickMoveEffect();
    }
    m_hueBar->setOnTouchAble(
        [this](eng::Node* node, eng::Touch* touch) { onTrueColorHueTouchAble(node, touch); });
    m_hueBar->setOnWillMoveTo([this](eng::Node* node, TZMoveEvent* event) {
        return onTrueColorHueWillMoveTo(node, event);
    });
    m_square->setOnTouchAble(
        [this](eng::Node* node, eng::Touch* touch) { onTrueColorSBTouchAble(node, touch); });
    m_square->setOnWillMoveTo([this](eng::Node* node, TZMoveEvent* event) {
        return onTrueColorSBWillMoveTo(node, event);
    });
    m_content->addChild(m_hueBar, 0, kTagHueBar);
    m_content->addChild(m_square, 0, kTagSquare);
    if (eng::Sprite* dot = createDot(m_hueBar, kTagHueDot)) {
        // Only x is final, the middle of the bar; setHBarDotByHue sets the height.
        dot->setPosition(ColorPadMath::kHueBarWidth / 2.0f, 0);
        // Every hue of the bar is at full brightness.
        dot->setColor(eng::Color3B{0, 0, 0});
    }
    createDot(m_square, kTagSquareDot);
}

void MyColorPad::showTabHSB() {
    if (!m_square) {
        createHSBControls();
    }
    if (!m_square) {
        return;
    }
    // The tags 503 to 507 cover the three sliders, the bar and the field, so they must stay
    // consecutive.
    for (int tag = kTagHueSlider; tag <= kTagSquare; ++tag) {
        setControlVisible(tag, true);
    }
    // Moves the boxes to the middle slider's row. This has to follow createHSBControls, which took
    // the rows from the boxes' earlier place.
    setOldNewColorControlPos(
        eng::Point(kBoxesX, getControl(kTagHsbSaturationSlider)->getPositionY()));
    const eng::Color3B shown = getNewColor();
    COLOR_HSB hsb;
    TZGraphics::rgb2hsb(shown, hsb);
    // The dots are placed first because the refresh reads hue, saturation and brightness from
    // them, not from the colour.
    setHBarDotByHue(hsb.hue);
    setSBBarDotBySB(hsb.saturation, hsb.brightness);
    refreshHSBColors(true, true);
    // The field's pixel under the dot is the colour rounded to the field's steps: showing the
    // tab must not count as a change of the colour the pad was opened with.
    setNewColor(shown);
}

void MyColorPad::setHBarDotByHue(float hue) {
    if (eng::Node* dot = m_hueBar ? m_hueBar->getChildByTag(kTagHueDot) : nullptr) {
        dot->setPositionY(ColorPadMath::hueBarDotY(hue, kBarHeight));
    }
}

void MyColorPad::setSBBarDotByS(float saturation) {
    if (eng::Node* dot = m_square ? m_square->getChildByTag(kTagSquareDot) : nullptr) {
        dot->setPositionX(saturation * kSquareLast);
    }
}

void MyColorPad::setSBBarDotByB(float brightness) {
    if (eng::Node* dot = m_square ? m_square->getChildByTag(kTagSquareDot) : nullptr) {
        dot->setPositionY(brightness * kSquareLast);
    }
}

// Both values are fractions from 0 to 1, unlike the sliders' 0 to 100.
void MyColorPad::setSBBarDotBySB(float saturation, float brightness) {
    setSBBarDotByS(saturation);
    setSBBarDotByB(brightness);
}

// The two dots hold the tab's state, and everything else follows from them. The bar's dot gives
// the hue, for which the field is repainted if `hueChanged`; the field's dot gives the pixel that
// becomes the new colour. `updateSliders` brings the sliders into line, silently, so their
// callbacks do not call back into this method.
void MyColorPad::refreshHSBColors(bool hueChanged, bool updateSliders) {
    if (!m_square || !m_hueBar) {
        return;
    }
    eng::Node* hueDot = m_hueBar->getChildByTag(kTagHueDot);
    eng::Node* squareDot = m_square->getChildByTag(kTagSquareDot);
    if (!hueDot || !squareDot) {
        return;
    }
    float hue = 0;
    if (hueChanged || updateSliders) {
        hue = ColorPadMath::hueFromBarDotY(hueDot->getPositionY(), kBarHeight);
    }
    // The -1 left by a tab switch equals no hue, so the field is painted at least once after each
    // switch. Later calls with the same hue skip the painting and the upload.
    if (hueChanged && hue != m_lastTableValue) {
        if (ColorPadMath::paintSaturationBrightness(m_squareImage, hue)) {
            m_squareTexture->updateWithData(m_squareImage->getData(), 0, 0,
                                            ColorPadMath::kSquareSize, ColorPadMath::kSquareSize);
            ++m_squarePaintCount;
        }
        m_lastTableValue = hue;
    }
    const eng::Point dot = squareDot->getPosition();
    if (updateSliders) {
        getSlider(kTagHueSlider)->setValue(hue, false);
        getSlider(kTagHsbSaturationSlider)->setValue(100 * dot.x / kSquareLast, false);
        getSlider(kTagBrightnessSlider)->setValue(100 * dot.y / kSquareLast, false);
    }
    const int column = std::clamp(static_cast<int>(dot.x), 0, ColorPadMath::kSquareSize - 1);
    // The dot's y grows upwards while image rows count downwards, so y 99 is row 0 and y 0 is row
    // 99.
    const int row =
        std::clamp(static_cast<int>(kSquareLast - dot.y), 0, ColorPadMath::kSquareSize - 1);
    // Four bytes a pixel, rows packed without gaps: row 10, column 5 starts at (10 x 100 + 5) x 4
    // = 4020.
    const unsigned char* pixel =
        m_squareImage->getData() +
        (static_cast<size_t>(row) * ColorPadMath::kSquareSize + column) * 4;
    const eng::Color3B color{pixel[0], pixel[1], pixel[2]};
    setNewColor(color);
    if (auto* sprite = dynamic_cast<eng::Sprite*>(squareDot)) {
        sprite->setColor(ColorPadMath::hexTextColor(color));
    }
}

// The touch is converted to the bar's own unscaled pixels, so the limits are 0 and 359 whatever
// the bar's scale. A finger that slides past an end leaves the dot at that end.
void MyColorPad::moveHueDotToTouch(eng::Touch* touch) {
    if (eng::Node* dot = m_hueBar->getChildByTag(kTagHueDot)) {
        const float y = m_hueBar->convertTouchToNodeSpace(touch).y;
        dot->setPositionY(std::clamp(y, 0.0f, kBarHeight - 1));
    }
}

void MyColorPad::moveSquareDotToTouch(eng::Touch* touch) {
    if (eng::Node* dot = m_square->getChildByTag(kTagSquareDot)) {
        const eng::Point point = m_square->convertTouchToNodeSpace(touch);
        dot->setPosition(std::clamp(point.x, 0.0f, kSquareLast),
                         std::clamp(point.y, 0.0f, kSquareLast));
    }
}

// The hue has changed, so the field is repainted, and the colour is read from the new painting
// under the unmoved field dot.
void MyColorPad::onTrueColorHueTouchAble(eng::Node* /*node*/, eng::Touch* touch) {
    moveHueDotToTouch(touch);
    refreshHSBColors(true, true);
}

bool MyColorPad::onTrueColorHueWillMoveTo(eng::Node* /*node*/, TZMoveEvent* event) {
    moveHueDotToTouch(event->touch);
    refreshHSBColors(true, true);
    return false;
}

// The hue stays, so no repaint is asked for; the sliders still follow the dot.
void MyColorPad::onTrueColorSBTouchAble(eng::Node* /*node*/, eng::Touch* touch) {
    moveSquareDotToTouch(touch);
    refreshHSBColors(false, true);
}

bool MyColorPad::onTrueColorSBWillMoveTo(eng::Node* /*node*/, TZMoveEvent* event) {
    moveSquareDotToTouch(event->touch);
    refreshHSBColors(false, true);
    return false;
}
