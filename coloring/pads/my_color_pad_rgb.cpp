// MyColorPad: the RGB tab, its sliders, the mixing picture of three additive discs and the hex
// box with its text input.
#include "coloring/pads/my_color_pad.h"

#include "coloring/pads/color_pad_math.h"

#include "app/utils/tz_utils.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/text/label_ttf.h"

namespace {

const eng::Point kMixingPosition(352.5f, 550);
// Positions inside the 256 x 256 mixing picture, not in the dialog: one disc centred above, two
// below it at equal height, 76 apart.
const eng::Point kDiscPositions[] = {{129, 158}, {91, 103}, {167, 103}};
const eng::Size kHexBoxSize(200, 35);
const eng::Point kHexBoxCentre(352.5f, 360);
constexpr float kHexFontSize = 18;
const eng::Point kHexLabelPosition(100, 17);
constexpr int kHexTouchPriority = -128;
constexpr float kSliderRowStep = 50;
// The text input's mode and length, passed to the platform as they are.
constexpr char kInputMode = '0';
constexpr int kInputLength = 7;

} // namespace

// Runs once, on the first showing of the tab. The old colour box must already exist, because its
// height places the slider rows. That height is read only here, so moving the boxes later does not
// shift the sliders.
void MyColorPad::createRGBControls() {
    const float y = getControl(kTagOldColor)->getPositionY();
    const int tags[] = {kTagRedSlider, kTagGreenSlider, kTagBlueSlider};
    const std::string captions[] = {localized("Red", "红色", "赤"),
                                    localized("Green", "绿色", "緑"),
                                    localized("Blue", "蓝色", "青")};
    for (int i = 0; i < 3; ++i) {
        // Red gets the highest row: with y = 200 the rows lie at 300, 250 and 200.
        MySlider* slider = createSlider(tags[i], captions[i], 0, 255, 0, kSliderX,
                                        y + (2 - i) * kSliderRowStep, 1, true, 1);
        if (slider) {
            // Any slider's change rereads all three, so the handler ignores the value it is given.
            slider->setOnValueChanged([this](eng::Node*, int) { refreshRGBColors(); });
        }
    }

    m_mixing = eng::RenderTexture::create(kMixingSize, kMixingSize);
    if (m_mixing) {
        m_mixing->setPosition(kMixingPosition);
        m_content->addChild(m_mixing, 0, kTagMixing);
    } else {
        eng::log("MyColorPad: the mixing picture cannot be made");
    }
    const eng::Color3B tints[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        m_discs[i] = eng::Sprite::create(kDiscImage);
        if (!m_discs[i]) {
            eng::log("MyColorPad: disc image %s missing", kDiscImage);
            continue;
        }
        // The discs are never added to a parent, so this reference is what keeps them alive
        // between frames.
        m_discs[i]->retain();
        m_discs[i]->setTag(kTagRedDisc + i);
        m_discs[i]->setPosition(kDiscPositions[i]);
        m_discs[i]->setColor(tints[i]);
        // Source and destination are both taken whole, so overlapping discs add up: full red over
        // full green gives yellow, and all three give white.
        m_discs[i]->setBlendFunc(eng::BlendFunc{GL_ONE, GL_ONE});
    }

    eng::LayerColor* box =
        eng::LayerColor::create({0, 0, 0, 255}, kHexBoxSize.width, kHexBoxSize.height);
    // A colour layer ignores its anchor by default; turning that off makes kHexBoxCentre the
    // middle of the box instead of its lower left corner.
    box->ignoreAnchorPointForPosition(false);
    box->setAnchorPoint(eng::Point(0.5f, 0.5f));
    box->setPosition(kHexBoxCentre);
    m_hexLabel = eng::LabelTTF::create("#000000", "", kHexFontSize);
    m_hexLabel->setPosition(kHexLabelPosition);
    box->addChild(m_hexLabel, 1, kTagHexLabel);
    // A separate layer of the box's size takes the taps, since the colour layer only paints.
    if (TZLayer* touch = TZLayer::create()) {
        touch->setContentSize(kHexBoxSize);
        touch->setIncludeChildrenForRect(false);
        touch->setCustomizeTouchRect(eng::Rect(0, 0, kHexBoxSize.width, kHexBoxSize.height), true);
        touch->setTouchPriorityInfo(kHexTouchPriority, true, true, false, false, false);
        touch->noClickMoveEffect();
        touch->setOnClick([this](eng::Node* node, eng::Touch* t) { onHexBoxClick(node, t); });
        box->addChild(touch);
    }
    m_content->addChild(box, 0, kTagHexBox);
}

void MyColorPad::showTabRGB() {
    // The label doubles as the sign that the controls have been built.
    if (!m_hexLabel) {
        createRGBControls();
    }
    // The loop visits each number from the red slider's tag to the mixing picture's, so those
    // controls need consecutive tags. The hex box is shown separately.
    for (int tag = kTagRedSlider; tag <= kTagMixing; ++tag) {
        setControlVisible(tag, true);
    }
    setControlVisible(kTagHexBox, true);
    // Starting from the current new colour carries over a choice made elsewhere in the dialog.
    const eng::Color3B color = getNewColor();
    refreshRGBColors(color.r, color.g, color.b);
}

// With notifying sliders, a change from (255, 0, 0) to (0, 0, 255) would first report black, when
// red is already 0 and blue not yet set. Setting them silently and refreshing once publishes only
// the final colour.
void MyColorPad::refreshRGBColors(int red, int green, int blue) {
    const int values[] = {red, green, blue};
    const int tags[] = {kTagRedSlider, kTagGreenSlider, kTagBlueSlider};
    for (int i = 0; i < 3; ++i) {
        if (MySlider* slider = getSlider(tags[i])) {
            slider->setValue(static_cast<float>(values[i]), false);
        }
    }
    refreshRGBColors();
}

void MyColorPad::refreshRGBColors() {
    MySlider* sliders[] = {getSlider(kTagRedSlider), getSlider(kTagGreenSlider),
                           getSlider(kTagBlueSlider)};
    // A slider may have failed to be created, and the label is null until the tab is first shown;
    // in either case the new colour stays as it was.
    if (!sliders[0] || !sliders[1] || !sliders[2] || !m_hexLabel) {
        return;
    }
    // The sliders run from 0 to 255, so each value fits a byte; a fraction would be cut off.
    const eng::Color3B color{static_cast<uint8_t>(sliders[0]->getValue()),
                             static_cast<uint8_t>(sliders[1]->getValue()),
                             static_cast<uint8_t>(sliders[2]->getValue())};
    setNewColor(color);
    // Each disc carries one component, so the area shared by all three shows the mixed colour:
    // (200, 100, 50) is split into (200, 0, 0), (0, 100, 0) and (0, 0, 50), which add up to it
    // again.
    const eng::Color3B tints[] = {{color.r, 0, 0}, {0, color.g, 0}, {0, 0, color.b}};
    for (int i = 0; i < 3; ++i) {
        if (m_discs[i]) {
            m_discs[i]->setColor(tints[i]);
        }
    }
    if (auto* box = dynamic_cast<eng::LayerColor*>(getControl(kTagHexBox))) {
        box->setColor(color);
    }
    m_hexLabel->setString(ColorPadMath::hexText(color));
    m_hexLabel->setColor(ColorPadMath::hexTextColor(color));
    // The green slider is the middle row, so the old and new boxes sit level with the centre of
    // the group.
    setOldNewColorControlPos(eng::Point(kBoxesX, sliders[1]->getPositionY()));
}

void MyColorPad::drawMixingPicture() {
    if (!m_mixing) {
        return;
    }
    // Clearing is essential with additive discs: without it each frame would add to the last, and
    // the picture would soon saturate.
    m_mixing->beginWithClear(0, 0, 0, 0);
    for (eng::Sprite* disc : m_discs) {
        if (disc) {
            // The discs have no parent to draw them, so they are visited by hand, between begin
            // and end, which directs them into the texture.
            disc->visit();
        }
    }
    m_mixing->end();
}

void MyColorPad::update(float /*dt*/) {
    // Skips the redraw while the picture or the whole dialog is hidden.
    if (m_mixing && m_mixing->isVisible() && isVisible()) {
        drawMixingPicture();
    }
}

// The input opens with the current hex text. The call does not return the answer; it arrives later
// through onActionCallback, marked with kTagHexInput.
void MyColorPad::onHexBoxClick(eng::Node* /*node*/, eng::Touch* /*touch*/) {
    TZUtils::showInputDialog(localized("Input", "输入", "入力").c_str(),
                             m_hexLabel->getString().c_str(), kTagHexInput, this,
                             actioncallback_selector(MyColorPad::onActionCallback), kInputMode,
                             kInputLength, false);
}

// An absent or unparsable answer changes nothing. A valid one goes through the sliders, so they,
// the discs and the box all agree with the typed colour.
void MyColorPad::answerHexInput(const char* answer) {
    eng::Color3B color;
    if (!answer || !m_hexLabel || !ColorPadMath::parseHexAnswer(answer, color)) {
        return;
    }
    refreshRGBColors(color.r, color.g, color.b);
}
