// MySwitch and MyFPSLabel on the headless GL context: the dot's places and the track's tint
// read back, the delayed event of a click, and the frame-rate figure under stepped time.

#include "toolkit/tests/gl/toolkit_gl_fixture.h"
#include "toolkit/widgets/my_fps_label.h"
#include "toolkit/widgets/my_switch.h"

#include "engine/core/log.h"
#include "engine/core/weak_ref.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using tktest::kBlue;

constexpr eng::Color4B kWhite{255, 255, 255, 255};

// A 100 x 50 track at (384, 512): its lower-left corner is (334, 487). The 40 x 40 dot keeps a
// margin of 5: its centre is at x 25 off and 75 on.
constexpr float kTrackLeft = 334;
constexpr float kTrackBottom = 487;

class MySwitchTest : public tktest::ToolkitGLTest {
protected:
    MySwitchTest() {
        writeImage(MySwitch::kTrackImage, kWhite, 100, 50);
        writeImage(MySwitch::kDotImage, kBlue, 40, 40);
    }

    MySwitch* makeSwitch(bool white, bool on) {
        MySwitch* control = MySwitch::create(white, on);
        EXPECT_NE(control, nullptr);
        if (control) {
            control->setPosition(384, 512);
            control->setOnValueChangedCallback(
                [this](eng::Node*, bool value) { m_events.push_back(value); });
            scene()->addChild(control);
        }
        return control;
    }

    // The grey of the track where the dot is not, and the blue of the dot's centre, as drawn.
    eng::Color4B trackPixel(bool on) {
        stepFrame();
        return pixel(kTrackLeft + (on ? 10 : 90), kTrackBottom + 25);
    }
    eng::Color4B dotPixel(bool on) { return pixel(kTrackLeft + (on ? 75 : 25), kTrackBottom + 25); }

    std::vector<bool> m_events;
};

TEST_F(MySwitchTest, TheTrackIsTintedByThemeAndStateAtOnce) {
    struct Case {
        bool white;
        bool on;
        uint8_t grey;
        float dotX;
    };
    const Case cases[] = {
        {true, true, 102, 75},
        {true, false, 204, 25},
        {false, true, 34, 75},
        {false, false, 34, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "white " << c.white << " on " << c.on);
        MySwitch* control = makeSwitch(c.white, c.on);
        EXPECT_EQ(control->isSwitchOn(), c.on);
        EXPECT_EQ(control->getSwitchDot()->getPosition(), eng::Point(c.dotX, 25));
        EXPECT_EQ(trackPixel(c.on), (eng::Color4B{c.grey, c.grey, c.grey, 255}));
        // The dot is not tinted.
        EXPECT_EQ(dotPixel(c.on), kBlue);
        control->removeFromParent();
    }
    EXPECT_TRUE(m_events.empty());
}

TEST_F(MySwitchTest, SettingTheCurrentStateDoesNothing) {
    MySwitch* control = makeSwitch(true, true);
    control->setSwitchOn(true, true, true);
    control->setSwitchOn(true, true, false);
    stepSeconds(0.2);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(control->getSwitchDot()->getNumberOfRunningActions(), 0u);
}

TEST_F(MySwitchTest, WithoutAnimationTheEventComesAtOnceAndOnlyWithNotify) {
    MySwitch* control = makeSwitch(true, false);
    control->setSwitchOn(true, false, false);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(trackPixel(true), (eng::Color4B{102, 102, 102, 255}));
    control->setSwitchOn(false, true, false);
    EXPECT_EQ(m_events, std::vector<bool>{false});
    EXPECT_EQ(control->getSwitchDot()->getPosition(), eng::Point(25, 25));
}

TEST_F(MySwitchTest, AClickFiresTheEventWhenTheDotArrives) {
    MySwitch* control = makeSwitch(true, false);
    // The states the owner's click handler sees: the toggle has started before it runs.
    std::vector<bool> clicks;
    control->setOnClick([&](eng::Node*, eng::Touch*) { clicks.push_back(control->isSwitchOn()); });
    tap(384, 512);
    EXPECT_EQ(clicks, std::vector<bool>{true});
    stepFrames(4);
    EXPECT_TRUE(m_events.empty());
    // Still the off tint while the dot slides (the fifth frame, 83 ms).
    EXPECT_EQ(trackPixel(false), (eng::Color4B{204, 204, 204, 255}));
    EXPECT_TRUE(m_events.empty());
    stepFrames(2);
    EXPECT_EQ(m_events, std::vector<bool>{true});
    EXPECT_EQ(control->getSwitchDot()->getPosition(), eng::Point(75, 25));
    EXPECT_EQ(trackPixel(true), (eng::Color4B{102, 102, 102, 255}));

    // A second click before the dot arrives takes over the slide: one event, the last state.
    m_events.clear();
    tap(384, 512);
    stepFrames(2);
    tap(384, 512);
    stepSeconds(0.2);
    EXPECT_EQ(m_events, std::vector<bool>{true});
    EXPECT_EQ(clicks, (std::vector<bool>{true, false, true}));
}

TEST_F(MySwitchTest, TakesClicksAtMinus128Swallowing) {
    MySwitch* control = makeSwitch(false, false);
    eng::TouchHandler* handler = director()->getTouchDispatcher()->findHandler(control);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getPriority(), -128);
    EXPECT_TRUE(control->swallowTouches);
    EXPECT_FALSE(control->effectOnClick);
}

TEST_F(MySwitchTest, ASwitchRemovedWhileItsDotSlidesIsNeverCalledBack) {
    MySwitch* control = makeSwitch(true, false);
    stepFrame();
    eng::Sprite* dot = control->getSwitchDot();
    dot->retain();
    eng::WeakRef<MySwitch> weak(control);
    control->setSwitchOn(true, true, true);
    // Without clean-up the slide is only paused with the switch.
    control->removeFromParentAndCleanup(false);
    ASSERT_FALSE(weak);
    // The dot lives on in another parent; its slide must not call into the switch.
    scene()->addChild(dot);
    dot->release();
    stepSeconds(0.2);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(MySwitchTest, AMissingImageGivesNoSwitchAndALogLine) {
    std::vector<std::string> lines;
    eng::LogSink previous =
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
    std::filesystem::remove(m_dir.file(MySwitch::kTrackImage));
    EXPECT_EQ(MySwitch::create(true, true), nullptr);
    eng::setLogSink(previous);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "MySwitch: cannot load the track image imgs/common/switch_white.png"),
              lines.end());
}

TEST_F(MySwitchTest, ThePackagedImagesMakeAWorkingSwitch) {
    clearCaches();
    eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
    MySwitch* control = makeSwitch(true, true);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getContentSize(), eng::Size(100, 50));
    EXPECT_EQ(control->getSwitchDot()->getContentSize(), eng::Size(40, 40));
    // The track's middle away from the dot shows the grey tint of the white track.
    EXPECT_EQ(trackPixel(true), (eng::Color4B{102, 102, 102, 255}));
    // The dot stands out light over it.
    const eng::Color4B dot = dotPixel(true);
    EXPECT_GT(dot.r, 230);
    EXPECT_EQ(dot.a, 255);
}

class MyFPSLabelTest : public tktest::ToolkitGLTest {
protected:
    MyFPSLabel* makeLabel() {
        MyFPSLabel* label = MyFPSLabel::create();
        EXPECT_NE(label, nullptr);
        if (label) {
            scene()->addChild(label);
        }
        return label;
    }
};

TEST_F(MyFPSLabelTest, ShowsTheFrameRateRefreshedAboutTwiceASecond) {
    struct Case {
        float dt;
        std::string shown;
    };
    const Case cases[] = {{1.0f / 60, "60.0"}, {1.0f / 30, "30.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        MyFPSLabel* label = makeLabel();
        EXPECT_EQ(label->getString(), "00.0");
        EXPECT_EQ(label->getItemWidth(), 12);
        EXPECT_EQ(label->getItemHeight(), 32);
        EXPECT_EQ(label->getStartChar(), static_cast<unsigned>('.'));
        EXPECT_EQ(label->getTexture(), director()->getStatsTexture());
        // Not before half a second has gathered.
        stepSeconds(0.45, c.dt);
        EXPECT_EQ(label->getString(), "00.0");
        int refreshes = 0;
        for (int frame = 0; frame < static_cast<int>(10 / c.dt); ++frame) {
            stepFrame(c.dt);
            refreshes += label->getFrames() == 0 ? 1 : 0;
        }
        EXPECT_EQ(label->getString(), c.shown);
        EXPECT_GE(refreshes, 19);
        EXPECT_LE(refreshes, 20);
        label->removeFromParent();
    }
}

TEST_F(MyFPSLabelTest, RefreshesOnlyPastHalfASecond) {
    MyFPSLabel* label = makeLabel();
    label->update(0.25f);
    label->update(0.25f);
    EXPECT_EQ(label->getString(), "00.0");
    label->update(0.25f);
    EXPECT_FLOAT_EQ(label->getFps(), 4);
    EXPECT_EQ(label->getString(), "4.0");
    // The counters started again: two frames over 0.6 s.
    label->update(0.3f);
    label->update(0.3f);
    EXPECT_EQ(label->getString(), "3.3");
}

TEST_F(MyFPSLabelTest, NeedsTheStatisticsTexture) {
    eng::Texture2D* texture = director()->getStatsTexture();
    ASSERT_NE(texture, nullptr);
    std::vector<std::string> lines;
    eng::LogSink previous =
        eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
    director()->setStatsTexture(nullptr);
    EXPECT_EQ(MyFPSLabel::create(), nullptr);
    director()->setStatsTexture(texture);
    eng::setLogSink(previous);
    EXPECT_EQ(lines,
              std::vector<std::string>{"MyFPSLabel: the director has no statistics texture"});
}

} // namespace
