// MySlider on the headless GL context: the value from the thumb's place, the notify rules, drags
// with and without pause mode, the held look, the number input through the scripted Java side,
// the drag label's screen margin, enabling and rotation.

#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"
#include "toolkit/widgets/my_slider.h"

#include "app/base/app_globals.h"
#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/core/weak_ref.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/progress_timer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;
using tktest::kYellow;

// The held and disabled names are the thumb's name with "-selected" or "-disabled" put before the
// extension. The image lookups in the look tests depend on that pattern, so rename the three
// together.
const char* const kTrack = "imgs/common/slider_light2.png";
const char* const kProgress = "imgs/common/slider_gray.png";
const char* const kThumb = "imgs/common/slider_white.png";
const char* const kThumbHeld = "imgs/common/slider_white-selected.png";
const char* const kThumbDisabled = "imgs/common/slider_white-disabled.png";
constexpr eng::Color4B kGrey{128, 128, 128, 255};

// The track is 200 x 20 and the thumb 20 x 20; a slider at (384, 512) has its track from
// x 284 to 484.
constexpr float kTrackWidth = 200;
constexpr float kThumbSize = 20;

// Handler calls as (kind, value).
using Calls = std::vector<std::pair<std::string, int>>;

// Gives each test freshly written images, in a different flat colour per image, so that a pixel
// read back tells which image is on top. Sliders made here go into the fixture's scene, handler
// calls gather in m_calls, and requests to the platform are read from m_host.
class MySliderTest : public tktest::ToolkitGLTest {
protected:
    // The images must exist before a test creates a slider, because create() returns null when one
    // cannot be loaded. The globals are reset first since the language test changes s_isChina and
    // s_isJap.
    MySliderTest() {
        resetAppGlobalsForTests();
        TZUtils::resetBridgeForTests();
        writeImage(kTrack, kRed, 200, 20);
        writeImage(kProgress, kGreen, 200, 20);
        writeImage(kThumb, kBlue, 20, 20);
        writeImage(kThumbHeld, kYellow, 20, 20);
        writeImage(kThumbDisabled, kGrey, 20, 20);
    }
    // Members are destroyed after this body has run, so the bridge is reset while m_host is still
    // alive.
    ~MySliderTest() override {
        TZUtils::resetBridgeForTests();
        resetAppGlobalsForTests();
    }

    // A failed create() is recorded as a test failure, and null is still returned, so a caller
    // that goes on will dereference it. The caller does not own the result: the scene keeps it
    // until removeFromParent().
    MySlider* makeSlider(int minValue, int maxValue, const char* format = nullptr,
                         eng::Point position = eng::Point(384, 512)) {
        MySlider* slider = MySlider::create(kTrack, kProgress, kThumb, format, minValue, maxValue);
        EXPECT_NE(slider, nullptr);
        if (slider) {
            slider->setPosition(position);
            scene()->addChild(slider);
        }
        return slider;
    }

    // Records every handler of the slider into m_calls; `ended` and `changed` choose which of
    // the two value handlers are set.
    void record(MySlider* slider, bool changed, bool ended) {
        // A false flag leaves an earlier handler in place and does not clear it. A second call on
        // the same slider can therefore add a handler but never take one away.
        if (changed) {
            slider->setOnValueChanged(
                [this](eng::Node*, int value) { m_calls.emplace_back("changed", value); });
        }
        if (ended) {
            slider->setOnValueChangedEnded(
                [this](eng::Node*, int value) { m_calls.emplace_back("ended", value); });
        }
    }

    // The thumb's position is in the slider's coordinates, so the slider does the conversion, not
    // the thumb. At half range the thumb is at (100, 10), which is (384, 512) in the world for the
    // default position.
    static eng::Point thumbInWorld(MySlider* slider) {
        TZSprite* thumb = slider->getSliderButton();
        return slider->convertToWorldSpace(thumb->getPosition());
    }

    void doubleTapThumb(MySlider* slider) {
        // The place is read once, so both taps land on the same point even if a handler moves the
        // thumb in between.
        const eng::Point thumb = thumbInWorld(slider);
        tap(thumb.x, thumb.y);
        tap(thumb.x, thumb.y);
    }

    apptest::ScriptedPlatformHost m_host;
    Calls m_calls;
};

TEST_F(MySliderTest, TheValueComesFromTheThumbsPlaceWithHalvesAwayFromZero) {
    struct Case {
        int minValue;
        int maxValue;
        float fraction;
        int expected;
    };
    // 0.625 of 0..100 is 62.5 and must give 63, where rounding halves to even would give 62. 0.125
    // of -10..10 is -10 + 2.5 = -7.5 and must give -8, where rounding halves upwards would give
    // -7. The last three rows leave the range 0 to 1 or are not a number.
    const Case cases[] = {
        {0, 100, 0.625f, 63}, {0, 100, 0.375f, 38}, {-10, 10, 0.25f, -5}, {-10, 10, 0.125f, -8},
        {0, 100, -0.5f, 0},   {0, 100, 1.5f, 100},  {0, 100, NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.minValue << ".." << c.maxValue << " at " << c.fraction);
        // Sliders of earlier cases stay in the scene at the same place. That does not matter here
        // as no touch is sent; the loops that do touch remove their slider at the end of the case.
        MySlider* slider = makeSlider(c.minValue, c.maxValue);
        slider->setPercentage(c.fraction, false);
        EXPECT_EQ(slider->getValue(), c.expected);
        // The fraction is expected to be held to 0..1 before use, with NaN counted as 0. The bar
        // takes percent and the thumb takes points: 0.625 gives 62.5 on the bar and x 125 on the
        // track.
        const float kept = std::isnan(c.fraction) ? 0 : std::fmin(std::fmax(c.fraction, 0), 1);
        EXPECT_FLOAT_EQ(slider->getProgressBar()->getPercentage(), 100 * kept);
        EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), kept * kTrackWidth);
    }
}

TEST_F(MySliderTest, StartsAtOneHundredKeptInsideTheRange) {
    MySlider* wide = makeSlider(0, 1000);
    EXPECT_EQ(wide->getValue(), 100);
    // The starting 100 lies above the range 1..3, so it is cut to 3 and the thumb begins at the
    // far end.
    MySlider* narrow = makeSlider(1, 3);
    EXPECT_EQ(narrow->getValue(), 3);
    EXPECT_FLOAT_EQ(narrow->getSliderButton()->getPositionX(), kTrackWidth);
    EXPECT_FLOAT_EQ(narrow->getSliderButton()->getPositionY(), 10);
    EXPECT_EQ(narrow->getUserTag(), -1);
    EXPECT_FALSE(narrow->getPauseMovingValueChangedEvent());
}

// With minimum and maximum equal, the span that a value is divided by is zero. The thumb and the
// bar must still get a finite place, for an infinite value too.
TEST_F(MySliderTest, AnEmptyRangeGivesItsMinimumWithTheThumbAtTheStart) {
    MySlider* slider = makeSlider(7, 7);
    EXPECT_EQ(slider->getValue(), 7);
    slider->setValue(50, false);
    EXPECT_EQ(slider->getValue(), 7);
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(slider->getProgressBar()->getPercentage(), 0);
    slider->setValue(INFINITY, false);
    EXPECT_EQ(slider->getValue(), 7);
}

TEST_F(MySliderTest, ADragOnATrackWithoutWidthGivesTheMinimum) {
    MySlider* slider = makeSlider(10, 20);
    slider->setValue(15, false);
    // The width is taken away after the value is set, so the thumb has been placed on the full
    // track beforehand. Its world position is read after this line, so the touch still begins on
    // it.
    slider->setContentSize(eng::Size(0, 20));
    std::vector<int> proposed;
    slider->setOnButtonWillMoveTo([&](eng::Node*, TZMoveEvent*, int value) {
        proposed.push_back(value);
        return true;
    });
    record(slider, true, false);
    const eng::Point thumb = thumbInWorld(slider);
    touchBegin(0, thumb.x, thumb.y);
    touchMove(0, thumb.x + 20, thumb.y);
    touchEnd(0, thumb.x + 20, thumb.y);
    // Dividing the finger's offset by a width of zero gives no usable fraction. The move must then
    // propose the minimum, 10, and report it as a change from 15.
    EXPECT_EQ(proposed, std::vector<int>{10});
    EXPECT_EQ(m_calls, (Calls{{"changed", 10}}));
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), 0);
}

TEST_F(MySliderTest, SetValueNotifiesTheValueChangedHandlerElseTheEndedOne) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(150, false);
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), kTrackWidth);

    record(slider, false, true);
    // The value is already 100 and 150 is cut to 100, yet the handler is called: setValue() with
    // notify reports an unchanged value too, unlike a move in a drag.
    slider->setValue(150, true);
    slider->setValue(20, true);
    slider->setValue(30, false);
    EXPECT_EQ(m_calls, (Calls{{"ended", 100}, {"ended", 20}}));

    m_calls.clear();
    record(slider, true, true);
    // With both handlers set, setValue() calls the value-changed one alone. The ended handler
    // stands in for it when it is missing, as the calls above show.
    slider->setValue(40, true);
    EXPECT_EQ(m_calls, (Calls{{"changed", 40}}));
}

TEST_F(MySliderTest, SetMinMaxValueMovesNothingUntilTheNextSetValue) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(50, false);
    // The slider keeps the thumb's place, not the number. Halfway along the track was 50 of 0..100
    // and now reads as 5 of 0..10. The next setValue(2) puts the thumb at 2 / 10 * 200 = 40.
    slider->setMinMaxValue(0, 10);
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), 100);
    EXPECT_EQ(slider->getValue(), 5);
    slider->setValue(2, false);
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), 40);
}

TEST_F(MySliderTest, ADragReportsEachChangedValueThenTheEndOnce) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(0, false);
    record(slider, true, true);
    // The touch begins on the thumb's centre at the track's left end. Moving to x 334 is 50 of 200
    // points, so 25; the next move changes Y alone; x 409 is 125 points, 62.5 percent, so the
    // value is 63.
    touchBegin(0, 284, 512);
    touchMove(0, 334, 520);
    touchMove(0, 334, 530);
    touchMove(0, 409, 500);
    touchEnd(0, 409, 500);
    // The thumb moves along X only; a move that changes nothing reports nothing.
    EXPECT_EQ(m_calls, (Calls{{"changed", 25}, {"changed", 63}, {"ended", 63}}));
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionY(), 10);
    EXPECT_FLOAT_EQ(slider->getProgressBar()->getPercentage(), 62.5f);
}

TEST_F(MySliderTest, TheThumbStaysOnTheTrack) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(50, false);
    record(slider, true, false);
    touchBegin(0, 384, 512);
    // The finger may leave the thumb and the track without ending the drag. 700 is 416 points from
    // the track's start and is held to 200; 0 is 284 points before it and is held to 0.
    touchMove(0, 700, 900);
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), kTrackWidth);
    touchMove(0, 0, 512);
    EXPECT_FLOAT_EQ(slider->getSliderButton()->getPositionX(), 0);
    touchEnd(0, 0, 512);
    EXPECT_EQ(m_calls, (Calls{{"changed", 100}, {"changed", 0}}));
}

TEST_F(MySliderTest, PauseModeReportsOnceOnRelease) {
    struct Case {
        bool changed;
        bool ended;
        Calls expected;
    };
    // On release the ended handler is preferred. The value-changed handler is called when it is
    // the only one set, so the owner gets a single call with the last value in all three rows.
    const Case cases[] = {
        {true, false, {{"changed", 63}}},
        {true, true, {{"ended", 63}}},
        {false, true, {{"ended", 63}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "changed " << c.changed << " ended " << c.ended);
        m_calls.clear();
        MySlider* slider = makeSlider(0, 100);
        slider->setValue(0, false);
        slider->setPauseMovingValueChangedEvent(true);
        record(slider, c.changed, c.ended);
        touchBegin(0, 284, 512);
        touchMove(0, 334, 512);
        touchMove(0, 409, 512);
        // Both moves have changed the value by now, to 25 and then 63, so an empty list shows that
        // the reports are held back.
        EXPECT_TRUE(m_calls.empty());
        touchEnd(0, 409, 512);
        EXPECT_EQ(m_calls, c.expected);
        // The next case puts its slider in the same place, and this one would otherwise still be
        // there to take its touches.
        slider->removeFromParent();
    }
}

TEST_F(MySliderTest, TheThumbShowsItsHeldLookWhileHeld) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(50, false);
    // -1 is outside 0..100, so the later check for 50 also proves that the handler ran.
    int touched = -1;
    slider->setOnButtonTouchAble([&](eng::Node* node, int value) {
        EXPECT_EQ(node, slider);
        touched = value;
    });
    TZSprite* thumb = slider->getSliderButton();
    stepFrame();
    EXPECT_EQ(pixel(384, 512), kBlue);

    // The file name and the label change within the touch call itself and are checked before a
    // frame is drawn. The pixel needs a stepFrame() first.
    touchBegin(0, 384, 512);
    EXPECT_EQ(touched, 50);
    EXPECT_EQ(thumb->getSpriteFileName(), kThumbHeld);
    EXPECT_TRUE(slider->getDragLabel()->isVisible());
    stepFrame();
    EXPECT_EQ(pixel(384, 512), kYellow);

    touchEnd(0, 384, 512);
    EXPECT_EQ(thumb->getSpriteFileName(), kThumb);
    EXPECT_FALSE(slider->getDragLabel()->isVisible());
    stepFrame();
    EXPECT_EQ(pixel(384, 512), kBlue);
}

TEST_F(MySliderTest, TheThumbTakesTouchesOverTwiceItsSizeAtMinus128Swallowing) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(50, false);
    // The touch handler is registered for the thumb, not for the slider, so the lookup takes the
    // thumb.
    eng::TouchHandler* handler =
        director()->getTouchDispatcher()->findHandler(slider->getSliderButton());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -128);

    int touches = 0;
    slider->setOnButtonTouchAble([&](eng::Node*, int) { ++touches; });
    // The thumb's centre is (384, 512): the rectangle reaches one thumb size from it.
    tap(384 + kThumbSize - 1, 512 + kThumbSize - 1);
    // The accepted square is x 364 to 404 and y 492 to 532. The first two taps are one point
    // inside opposite corners; the next two are two points beyond the right and the lower side,
    // and must leave the count at 2.
    tap(384 - kThumbSize + 1, 512 - kThumbSize + 1);
    EXPECT_EQ(touches, 2);
    tap(384 + kThumbSize + 2, 512);
    tap(384, 512 - kThumbSize - 2);
    EXPECT_EQ(touches, 2);
}

TEST_F(MySliderTest, TheThumbRegistersWithThePriorityItHasAtEntry) {
    // makeSlider() is not used because it adds the slider to the scene at once. The priority has
    // to be changed before addChild(), which is when the thumb registers.
    MySlider* slider = MySlider::create(kTrack, kProgress, kThumb, nullptr, 0, 100);
    ASSERT_NE(slider, nullptr);
    slider->getSliderButton()->touchPriority = -200;
    scene()->addChild(slider);
    eng::TouchHandler* handler =
        director()->getTouchDispatcher()->findHandler(slider->getSliderButton());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -200);
}

TEST_F(MySliderTest, AWillMoveToHandlerSeesTheProposedValueAndCanRefuse) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(0, false);
    std::vector<int> proposed;
    // The handler is asked before the thumb moves, and returning false drops the move. 50 of 200
    // points proposes 25, which is taken; 150 points proposes 75, which is refused, so the value
    // stays 25. The release proposes nothing more.
    slider->setOnButtonWillMoveTo([&](eng::Node*, TZMoveEvent*, int value) {
        proposed.push_back(value);
        return value <= 50;
    });
    touchBegin(0, 284, 512);
    touchMove(0, 334, 512);
    touchMove(0, 434, 512);
    touchEnd(0, 434, 512);
    EXPECT_EQ(proposed, (std::vector<int>{25, 75}));
    EXPECT_EQ(slider->getValue(), 25);
}

TEST_F(MySliderTest, ADoubleTapAsksForANumberInTheLanguageOfTheDevice) {
    struct Case {
        bool china;
        bool japan;
        std::string parameter;
    };
    // When both flags are set, the Chinese title wins.
    const Case cases[] = {
        {false, false, "Input|3|0|0|5"},
        {true, false, "输入|3|0|0|5"},
        {false, true, "入力|3|0|0|5"},
        {true, true, "输入|3|0|0|5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        s_isChina = c.china;
        s_isJap = c.japan;
        // The host serves all the cases, so requests of the previous one have to go before the
        // exact comparison below.
        m_host.clearRequests();
        MySlider* slider = makeSlider(0, 10);
        slider->setValue(5, false);
        int dblClickValue = -1;
        slider->setOnButtonDblClick([&](eng::Node*, int value) { dblClickValue = value; });
        doubleTapThumb(slider);
        // The double-click handler is given 0, not the slider's value of 5. The starting -1 tells
        // that from a handler that never ran.
        EXPECT_EQ(dblClickValue, 0);
        const apptest::PlatformRequest expected{apptest::RequestKind::Reply, 128,
                                                MySlider::kInputDialogTag, c.parameter};
        EXPECT_EQ(m_host.requests(), std::vector<apptest::PlatformRequest>{expected});
        slider->removeFromParent();
    }
}

TEST_F(MySliderTest, ADoubleClickHandlerThatChangesTheValueOpensNoInput) {
    MySlider* slider = makeSlider(0, 10);
    slider->setValue(5, false);
    // The handler runs before the input is asked for. Moving the value from 5 to 8 tells the
    // slider that the double click has been dealt with, so no request goes out.
    slider->setOnButtonDblClick([slider](eng::Node*, int) { slider->setValue(8, false); });
    doubleTapThumb(slider);
    EXPECT_TRUE(m_host.requests().empty());
}

TEST_F(MySliderTest, TheInputsAnswerSetsADifferentValue) {
    struct Case {
        std::string answer;
        Calls expected;
    };
    // An answer counts when "Y" is followed by text. Text without a number reads as 0, a fraction
    // is cut off (7.9 gives 7), and a number too long for an int ends at the limit on its side.
    // "Y5" equals the current value and so reports nothing.
    const Case cases[] = {
        {"Y2", {{"ended", 2}, {"ended", 2}}},
        {"Y5", {}},
        {"N", {}},
        {"Y", {}},
        {"Yabc", {{"ended", 0}, {"ended", 0}}},
        {"Y7.9", {{"ended", 7}, {"ended", 7}}},
        {"Y123456789012345678901234567890", {{"ended", 10}, {"ended", 10}}},
        {"Y-123456789012345678901234567890", {{"ended", 0}, {"ended", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        m_host.setReplyAnswer(128, c.answer);
        MySlider* slider = makeSlider(0, 10);
        slider->setValue(5, false);
        // With the ended handler alone, a new value is reported twice: once by the notifying set,
        // which falls back to this handler, and once as the end of the input. With both handlers
        // set it is one call to each, as the next test shows.
        record(slider, false, true);
        doubleTapThumb(slider);
        // Each release of the double tap reports the end of its gesture.
        EXPECT_EQ(m_calls, (Calls{{"ended", 5}, {"ended", 5}}));
        m_calls.clear();
        // The scripted answer is delivered in a later frame, not during the tap. That lets the
        // calls of the taps be checked and cleared before it arrives.
        stepFrames(3);
        EXPECT_EQ(m_calls, c.expected);
        m_calls.clear();
        slider->removeFromParent();
    }
}

TEST_F(MySliderTest, AnAnswerForAnotherTagIsIgnored) {
    MySlider* slider = makeSlider(0, 10);
    slider->setValue(5, false);
    record(slider, true, true);
    // The callback is called directly, without the host. A wrong tag and a null answer must both
    // be ignored before the matching "Y3" is accepted.
    slider->onActionCallback(MySlider::kInputDialogTag + 1, "Y2");
    slider->onActionCallback(MySlider::kInputDialogTag, nullptr);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(slider->getValue(), 5);
    slider->onActionCallback(MySlider::kInputDialogTag, "Y3");
    EXPECT_EQ(m_calls, (Calls{{"changed", 3}, {"ended", 3}}));
}

TEST_F(MySliderTest, ASliderDestroyedBeforeTheAnswerIsNeverReached) {
    m_host.setReplyAnswer(128, "Y2");
    MySlider* slider = makeSlider(0, 10);
    slider->setValue(5, false);
    record(slider, true, true);
    // The scene is then the slider's only owner.
    stepFrame();
    // This leaves a request waiting, with its answer due in a later frame.
    doubleTapThumb(slider);
    m_calls.clear();
    eng::WeakRef<MySlider> weak(slider);
    slider->removeFromParent();
    // Checks that the slider is really gone. If something still owned it, the empty list at the
    // end would prove nothing about a late answer.
    ASSERT_FALSE(weak);
    stepFrames(3);
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(MySliderTest, TheDragLabelStaysFivePointsInsideTheVisibleArea) {
    // 600 pixels across: the visible area is x 84 to 684 of the 768-point window.
    useFrame(600, 1024);
    ASSERT_FLOAT_EQ(director()->getVisibleOrigin().x, 84);
    // The track runs from x 84 to 284, so at value 0 the thumb is on the visible area's left edge.
    // A label centred over it would stick out, and is pushed in to 84 + 5 = 89. The right slider
    // mirrors this at 684 - 5 = 679.
    MySlider* left = makeSlider(0, 100, "%d%%", eng::Point(184, 300));
    left->setValue(0, false);
    eng::LabelTTF* label = left->getDragLabel();
    EXPECT_EQ(label->getString(), "0%");
    EXPECT_NEAR(TZUtils::calculateAABBInWorld(label).getMinX(), 89, 0.01);

    MySlider* right = makeSlider(0, 100, "%d%%", eng::Point(584, 600));
    right->setValue(100, false);
    EXPECT_EQ(right->getDragLabel()->getString(), "100%");
    EXPECT_NEAR(TZUtils::calculateAABBInWorld(right->getDragLabel()).getMaxX(), 679, 0.01);

    // Away from the edges the label sits over the thumb.
    right->setValue(50, false);
    EXPECT_FLOAT_EQ(right->getDragLabel()->getPositionX(), 100);
    EXPECT_FLOAT_EQ(right->getDragLabel()->getPositionY(), 10 + kThumbSize + 35);
}

TEST_F(MySliderTest, WithoutALabelFormatTheDragLabelStaysEmpty) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(40, false);
    EXPECT_EQ(slider->getDragLabel()->getString(), "");
    slider->setLabelFormat("v=%d");
    slider->setValue(41, false);
    EXPECT_EQ(slider->getDragLabel()->getString(), "v=41");
    // A null format stops the updates but does not clear the label, so the text of the last
    // formatted value stays.
    slider->setLabelFormat(nullptr);
    slider->setValue(42, false);
    EXPECT_EQ(slider->getDragLabel()->getString(), "v=41");
}

TEST_F(MySliderTest, TheValueOnTheThumbFollowsTheValue) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(30, false);
    slider->showValueOnSliderButton(18, 0.5f, eng::Color3B{1, 2, 3});
    eng::LabelTTF* label = slider->getButtonValueLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), slider->getSliderButton());
    EXPECT_EQ(label->getString(), "30");
    EXPECT_FLOAT_EQ(label->getScale(), 0.5f);
    EXPECT_EQ(label->getColor(), (eng::Color3B{1, 2, 3}));
    // The label is a child of the thumb and moves with it, so its place is the middle of the 20 x
    // 20 thumb and does not depend on the value.
    EXPECT_EQ(label->getPosition(), eng::Point(10, 10));
    slider->setValue(31, false);
    EXPECT_EQ(label->getString(), "31");
    // A second call reuses the existing label. A new one would leave two numbers on top of each
    // other, which the child count rules out.
    slider->showValueOnSliderButton(30, 1, eng::Color3B{});
    EXPECT_EQ(slider->getButtonValueLabel(), label);
    EXPECT_EQ(slider->getSliderButton()->getChildrenCount(), 1u);
}

TEST_F(MySliderTest, DisablingShowsTheThumbsDisabledLookAndHidesTheBar) {
    MySlider* slider = makeSlider(0, 100);
    slider->setValue(50, false);
    TZSprite* thumb = slider->getSliderButton();
    // The suffix has to be set before disabling, since it forms the name of the image shown then:
    // the thumb's name with "-disabled" before the extension.
    thumb->setDisabledSpriteSuffix("-", "disabled");
    slider->setEnabled(false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(thumb->isEnabled());
    EXPECT_FALSE(slider->getProgressBar()->isVisible());
    EXPECT_EQ(thumb->getSpriteFileName(), kThumbDisabled);
    stepFrame();
    EXPECT_EQ(pixel(384, 512), kGrey);
    // Left of the thumb the track shows where the bar was.
    EXPECT_EQ(pixel(300, 512), kRed);

    int touches = 0;
    slider->setOnButtonTouchAble([&](eng::Node*, int) { ++touches; });
    tap(384, 512);
    EXPECT_EQ(touches, 0);

    slider->setEnabled(true);
    EXPECT_TRUE(slider->getProgressBar()->isVisible());
    EXPECT_EQ(thumb->getSpriteFileName(), kThumb);
    stepFrame();
    // The bar fills the track from the left up to the thumb.
    EXPECT_EQ(pixel(300, 512), kGreen);
    EXPECT_EQ(pixel(470, 512), kRed);

    // An unchanged state leaves the thumb and the bar alone.
    thumb->setEnabled(false, true);
    slider->getProgressBar()->setVisible(false);
    slider->setEnabled(true);
    EXPECT_FALSE(thumb->isEnabled());
    EXPECT_FALSE(slider->getProgressBar()->isVisible());
}

TEST_F(MySliderTest, RotationKeepsTheLabelsUpright) {
    MySlider* slider = makeSlider(0, 100, "%d");
    slider->showValueOnSliderButton(12, 1, eng::Color3B{255, 255, 255});
    slider->setRotation(-90);
    EXPECT_FLOAT_EQ(slider->getRotation(), -90);
    // The label's rotation is the negative of the slider's, so the two cancel out. At -90 the
    // anchor also moves to the middle of the label's right edge; at 30 it is back at the centre.
    EXPECT_FLOAT_EQ(slider->getDragLabel()->getRotation(), 90);
    EXPECT_FLOAT_EQ(slider->getButtonValueLabel()->getRotation(), 90);
    EXPECT_EQ(slider->getDragLabel()->getAnchorPoint(), eng::Point(1, 0.5f));
    slider->setRotation(30);
    EXPECT_FLOAT_EQ(slider->getDragLabel()->getRotation(), -30);
    EXPECT_EQ(slider->getDragLabel()->getAnchorPoint(), eng::Point(0.5f, 0.5f));
}

TEST_F(MySliderTest, AMissingImageGivesNoSliderAndALogLine) {
    std::vector<std::string> lines;
    // The sink writes into the local vector by reference, so the previous sink has to be restored
    // before the test returns.
    eng::LogSink previous =
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(MySlider::create("imgs/common/none.png", kProgress, kThumb, nullptr, 0, 100),
              nullptr);
    EXPECT_EQ(MySlider::create(kTrack, kProgress, "imgs/common/none.png", nullptr, 0, 100),
              nullptr);
    // A null file name must fail like a missing file, and is logged as "(null)".
    EXPECT_EQ(MySlider::create(kTrack, nullptr, kThumb, nullptr, 0, 100), nullptr);
    eng::setLogSink(previous);
    // Searches for a part of a line, so other log lines and added prefixes do not disturb the
    // checks.
    auto mentions = [&](const std::string& text) {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(mentions("MySlider: cannot load the track image imgs/common/none.png"));
    EXPECT_TRUE(mentions("MySlider: cannot load the thumb image imgs/common/none.png"));
    EXPECT_TRUE(mentions("MySlider: cannot load the progress image (null)"));
}

TEST_F(MySliderTest, TheUserTagAndThePauseFlagAreKept) {
    MySlider* slider = makeSlider(0, 100);
    // 2.5 shows that the tag keeps its fraction. Both values differ from the starting ones, -1 and
    // false, so a setter that did nothing would be noticed.
    slider->setUserTag(2.5f);
    slider->setPauseMovingValueChangedEvent(true);
    EXPECT_FLOAT_EQ(slider->getUserTag(), 2.5f);
    EXPECT_TRUE(slider->getPauseMovingValueChangedEvent());
}

} // namespace
