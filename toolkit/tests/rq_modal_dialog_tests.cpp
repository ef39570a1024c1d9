// RQModalDialog on the steppable director: capture, outside clicks, close timing, animations,
// the stack, the back key and the non-blocking panel path. Contents are toolkit layers with a
// set size (no textures needed); controls are the mixin's test carriers.

#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/tests/tz_base_test_carrier.h"

#include "app/shell/app_hooks.h"
#include "app/tests/app_shell_fixture.h"
#include "engine/core/array.h"
#include "engine/input/keypad_dispatcher.h"
#include "engine/render/layer_color.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Window 768 x 1024; the content is 200 x 100 with its lower-left corner at (284, 462).
constexpr float kContentX = 284;
constexpr float kContentY = 462;
constexpr float kContentW = 200;
constexpr float kContentH = 100;
// The inside point is the centre of the content: 284 + 200 / 2 = 384 and 462 + 100 / 2 = 512.
constexpr float kInsideX = 384;
constexpr float kInsideY = 512;
constexpr float kOutsideX = 50;
constexpr float kOutsideY = 50;

// Points at the running test's list so that callbacks without access to the fixture can record
// into it. It is null outside a DialogTest, and note then drops the event.
std::vector<std::string>* g_events = nullptr;

void note(const std::string& event) {
    if (g_events) {
        g_events->push_back(event);
    }
}

// Records the removal hook under one of two names, depending on whether the dialog still has a
// parent. A test can so tell a hook that runs before the dialog is detached from one that runs
// after.
class RecordingDialog : public RQModalDialog {
public:
    static RecordingDialog* create(TZBase* content) {
        return eng::create<RecordingDialog>(content);
    }
    void doEventWillRemove() override {
        note(getParent() ? "will-remove" : "will-remove-orphan");
        RQModalDialog::doEventWillRemove();
    }
};

// Takes the outside click through a target and a selector. A back key press arrives here with a
// null touch, so it gets an event name of its own.
class OutsideTarget : public eng::Object {
public:
    void onOutside(RQModalDialog* /*dialog*/, eng::Touch* touch) {
        note(touch ? "outside" : "outside-null");
    }
};

// The dialog stack, the time of the last back key press and the moving touch id are static and
// outlive a test. The constructor resets them, so each test starts with an empty stack and no back
// key wait left over.
class DialogTest : public hltest::SceneTest {
protected:
    DialogTest() {
        g_events = &events;
        RQModalDialog::clearModalDialogArray();
        RQModalDialog::s_keyBackClickedTime = 0;
        TZBase::globalMovingTouchId = -1;
    }
    ~DialogTest() override {
        RQModalDialog::clearModalDialogArray();
        // The list is a member and is destroyed after this body, so the global pointer must be
        // cleared here or it would dangle.
        g_events = nullptr;
    }

    static TZLayer* makeContent() {
        TZLayer* content = TZLayer::create();
        content->setContentSize(eng::Size(kContentW, kContentH));
        content->setPosition(kContentX, kContentY);
        // Controls inside do not change the content's box.
        content->setIncludeChildrenForRect(false);
        return content;
    }

    // A dialog around a new content, in the scene above everything, reporting outside clicks
    // and closes into `events`.
    RecordingDialog* addDialog(TZLayer* content = nullptr) {
        RecordingDialog* dialog = RecordingDialog::create(content ? content : makeContent());
        dialog->setOnClickOutside(&m_target, rqoutside_selector(OutsideTarget::onOutside));
        dialog->setOnClosed(
            [](eng::Node*, bool removed) { note(removed ? "closed:removed" : "closed:kept"); });
        scene()->addChild(dialog, 100);
        return dialog;
    }

    // Builds a carrier that adds one to the counter on each click. The counter is captured by
    // pointer, so it has to outlive the last touch sent to the carrier.
    static TestCarrier* clickCounter(float width, float height, int priority, bool swallow,
                                     int* clicks) {
        TestCarrier* carrier = TestCarrier::create(width, height);
        carrier->setTouchPriorityInfo(priority, swallow, true, false, false, false);
        carrier->setOnClick([clicks](eng::Node*, eng::Touch*) { ++*clicks; });
        return carrier;
    }

    void back() {
        director()->getKeypadDispatcher()->dispatchKeypadMSG(eng::KeypadDispatcher::BACK);
    }

    // The array may not exist, which counts as an empty stack.
    static unsigned stackCount() {
        return RQModalDialog::s_modalDialogArray ? RQModalDialog::s_modalDialogArray->count() : 0;
    }

    std::vector<std::string> events;
    OutsideTarget m_target;
};

TEST_F(DialogTest, CreatedHiddenWithTheContentDisabledAndCaptureSettings) {
    TZLayer* content = makeContent();
    RQModalDialog* dialog = RQModalDialog::create(content);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(content->isEnabled());
    EXPECT_EQ(dialog->touchPriority, RQModalDialog::kDialogTouchPriority);
    EXPECT_TRUE(dialog->swallowTouches);
    EXPECT_EQ(content->touchPriority, RQModalDialog::kContentTouchPriority);
    EXPECT_EQ(content->getParent(), dialog);
    EXPECT_EQ(dialog->getMask()->getOpacity(), 0);
    EXPECT_EQ(dialog->getMaskOpacity(), 150);
    EXPECT_FLOAT_EQ(dialog->getMaskShowTime(), 0.85f);
    EXPECT_FALSE(RQModalDialog::hasDialogShowing());
    // Without a content there is nothing to show, and create answers with null.
    EXPECT_EQ(RQModalDialog::create(nullptr), nullptr);

    // The first content had no priority set and was given kContentTouchPriority; one that comes
    // with its own, here -200, keeps it.
    TZLayer* prioritised = makeContent();
    prioritised->touchPriority = -200;
    RQModalDialog::create(prioritised);
    EXPECT_EQ(prioritised->touchPriority, -200);
}

TEST_F(DialogTest, OutsideClickClosesAndRemovesOnTimeByShowType) {
    // Each row holds a show type and the seconds from the closing click to the hide and to the
    // removal. The removal comes 0.5 s after the hide in every row; type 11 has no close
    // animation, so its hide is due at once.
    const struct {
        int type;
        double hideAt;
        double removeAt;
    } cases[] = {{1, 0.3, 0.8},  {2, 0.3, 0.8}, {3, 0.3, 0.8},
                 {10, 0.3, 0.8}, {7, 0.3, 0.8}, {11, 0.0, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        events.clear();
        RecordingDialog* dialog = addDialog();
        // Keeps the dialog alive past its removal, since the loop below still asks it for its
        // parent.
        dialog->retain();
        dialog->setOnClickOutsideAutoClose(true, true);
        dialog->show(c.type);
        // Long enough for the 0.4 s show animation to end before the click.
        stepSeconds(0.5);
        ASSERT_TRUE(RQModalDialog::hasDialogShowing());

        tap(kOutsideX, kOutsideY);
        // The close is reported and the dialog leaves the stack during the tap itself, while it
        // can still be seen. Only the hide and the removal wait for the animation.
        EXPECT_EQ(events, (std::vector<std::string>{"outside", "closed:removed"}));
        EXPECT_FALSE(RQModalDialog::hasDialogShowing());
        EXPECT_TRUE(dialog->isVisible());

        double elapsed = 0;
        double hiddenAt = -1;
        double removedAt = -1;
        size_t eventsAtRemoval = 0;
        // Steps frame by frame and keeps the first time the dialog is seen hidden and the first
        // time it has no parent. The 2 s limit ends the loop if the removal does not come.
        while (removedAt < 0 && elapsed < 2) {
            // Taken before the step, so the difference on the removing frame counts that frame's
            // events alone.
            const size_t before = events.size();
            stepFrame();
            elapsed += kFrame;
            if (hiddenAt < 0 && !dialog->isVisible()) {
                hiddenAt = elapsed;
            }
            if (!dialog->getParent()) {
                removedAt = elapsed;
                eventsAtRemoval = events.size() - before;
            }
        }
        // Times are read only at the end of a frame, so two and a half frames of difference are
        // allowed.
        const double slack = 2.5 * kFrame;
        if (c.hideAt == 0) {
            EXPECT_NEAR(hiddenAt, kFrame, 0.5 * kFrame) << "hidden on the next step";
        } else {
            EXPECT_NEAR(hiddenAt, c.hideAt, slack);
        }
        EXPECT_NEAR(removedAt, c.removeAt, slack);
        EXPECT_EQ(eventsAtRemoval, 1u) << "the hook runs on the removal's step";
        // The plain name, without the orphan ending, shows that the dialog still had its parent
        // when the hook ran.
        EXPECT_EQ(events.back(), "will-remove");
        dialog->release();
    }
}

TEST_F(DialogTest, AnOutsideClickBeginsOutsideWhereverItEnds) {
    RecordingDialog* dialog = addDialog();
    dialog->show(11);
    stepFrame();

    // The finger goes down on the content, so lifting it outside reports nothing.
    touchBegin(0, kInsideX, kInsideY);
    touchMove(0, kOutsideX, kOutsideY);
    touchEnd(0, kOutsideX, kOutsideY);
    EXPECT_TRUE(events.empty());

    touchBegin(0, kOutsideX, kOutsideY);
    touchMove(0, kInsideX, kInsideY);
    touchEnd(0, kInsideX, kInsideY);
    EXPECT_EQ(events, std::vector<std::string>{"outside"});

    // A touch that began outside is reported when it is cancelled too, which gives the second
    // event.
    touchBegin(0, kOutsideX, kOutsideY);
    touchMove(0, 700, 900);
    touchCancel(0, 700, 900);
    EXPECT_EQ(events, (std::vector<std::string>{"outside", "outside"}));
    EXPECT_TRUE(dialog->isVisible()) << "no automatic close unless asked";
}

TEST_F(DialogTest, CaptureLeavesOnlyTheContentsControlsReachable) {
    int outsideClicks = 0;
    int behindClicks = 0;
    int controlClicks = 0;
    // Registered before the dialog: at -128 a tie would favour it, the dialog still wins.
    TestCarrier* outside = clickCounter(100, 100, -128, true, &outsideClicks);
    scene()->addChild(outside);
    TestCarrier* behind = clickCounter(kContentW, kContentH, 0, false, &behindClicks);
    behind->setPosition(kContentX, kContentY);
    scene()->addChild(behind);

    TZLayer* content = makeContent();
    TestCarrier* control = clickCounter(50, 50, -128, true, &controlClicks);
    content->addChild(control);
    addDialog(content)->show(11);
    stepFrame();

    tap(kOutsideX, kOutsideY);
    // This point is 16 and 18 away from the content's corner and hits the 50 x 50 control. The
    // next one is 166 and 78 away, on the content but clear of the control, so the control counts
    // one click and no outside click is added.
    tap(300, 480);
    tap(450, 540);
    EXPECT_EQ(outsideClicks, 0);
    EXPECT_EQ(controlClicks, 1);
    EXPECT_EQ(behindClicks, 0);
    EXPECT_EQ(events, std::vector<std::string>{"outside"});
}

TEST_F(DialogTest, ShowAndCloseAnimationsByType) {
    const eng::Point saved(kContentX, kContentY);
    const float w = kContentW;
    const float h = kContentH;
    // start is where the content stands right after show, closedAt where the close leaves it. For
    // the 200 x 100 content, type 1 uses y = 1024 + 50 + 5 = 1079 and type 2 uses y = -55. Type 3
    // comes in from x = -105 on the left and leaves at x = 873 on the right, and type 4 stays in
    // place.
    const struct {
        int type;
        eng::Point start;
        eng::Point closedAt;
    } cases[] = {
        {1, {saved.x, 1024 + h / 2 + 5}, {saved.x, 1024 + h / 2 + 5}},
        {2, {saved.x, -h / 2 - 5}, {saved.x, -h / 2 - 5}},
        {3, {-w / 2 - 5, saved.y}, {768 + w / 2 + 5, saved.y}},
        {4, saved, saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TZLayer* content = makeContent();
        RQModalDialog* dialog = addDialog(content);
        dialog->show(c.type);
        EXPECT_EQ(content->getPosition(), c.start);
        stepSeconds(0.2);
        EXPECT_TRUE(content->isVisible());
        // Together with the 0.2 s above this makes the 0.4 s of the show animation, with one frame
        // to spare.
        stepSeconds(0.2 + kFrame);
        EXPECT_NEAR(content->getPositionX(), saved.x, 0.01);
        EXPECT_NEAR(content->getPositionY(), saved.y, 0.01);

        // false hides the dialog without removing it, so the dialogs of earlier rows stay in the
        // scene, closed and hidden.
        dialog->close(false);
        stepSeconds(0.3 + kFrame);
        EXPECT_NEAR(content->getPositionX(), c.closedAt.x, 0.01);
        EXPECT_NEAR(content->getPositionY(), c.closedAt.y, 0.01);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(DialogTest, ScaleTypeGrowsFromEightTenthsWithTheContentsFades) {
    TZLayer* content = makeContent();
    content->setScale(2);
    TestCarrier* child = TestCarrier::create(10, 10);
    content->addChild(child);
    RQModalDialog* dialog = addDialog(content);
    dialog->show(10);
    // The start is 0.8 of the content's own scale, 2 * 0.8 = 1.6, so a content that is already
    // scaled grows back to its own size and not to 1.
    EXPECT_FLOAT_EQ(content->getScale(), 1.6f);
    // The child records the fades it is told to run; a count of one shows that the fade got to it
    // and was not started twice.
    EXPECT_EQ(std::count(child->calls.begin(), child->calls.end(), "fade-in"), 1);
    stepSeconds(0.4 + kFrame);
    EXPECT_NEAR(content->getScale(), 2, 0.001);

    dialog->close(true);
    dialog->close(true);
    EXPECT_EQ(std::count(child->calls.begin(), child->calls.end(), "fade-out"), 1);
    stepSeconds(0.3 + kFrame);
    EXPECT_NEAR(content->getScale(), 1.6, 0.001);
    // With the 0.3 s above this goes past the 0.8 s at which the removal is due.
    stepSeconds(0.6);
    EXPECT_EQ(events, (std::vector<std::string>{"closed:removed", "will-remove"}))
        << "a second close during the animation is no second close";
}

TEST_F(DialogTest, BackKeyActsOnTheTopmostOpenDialogOncePer200Ms) {
    RecordingDialog* lower = addDialog();
    RecordingDialog* upper = addDialog();
    lower->show(11);
    upper->show(11);
    int lowerBacks = 0;
    int upperBacks = 0;
    // Captured by reference, so the handler's answer can be changed between presses.
    bool upperConsumes = true;
    lower->setOnAndroidBackKeyClick([&] {
        ++lowerBacks;
        return false;
    });
    upper->setOnAndroidBackKeyClick([&] {
        ++upperBacks;
        return upperConsumes;
    });

    // The show starts the wait as well: a press after 150 ms is dropped, and 50 ms later, at
    // exactly 200 ms, one is accepted.
    m_clock.advanceMs(150);
    back();
    EXPECT_EQ(upperBacks, 0) << "shown 150 ms ago";
    m_clock.advanceMs(50);
    back();
    EXPECT_EQ(upperBacks, 1);
    EXPECT_EQ(lowerBacks, 0);
    EXPECT_TRUE(events.empty()) << "a consuming handler";

    // upperBacks is the running total. The press after 199 ms is dropped without starting the wait
    // again, so 1 ms more is enough for the next one to count.
    const struct {
        int64_t waitMs;
        int upperBacks;
    } presses[] = {{199, 1}, {1, 2}, {200, 3}};
    for (const auto& press : presses) {
        m_clock.advanceMs(press.waitMs);
        back();
        EXPECT_EQ(upperBacks, press.upperBacks) << press.waitMs;
    }

    // A press that the handler does not consume goes on as an outside click without a touch. The
    // automatic close then follows, and its second argument, false, keeps the dialog in the scene.
    upperConsumes = false;
    upper->setOnClickOutsideAutoClose(true, false);
    m_clock.advanceMs(200);
    back();
    EXPECT_EQ(events, (std::vector<std::string>{"outside-null", "closed:kept"}));
    // One press acts on one dialog: the lower one hears nothing although the upper one did not
    // consume the key.
    EXPECT_EQ(lowerBacks, 0);
    EXPECT_EQ(stackCount(), 1u);

    // The upper dialog has left the stack, so the lower one is now the topmost. Its handler
    // returns false, and as it has no automatic close the outside event is the last one.
    m_clock.advanceMs(200);
    back();
    EXPECT_EQ(lowerBacks, 1);
    EXPECT_EQ(events.back(), "outside-null");
}

TEST_F(DialogTest, EachDialogIsInTheStackOnce) {
    RecordingDialog* dialog = addDialog();
    RecordingDialog* other = addDialog();
    dialog->show(11);
    other->show(11);
    // Showing an open dialog again must move its entry and not add a second one, or a single close
    // would leave a stale entry behind.
    dialog->show(11);
    ASSERT_EQ(stackCount(), 2u);
    EXPECT_EQ(RQModalDialog::s_modalDialogArray->lastObject(), dialog) << "moved to the top";

    dialog->close(false);
    EXPECT_EQ(stackCount(), 1u);
    stepSeconds(0.1);
    EXPECT_FALSE(dialog->isVisible());

    dialog->show(0);
    EXPECT_TRUE(dialog->isVisible());
    // The content is disabled when the dialog is created, so show has to enable it before its
    // controls can be used.
    EXPECT_TRUE(dialog->getContentNode()->isEnabled());
    EXPECT_EQ(stackCount(), 2u);

    // Leaving the scene gives up the scene's reference; this one keeps the dialog valid for the
    // checks that follow.
    dialog->retain();
    dialog->removeFromParent();
    EXPECT_EQ(stackCount(), 1u) << "leaving the scene leaves the stack";
    // The test's own reference is the only one left, so neither the scene nor the stack still
    // holds the dialog.
    EXPECT_EQ(dialog->retainCount(), 1u);
    dialog->release();
    other->close(true);
    EXPECT_FALSE(RQModalDialog::hasDialogShowing());
}

// Shown again while its close animation runs: the close's pending hide and removal are
// dropped, the dialog stays shown and on the stack, and a later close works.
TEST_F(DialogTest, ShowingDuringACloseCancelsThatClose) {
    for (bool remove : {false, true}) {
        RecordingDialog* dialog = addDialog();
        dialog->show(1);
        stepSeconds(0.5);
        dialog->close(remove);
        stepSeconds(0.1);
        dialog->show(1);
        // By now 1.1 s have passed since the first close, beyond its hide at 0.3 s and its removal
        // at 0.8 s, so a leftover of either would show in the checks below.
        stepSeconds(1.0);
        EXPECT_TRUE(dialog->isVisible()) << remove;
        EXPECT_EQ(dialog->getParent(), scene()) << remove;
        EXPECT_EQ(stackCount(), 1u) << remove;

        dialog->close(false);
        stepSeconds(0.4);
        EXPECT_FALSE(dialog->isVisible()) << remove;
        EXPECT_EQ(stackCount(), 0u) << remove;
        dialog->removeFromParent();
    }
}

TEST_F(DialogTest, ModeOffAndTheSettersKeepThePanelsOwnPriority) {
    RQModalDialog* dialog = addDialog();
    dialog->show(11);
    stepFrame();
    dialog->setDialogModeOff(true);
    EXPECT_FALSE(dialog->getMask()->isVisible());
    tap(kOutsideX, kOutsideY);
    EXPECT_TRUE(events.empty()) << "no capture while the mode is off";
    // show switches the dialog mode on again and brings the mask back with it.
    dialog->show(11);
    EXPECT_TRUE(dialog->getMask()->isVisible());
    EXPECT_FALSE(dialog->isDialogModeOff());

    dialog->moveToOutside();
    // The content is parked above the window at 1024 + 100 + 5 = 1129. That is its full height,
    // where the type 1 animation uses half of it.
    EXPECT_EQ(dialog->getContentNode()->nodeInstance()->getPosition(),
              eng::Point(kContentX, 1024 + kContentH + 5));
    EXPECT_FLOAT_EQ(RQModalDialog::getShowDialogDurationTime(), 0.4f);
    EXPECT_FLOAT_EQ(RQModalDialog::getHideDialogDurationTime(), 0.3f);
}

TEST_F(DialogTest, NonBlockingPanelLetsOutsideTouchesThrough) {
    int belowClicks = 0;
    int controlClicks = 0;
    TestCarrier* below = clickCounter(768, 1024, 0, true, &belowClicks);
    scene()->addChild(below);

    TZLayer* content = makeContent();
    TestCarrier* control = clickCounter(50, 50, -125, true, &controlClicks);
    content->addChild(control);
    RecordingDialog* dialog = RecordingDialog::create(content);
    // These settings replace the modal ones: the panel does not swallow, so an outside touch also
    // gets to the node below. The control keeps its taps to itself by swallowing them at its own
    // priority, -125.
    dialog->touchPriority = -124;
    dialog->swallowTouches = false;
    content->touchPriority = -124;
    dialog->setMaskOpacity(0);
    dialog->setMaskShowTime(0);
    dialog->setOnClickOutside(&m_target, rqoutside_selector(OutsideTarget::onOutside));
    scene()->addChild(dialog, 100);
    dialog->show(11);
    stepFrame();

    tap(kOutsideX, kOutsideY);
    // One tap has two effects here, a click on the node below and an outside event for the panel.
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(events, std::vector<std::string>{"outside"});

    tap(300, 480);
    EXPECT_EQ(controlClicks, 1);
    // The control swallowed the second tap, so both this count and the event count stay as they
    // were.
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(events.size(), 1u);

    // A close, a new show and a mode switch must leave the panel's priority and swallow flag as
    // set above, or the panel would start to block the screen.
    dialog->close(false);
    dialog->show(11);
    dialog->setDialogModeOff(false);
    EXPECT_EQ(dialog->touchPriority, -124);
    EXPECT_FALSE(dialog->swallowTouches);
}

// Adds the app state and registrations that a scene switch through Loading works with. The app
// state is reset before and after the test, so nothing passes from one test to the next.
class DialogSceneSwitchTest : public DialogTest {
protected:
    DialogSceneSwitchTest() {
        apptest::resetAppState();
        apptest::registerStandIns();
    }
    ~DialogSceneSwitchTest() override {
        eng::Director::resetForTests();
        apptest::resetAppState();
    }
    apptest::ScriptedPlatformHost host;
};

TEST_F(DialogSceneSwitchTest, TheSceneSwitchEmptiesTheStack) {
    // The hook is installed after the constructor has reset the app state; through it the app
    // shell can clear the stack without knowing the dialog class.
    AppHooks::clearModalDialogs.install(&RQModalDialog::clearModalDialogArray);
    addDialog()->show(11);
    stepFrame();
    ASSERT_TRUE(RQModalDialog::hasDialogShowing());

    // Put on the stack by hand and never added to the scene. A shown dialog drops off the stack
    // when it leaves the scene, but this one can go only if the stack itself is cleared.
    RQModalDialog* stray = RQModalDialog::create(makeContent());
    RQModalDialog::addModalDialogToArray(stray);
    Loading::gotoScene(2);
    // Stops as soon as the stack is empty, and after 90 frames at the latest, so a switch that
    // fails to clear it ends in a failed check and not in an endless loop.
    for (int i = 0; i < 90 && RQModalDialog::hasDialogShowing(); ++i) {
        stepFrame();
    }
    EXPECT_FALSE(RQModalDialog::hasDialogShowing());
}

} // namespace
