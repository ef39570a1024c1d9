#pragma once
// MySlider: the value slider of the settings panels and dialogs. A horizontal track (the
// slider's own image) with a progress bar filled from the left up to a thumb that the finger
// drags along X; the thumb's place maps to an integer value in [min, max]. While the thumb is
// held a value label floats above it, and a double tap opens the platform's number input.
//
// The value is not stored: it is derived from the bar's percentage, min + (max - min) * P / 100
// taken to the nearest integer, halves away from zero. An empty range (min = max) gives min.
//
// All touch handling sits on the thumb (a TZSprite at priority -128, swallowing); its handlers
// are the slider's own members. The thumb registers when it enters the scene, with the priority
// it has then, so owners may change it through getSliderButton() before that.
//
// Handlers take (slider, value). In pause mode a drag reports nothing while moving and once on
// release. Main thread only.

#include "toolkit/base/tz_move_event.h"

#include "engine/core/color.h"
#include "engine/render/sprite.h"

#include <functional>
#include <string>

namespace eng {
class LabelTTF;
class ProgressTimer;
class Touch;
} // namespace eng

class TZSprite;

using MySliderValueHandler = std::function<void(eng::Node*, int)>;
// (slider, move event, value at the proposed thumb x): whether the thumb may move there.
using MySliderWillMoveHandler = std::function<bool(eng::Node*, TZMoveEvent*, int)>;

class MySlider : public eng::Sprite {
public:
    // The request tag of the number input.
    static constexpr int kInputDialogTag = 5749;

    // An autoreleased slider, or null (logged) when one of the images cannot be loaded. A null
    // label format means none.
    static MySlider* create(const char* trackImage, const char* progressImage,
                            const char* thumbImage, const char* labelFormat, int minValue,
                            int maxValue);

    using eng::Sprite::init;
    bool init(const char* trackImage, const char* progressImage, const char* thumbImage,
              const char* labelFormat, int minValue, int maxValue);

    // setPercentage((value - min) / (max - min), notify); an empty range, or a fraction that is
    // not finite, counts as 0.
    void setValue(float value, bool notify);
    // The fraction is kept in 0..1 (NaN counts as 0). With notify: the value-changed handler,
    // or the change-ended one when there is none.
    void setPercentage(float fraction, bool notify);
    int getValue() const;
    // Stores the range only: thumb and bar keep their place until the next setValue.
    void setMinMaxValue(int minValue, int maxValue);
    int getMinValue() const { return m_minValue; }
    int getMaxValue() const { return m_maxValue; }
    // No effect when unchanged; else the thumb's disabled look and the bar shown only while
    // enabled.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_sliderEnabled; }
    // Null means none: the drag label's text is then never set.
    void setLabelFormat(const char* format);
    const std::string& getLabelFormat() const { return m_labelFormat; }
    // The first call puts a label of the value ("%d", default font) at the thumb's centre;
    // later calls do nothing.
    void showValueOnSliderButton(int fontSize, float scale, const eng::Color3B& color);

    TZSprite* getSliderButton() const { return m_sliderButton; }
    eng::ProgressTimer* getProgressBar() const { return m_progressBar; }
    eng::LabelTTF* getDragLabel() const { return m_dragLabel; }
    // Null until showValueOnSliderButton.
    eng::LabelTTF* getButtonValueLabel() const { return m_buttonValueLabel; }

    // Rotates the slider; both labels turn back by the angle so their text stays upright, and
    // the drag label's anchor becomes (1, 0.5) for a negative angle, else (0.5, 0.5).
    void setRotation(float degrees) override;

    virtual bool getPauseMovingValueChangedEvent() const { return m_pauseMovingValueChangedEvent; }
    virtual void setPauseMovingValueChangedEvent(bool pause) {
        m_pauseMovingValueChangedEvent = pause;
    }
    virtual float getUserTag() const { return m_userTag; }
    virtual void setUserTag(float tag) { m_userTag = tag; }

    // Each stores a copy; an empty function clears the handler.
    void setOnValueChanged(const MySliderValueHandler& handler) { m_onValueChanged = handler; }
    void setOnValueChangedEnded(const MySliderValueHandler& handler) {
        m_onValueChangedEnded = handler;
    }
    // Called with the value 0.
    void setOnButtonDblClick(const MySliderValueHandler& handler) { m_onButtonDblClick = handler; }
    void setOnButtonTouchAble(const MySliderValueHandler& handler) {
        m_onButtonTouchAble = handler;
    }
    void setOnButtonWillMoveTo(const MySliderWillMoveHandler& handler) {
        m_onButtonWillMoveTo = handler;
    }

    // The thumb's handlers.
    // The held look ("-selected"), the drag label shown, then the touch-able handler.
    void onSliderButtonTouchAble(eng::Node* node, eng::Touch* touch);
    // Allowed without a will-move-to handler; else its answer.
    bool onSliderButtonWillMoveTo(eng::Node* node, TZMoveEvent* event);
    // The value follows the thumb; reported when it changed, unless paused.
    void onSliderButtonMoving(eng::Node* node, TZMoveEvent* event);
    // The normal look, the drag label hidden, then the change-ended handler, or in pause mode
    // the value-changed one when there is no change-ended handler.
    void onSliderButtonTouchEnded(eng::Node* node, TZMoveEvent* event);
    // The double-click handler; when the value is still the same afterwards, the number input.
    void onSliderButtonDoubleClick(eng::Node* node, eng::Touch* touch);
    // The number input's answer: "Y" and a leading integer (none reads as 0, clamped to the int
    // range) sets a value that differs, then reports the change-ended handler once more.
    void onActionCallback(int tag, const char* value);

private:
    // The fraction of the track a thumb x stands for; 0 for a track without width.
    float fractionOfTrack(float x) const;
    // The nearest integer to min + (max - min) * fraction, halves away from zero.
    int valueAtFraction(double fraction) const;
    // Keeps the drag label 5 points inside the visible area.
    void keepDragLabelOnScreen();

    eng::ProgressTimer* m_progressBar = nullptr;
    TZSprite* m_sliderButton = nullptr;
    eng::LabelTTF* m_dragLabel = nullptr;
    std::string m_labelFormat;
    int m_minValue = 0;
    int m_maxValue = 0;
    bool m_sliderEnabled = true;
    eng::LabelTTF* m_buttonValueLabel = nullptr;
    MySliderValueHandler m_onValueChanged;
    MySliderValueHandler m_onValueChangedEnded;
    MySliderValueHandler m_onButtonDblClick;
    MySliderValueHandler m_onButtonTouchAble;
    MySliderWillMoveHandler m_onButtonWillMoveTo;
    bool m_pauseMovingValueChangedEvent = false;
    float m_userTag = -1;
};
