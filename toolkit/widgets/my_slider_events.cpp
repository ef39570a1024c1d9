// MySlider: the thumb's handlers and the number input.
#include "toolkit/widgets/my_slider.h"

#include "toolkit/nodes/tz_sprite.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/render/progress_timer.h"
#include "engine/text/label_ttf.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// Turns what the finger does to the thumb into bar positions and handler calls. The owner may
// refuse a proposed place; once the thumb has moved, its x is written to the bar, and the value
// reported for the drag is read back from there. A double tap opens the platform's input instead,
// whose answer reaches onActionCallback later and goes through setValue.
const char* const kHeldSeparator = "-";
const char* const kHeldSuffix = "selected";
// The platform input's kind for numbers.
constexpr char kNumberInputKind = '3';

const char* inputTitle() {
    if (s_isChina) {
        return "输入";
    }
    return s_isJap ? "入力" : "Input";
}

// The leading integer of the text (0 when there is none), clamped to the int range.
int leadingInteger(const char* text) {
    // strtoll stops at the first character that does not fit a number and saturates on overflow:
    // "12.7" gives 12, and thirty digits still end at INT_MAX.
    const long long number = std::strtoll(text, nullptr, 10);
    if (number > INT_MAX) {
        return INT_MAX;
    }
    if (number < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(number);
}

} // namespace

void MySlider::onSliderButtonTouchAble(eng::Node* /*node*/, eng::Touch* /*touch*/) {
    m_sliderButton->loadSpriteTextureAddSuffix(kHeldSeparator, kHeldSuffix, false);
    m_dragLabel->setVisible(true);
    if (m_onButtonTouchAble) {
        m_onButtonTouchAble(this, getValue());
    }
}

bool MySlider::onSliderButtonWillMoveTo(eng::Node* /*node*/, TZMoveEvent* event) {
    if (!m_onButtonWillMoveTo) {
        return true;
    }
    // The thumb is not there yet, so the event's x is used: a quarter of the track in a range of 0
    // to 10 is 2.5, offered as 3.
    return m_onButtonWillMoveTo(this, event, valueAtFraction(fractionOfTrack(event->x)));
}

void MySlider::onSliderButtonMoving(eng::Node* /*node*/, TZMoveEvent* /*event*/) {
    // Percentages are compared, not integers: in a range of 0 to 10, going from 31 to 32 percent
    // reports 3 again.
    const float before = m_progressBar->getPercentage();
    // With notify, the change-ended handler would be called in mid-drag when no value-changed one
    // is set.
    setPercentage(fractionOfTrack(m_sliderButton->getPositionX()), false);
    if (!m_pauseMovingValueChangedEvent && m_onValueChanged &&
        m_progressBar->getPercentage() != before) {
        m_onValueChanged(this, getValue());
    }
}

void MySlider::onSliderButtonTouchEnded(eng::Node* /*node*/, TZMoveEvent* /*event*/) {
    m_sliderButton->loadSpriteTextureRemoveSuffix(kHeldSeparator, false);
    m_dragLabel->setVisible(false);
    if (m_onValueChangedEnded) {
        m_onValueChangedEnded(this, getValue());
    } else if (m_pauseMovingValueChangedEvent && m_onValueChanged) {
        m_onValueChanged(this, getValue());
    }
}

void MySlider::onSliderButtonDoubleClick(eng::Node* /*node*/, eng::Touch* /*touch*/) {
    const int before = getValue();
    if (m_onButtonDblClick) {
        m_onButtonDblClick(this, 0);
    }
    if (getValue() != before) {
        return;
    }
    // The bridge holds the receiver weakly: a slider gone before the answer is not called.
    TZUtils::showInputDialog(inputTitle(), std::to_string(before).c_str(), kInputDialogTag, this,
                             actioncallback_selector(MySlider::onActionCallback), kNumberInputKind,
                             0, false);
}

void MySlider::onActionCallback(int tag, const char* value) {
    // A bare "Y" is dropped here, while "Yabc" passes and reads as 0.
    if (tag != kInputDialogTag || !value || value[0] != 'Y' || value[1] == '\0') {
        return;
    }
    const int number = leadingInteger(value + 1);
    if (number == getValue()) {
        return;
    }
    // In a range of 0 to 100 an entry of 150 is the fraction 1.5, kept at 1, so the handler below
    // gets getValue, 100, not the number typed.
    setValue(static_cast<float>(number), true);
    if (m_onValueChangedEnded) {
        m_onValueChangedEnded(this, getValue());
    }
}
