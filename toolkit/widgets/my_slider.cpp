// MySlider: construction, the value and its display, and the settings.
#include "toolkit/widgets/my_slider.h"

#include "toolkit/nodes/tz_sprite.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/render/progress_timer.h"
#include "engine/scene/director.h"
#include "engine/text/label_ttf.h"

#include <cmath>

namespace {

constexpr float kDragLabelFontSize = 35;
constexpr float kDragLabelGap = 35;
constexpr float kScreenMargin = 5;
constexpr int kProgressZ = 1;
constexpr int kThumbZ = 2;
constexpr int kDragLabelZ = 3;
// A value on the slider's own scale, not a percentage: for 0..200 the thumb starts halfway, for
// 0..50 it is clamped to the end.
constexpr float kInitialValue = 100;

} // namespace

MySlider* MySlider::create(const char* trackImage, const char* progressImage,
                           const char* thumbImage, const char* labelFormat, int minValue,
                           int maxValue) {
    return eng::create<MySlider>(trackImage, progressImage, thumbImage, labelFormat, minValue,
                                 maxValue);
}

bool MySlider::init(const char* trackImage, const char* progressImage, const char* thumbImage,
                    const char* labelFormat, int minValue, int maxValue) {
    // The three images are checked before any child is added. Null names are caught first, so they
    // reach neither the loaders nor the log's %s.
    if (!trackImage || !initWithFile(trackImage)) {
        eng::log("MySlider: cannot load the track image %s", trackImage ? trackImage : "(null)");
        return false;
    }
    eng::Sprite* progress = progressImage ? eng::Sprite::create(progressImage) : nullptr;
    if (!progress) {
        eng::log("MySlider: cannot load the progress image %s",
                 progressImage ? progressImage : "(null)");
        return false;
    }
    TZSprite* thumb = thumbImage ? TZSprite::create(thumbImage) : nullptr;
    if (!thumb) {
        eng::log("MySlider: cannot load the thumb image %s", thumbImage ? thumbImage : "(null)");
        return false;
    }
    m_labelFormat = labelFormat ? labelFormat : "";
    m_minValue = minValue;
    m_maxValue = maxValue;

    const eng::Size track = getContentSize();
    m_progressBar = eng::ProgressTimer::create(progress);
    m_progressBar->setType(eng::ProgressTimer::Type::BAR);
    // With the midpoint at x = 0 and change along x only, the bar grows from the left edge and its
    // end meets the thumb's centre.
    m_progressBar->setMidpoint(eng::Point(0, 1));
    m_progressBar->setBarChangeRate(eng::Point(1, 0));
    m_progressBar->setPosition(track.width / 2, track.height / 2);
    addChild(m_progressBar, kProgressZ);

    m_sliderButton = thumb;
    const eng::Size thumbSize = thumb->getContentSize();
    // Only y is final here; x is set by setPercentage() through the setValue() call at the end.
    thumb->setPosition(0, track.height / 2);
    thumb->moveAble = true;
    thumb->moveAbleY = false;
    thumb->clickAble = true;
    thumb->swallowTouches = true;
    thumb->touchPriority = -128;
    thumb->noClickMoveEffect();
    thumb->setRelativeMove(true);
    thumb->setOnTouchAble(
        [this](eng::Node* node, eng::Touch* touch) { onSliderButtonTouchAble(node, touch); });
    thumb->setOnTouchEnded(
        [this](eng::Node* node, TZMoveEvent* event) { onSliderButtonTouchEnded(node, event); });
    thumb->setOnMoving(
        [this](eng::Node* node, TZMoveEvent* event) { onSliderButtonMoving(node, event); });
    thumb->setOnWillMoveTo([this](eng::Node* node, TZMoveEvent* event) {
        return onSliderButtonWillMoveTo(node, event);
    });
    thumb->setOnDblClick(
        [this](eng::Node* node, eng::Touch* touch) { onSliderButtonDoubleClick(node, touch); });
    // The thumb's centre stays on the track.
    thumb->setCustomizeMoveAbleRect(eng::Rect(0, 0, track.width, track.height));
    // Twice the thumb, centred on it.
    thumb->setCustomizeTouchRect(eng::Rect(-thumbSize.width / 2, -thumbSize.height / 2,
                                           2 * thumbSize.width, 2 * thumbSize.height),
                                 true);
    addChild(thumb, kThumbZ);

    m_dragLabel = eng::LabelTTF::create("", "", kDragLabelFontSize);
    m_dragLabel->setColor(eng::Color3B{255, 255, 255});
    m_dragLabel->enableShadow(eng::Size(3, -3), 200, 1);
    // Sits above the thumb: for a track 20 high and a thumb 40 high, y is 10 + 40 + 35 = 85.
    m_dragLabel->setPosition(0, thumb->getPositionY() + thumbSize.height + kDragLabelGap);
    m_dragLabel->setVisible(false);
    addChild(m_dragLabel, kDragLabelZ);

    // Must come last, because it moves the bar, the thumb and the drag label. No listener is told
    // of the starting value.
    setValue(kInitialValue, false);
    return true;
}

float MySlider::fractionOfTrack(float x) const {
    const float width = getContentSize().width;
    // Written as a negation so that a NaN width is caught along with zero and negative ones.
    if (!(width > 0)) {
        return 0;
    }
    const float fraction = x / width;
    // Not clamped: on a track 200 wide, x = 150 gives 0.75 and x = 250 gives 1.25. setPercentage()
    // does the limiting.
    return std::isfinite(fraction) ? fraction : 0;
}

int MySlider::valueAtFraction(double fraction) const {
    const double range = static_cast<double>(m_maxValue) - m_minValue;
    // The result lies between min and max, so it fits an int.
    return static_cast<int>(std::lround(m_minValue + range * fraction));
}

void MySlider::setValue(float value, bool notify) {
    // Widened to double before subtracting, since the distance between two ints can overflow an
    // int. A reversed range works too: for 100..0, the value 25 gives -75 / -100 = 0.75.
    const double range = static_cast<double>(m_maxValue) - m_minValue;
    double fraction = range != 0 ? (value - static_cast<double>(m_minValue)) / range : 0;
    // A NaN or infinite value ends up at the minimum, as does any value when minimum and maximum
    // are equal.
    if (!std::isfinite(fraction)) {
        fraction = 0;
    }
    setPercentage(static_cast<float>(fraction), notify);
}

void MySlider::setPercentage(float fraction, bool notify) {
    // NaN fails this comparison and becomes 0 as well. Despite the method's name the argument is a
    // fraction; only the bar works in 0..100.
    if (!(fraction > 0)) {
        fraction = 0;
    } else if (fraction > 1) {
        fraction = 1;
    }
    m_progressBar->setPercentage(100 * fraction);
    m_sliderButton->setPositionX(fraction * getContentSize().width);

    const int value = valueAtFraction(fraction);
    if (m_buttonValueLabel) {
        m_buttonValueLabel->setString(TZUtils::stringFormat("%d", value));
    }
    // An empty format turns the drag label's updates off. Otherwise the format is given exactly
    // one int, so it must not ask for more.
    if (!m_labelFormat.empty()) {
        m_dragLabel->setString(eng::formatString(m_labelFormat.c_str(), value));
        m_dragLabel->setPositionX(m_sliderButton->getPositionX());
        // Needs the new text and position in place, as it measures the label's box in the world.
        keepDragLabelOnScreen();
    }
    // At most one listener is called: m_onValueChangedEnded gets the value only when
    // m_onValueChanged is not set.
    if (notify) {
        if (m_onValueChanged) {
            m_onValueChanged(this, value);
        } else if (m_onValueChangedEnded) {
            m_onValueChangedEnded(this, value);
        }
    }
}

void MySlider::keepDragLabelOnScreen() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Point origin = director->getVisibleOrigin();
    // Takes the visible area as centred in the window: a width of 480 with an origin of 20 ends at
    // 460.
    const float right = director->getWinSize().width - origin.x;
    const eng::Rect box = TZUtils::calculateAABBInWorld(m_dragLabel);
    const float halfWidth = m_dragLabel->boundingBox().size.width / 2;
    // The left edge is tested first, so a label too wide for the screen keeps its beginning in
    // view. halfWidth turns the wanted edge into the position of the label's centre.
    if (box.getMinX() < origin.x) {
        m_dragLabel->setPositionX(convertToNodeSpace(origin).x + kScreenMargin + halfWidth);
    } else if (box.getMaxX() > right) {
        const eng::Point edge(right - kScreenMargin, origin.y);
        m_dragLabel->setPositionX(convertToNodeSpace(edge).x - halfWidth);
    }
}

int MySlider::getValue() const {
    // The bar's percentage serves as the stored value: 40 percent of 0..50 reads as 20. Rounding
    // absorbs the small error of the float.
    return valueAtFraction(m_progressBar->getPercentage() / 100.0);
}

void MySlider::setMinMaxValue(int minValue, int maxValue) {
    // The thumb and bar keep their place, so the value is read on the new scale: halfway changes
    // from 50 to 100 when 0..100 becomes 0..200. The label texts follow at the next
    // setPercentage().
    m_minValue = minValue;
    m_maxValue = maxValue;
}

void MySlider::setEnabled(bool enabled) {
    if (enabled == m_sliderEnabled) {
        return;
    }
    m_sliderEnabled = enabled;
    m_sliderButton->setEnabled(enabled, true);
    // A disabled slider shows its track and thumb without the progress bar.
    m_progressBar->setVisible(enabled);
}

void MySlider::setLabelFormat(const char* format) {
    // Null counts as empty. The drag label keeps its present text until the value is next set.
    m_labelFormat = format ? format : "";
}

void MySlider::showValueOnSliderButton(int fontSize, float scale, const eng::Color3B& color) {
    // The label is made once; later calls are ignored, even with another size, scale or colour.
    if (m_buttonValueLabel) {
        return;
    }
    m_buttonValueLabel = eng::LabelTTF::create(TZUtils::stringFormat("%d", getValue()), "",
                                               static_cast<float>(fontSize));
    m_buttonValueLabel->setScale(scale);
    m_buttonValueLabel->setColor(color);
    const eng::Size thumb = m_sliderButton->getContentSize();
    m_buttonValueLabel->setPosition(thumb.width / 2, thumb.height / 2);
    // As a child of the thumb the label moves with it, and setPercentage() only has to renew the
    // text.
    m_sliderButton->addChild(m_buttonValueLabel);
}

void MySlider::setRotation(float degrees) {
    eng::Sprite::setRotation(degrees);
    // Turning back by the same angle keeps the text level: a slider at 90 degrees with its label
    // at -90 adds up to 0.
    m_dragLabel->setRotation(-degrees);
    // For a negative angle the label hangs by the middle of its right edge, so the text extends to
    // the left of its position.
    m_dragLabel->setAnchorPoint(degrees < 0 ? eng::Point(1, 0.5f) : eng::Point(0.5f, 0.5f));
    if (m_buttonValueLabel) {
        m_buttonValueLabel->setRotation(-degrees);
    }
}
