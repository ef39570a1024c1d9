/*
 * Plays finger events at toolkit nodes in a test scene and compares the names that their handlers
 * wrote to a shared list, so that a wrong order, a missing call and an extra call all fail. Time
 * comes from a clock that the tests advance by hand. The finger holder and the selected toggle
 * member are static in TZBase and outlive a test, so the fixture resets them first. Flags that
 * decide touch registration are set before a node joins the scene, because it registers on
 * entering. The flick checks at the end are plain arithmetic and use no scene.
 */
#include "engine/core/array.h"
#include "engine/input/touch.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/tests/tz_base_test_carrier.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A handler target whose member functions record into a shared list.
class Recorder : public eng::Object {
public:
    bool init() { return true; }
    // Handlers that may refuse return bool and are bound with tzveto_selector, the void ones with
    // tzhandler_selector, and selected, which takes no second argument, with tzselected_selector.
    // The m: prefix tells a member call from a function-object call in the same list.
    bool touchAbleBefore(eng::Node*, void*) { return record("m:touch-able-before"); }
    void touchAble(eng::Node*, void*) { record("m:touch-able"); }
    void click(eng::Node*, void*) { record("m:click"); }
    void dblClick(eng::Node*, void*) { record("m:dbl-click"); }
    bool beforeMoving(eng::Node*, void*) { return record("m:before-moving"); }
    bool willMoveTo(eng::Node*, void*) { return record("m:will-move-to"); }
    void moving(eng::Node*, void*) { record("m:moving"); }
    void moveEnded(eng::Node*, void*) { record("m:move-ended"); }
    void touchEnded(eng::Node*, void*) { record("m:touch-ended"); }
    void selected(eng::Node*) { record("m:selected"); }
    // Has no m: prefix because recordAll binds it next to function objects, and the sequence table
    // expects the bare name.
    void touchCancelled(eng::Node*, void*) { record("touch-cancelled"); }

    // Borrowed from the fixture and has to be set before the first handler call, since record
    // writes through it without a check.
    std::vector<std::string>* sink = nullptr;

private:
    // Returns true so that the veto handlers can return its result directly and allow the step
    // they record.
    bool record(const char* name) {
        sink->push_back(name);
        return true;
    }
};

class TZBaseTouch : public hltest::SceneTest {
protected:
    TZBaseTouch() {
        // A finger still held at the end of one test would otherwise make nodes in the next test
        // refuse their touches.
        TZBase::globalMovingTouchId = -1;
        TZBase::toggleSelectedObj = nullptr;
        m_recorder = eng::create<Recorder>();
        // The fixture holds its own reference for the whole test and gives it back in the
        // destructor.
        m_recorder->retain();
        m_recorder->sink = &events;
    }
    ~TZBaseTouch() override { eng::safeRelease(m_recorder); }

    // A 100 x 100 node centred on (x, y), not yet in the scene.
    static TestCarrier* makeNode(float x = 200, float y = 200) {
        TestCarrier* node = TestCarrier::create(100, 100);
        node->setPosition(x, y);
        return node;
    }

    // Every function-object handler and the touch-cancelled member, each recording its name.
    void recordAll(TZBase* node) {
        node->setOnTouchAbleBefore([this](eng::Node*, eng::Touch*) {
            events.push_back("touch-able-before");
            return true;
        });
        node->setOnTouchAble([this](eng::Node*, eng::Touch*) { events.push_back("touch-able"); });
        node->setOnClick([this](eng::Node*, eng::Touch*) { events.push_back("click"); });
        node->setOnBeforeMoving([this](eng::Node*, eng::Touch*) {
            events.push_back("before-moving");
            return true;
        });
        node->setOnWillMoveTo([this](eng::Node*, TZMoveEvent*) {
            events.push_back("will-move-to");
            return true;
        });
        node->setOnMoving([this](eng::Node*, TZMoveEvent*) { events.push_back("moving"); });
        node->setOnMoveEnded([this](eng::Node*, TZMoveEvent*) { events.push_back("move-ended"); });
        node->setOnTouchEnded(
            [this](eng::Node*, TZMoveEvent*) { events.push_back("touch-ended"); });
        // Gives the node m_recorder as its handler target, which a member handler needs in order
        // to fire.
        node->setOnTouchCancelled(m_recorder, tzhandler_selector(Recorder::touchCancelled));
    }

    Recorder* m_recorder = nullptr;
    std::vector<std::string> events;
};

// One finger event, in world points. A Disable step has no position and leaves x and y at 0.
struct Step {
    enum Kind { Begin, Move, End, Cancel, Disable } kind;
    float x = 0;
    float y = 0;
};

// One row of the table. With handlers false the node gets a double-click function and nothing
// else, so an empty expected list means that not even the opening pair was sent.
struct SequenceCase {
    const char* name;
    bool clickAble;
    bool moveAble;
    bool handlers;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

TEST_F(TZBaseTouch, EventSequencesFollowTheTable) {
    const std::vector<std::string> opening = {"touch-able-before", "touch-able"};
    // Puts the two opening events in front of a row's own tail, so with({"click"}) stands for
    // touch-able-before, touch-able, click.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = opening;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Some rows pin down less obvious rules. A release at x = 260 still clicks when the last move
    // was only 10 from the start, so the last move decides and not the release point. A node that
    // is only move-able reports move-ended even when it never moved. Disabling a held node does
    // not stop the drag in progress. A cancelled touch reports touch-cancelled first and then
    // closes like a normal tap, click included.
    const std::vector<SequenceCase> cases = {
        {"tap",
         true,
         true,
         true,
         {{Step::Begin, 200, 200}, {Step::End, 200, 200}},
         with({"click", "touch-ended"})},
        {"drag beyond the tolerance",
         true,
         true,
         true,
         {{Step::Begin, 200, 200},
          {Step::Move, 220, 200},
          {Step::Move, 240, 200},
          {Step::End, 240, 200}},
         with({"before-moving", "will-move-to", "moving", "before-moving", "will-move-to", "moving",
               "move-ended", "touch-ended"})},
        {"moves within the tolerance",
         true,
         true,
         true,
         {{Step::Begin, 200, 200}, {Step::Move, 210, 205}, {Step::End, 210, 205}},
         with({"before-moving", "will-move-to", "moving", "click", "touch-ended"})},
        {"14, 20, back to 10 points",
         true,
         true,
         true,
         {{Step::Begin, 200, 200},
          {Step::Move, 214, 200},
          {Step::Move, 220, 200},
          {Step::Move, 210, 200},
          {Step::End, 260, 200}},
         with({"before-moving", "will-move-to", "moving", "before-moving", "will-move-to", "moving",
               "before-moving", "will-move-to", "moving", "click", "touch-ended"})},
        {"move-able only, tapped",
         false,
         true,
         true,
         {{Step::Begin, 200, 200}, {Step::End, 200, 200}},
         with({"move-ended", "touch-ended"})},
        {"neither, double-click function only",
         false,
         false,
         false,
         {{Step::Begin, 200, 200}, {Step::End, 200, 200}},
         {}},
        {"disabled while held, dragged",
         true,
         true,
         true,
         {{Step::Begin, 200, 200}, {Step::Disable}, {Step::Move, 240, 200}, {Step::End, 240, 200}},
         with({"before-moving", "will-move-to", "moving", "move-ended", "touch-ended"})},
        {"cancelled",
         true,
         true,
         true,
         {{Step::Begin, 200, 200}, {Step::Cancel, 200, 200}},
         with({"touch-cancelled", "click", "touch-ended"})},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        TestCarrier* node = makeNode();
        if (c.handlers) {
            recordAll(node);
        } else {
            // A double-click function does not make the node clickable, so this node takes no
            // touch at all.
            node->setOnDblClick([this](eng::Node*, eng::Touch*) { events.push_back("dbl"); });
        }
        // Assigned after the handlers because setOnClick and setOnWillMoveTo turn these flags on.
        // The row that is only move-able depends on clickAble being put back to false here.
        node->clickAble = c.clickAble;
        node->moveAble = c.moveAble;
        scene()->addChild(node);
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case Step::Begin:
                touchBegin(0, step.x, step.y);
                break;
            case Step::Move:
                touchMove(0, step.x, step.y);
                break;
            case Step::End:
                touchEnd(0, step.x, step.y);
                break;
            case Step::Cancel:
                touchCancel(0, step.x, step.y);
                break;
            case Step::Disable:
                node->setEnabled(false, false);
                break;
            }
        }
        EXPECT_EQ(events, c.expected);
        // Whatever way the sequence ended, by release, cancel or after a disable, the finger has
        // to be free again.
        EXPECT_EQ(TZBase::globalMovingTouchId, -1);
        // Takes the node away so that the next row's node, at the same place, is the only one
        // under the finger.
        node->removeFromParent();
    }
}

// Small movements are not swallowed while a click is still possible: the node follows by (10, 5)
// from (200, 200), and the touch still counts as a possible click.
TEST_F(TZBaseTouch, MovesWithinTheToleranceStillDragTheNode) {
    TestCarrier* node = makeNode();
    node->clickAble = true;
    node->moveAble = true;
    scene()->addChild(node);
    touchBegin(0, 200, 200);
    touchMove(0, 210, 205);
    EXPECT_EQ(node->getPosition(), eng::Point(210, 205));
    EXPECT_TRUE(node->isMaybeClick());
    touchEnd(0, 210, 205);
}

// The window includes its limit: a second tap after 250 ms is a double click and one after 251 ms
// is a new click. A third quick tap gives another double click instead of starting over with a
// click. Without a double-click handler every tap is reported as a click, however quick.
TEST_F(TZBaseTouch, DoubleClickFollowsTheInjectedClock) {
    struct Case {
        const char* name;
        // Milliseconds, one entry for each further tap, so {100, 100} makes three taps in all.
        std::vector<int64_t> gaps; // before each tap after the first
        bool dblHandler;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"250 ms", {250}, true, {"click", "dbl"}},
        {"251 ms", {251}, true, {"click", "click"}},
        {"third quick tap", {100, 100}, true, {"click", "dbl", "dbl"}},
        {"no double-click handler", {100, 100}, false, {"click", "click", "click"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        TestCarrier* node = makeNode();
        node->setOnClick([this](eng::Node*, eng::Touch*) { events.push_back("click"); });
        if (c.dblHandler) {
            node->setOnDblClick([this](eng::Node*, eng::Touch*) { events.push_back("dbl"); });
        }
        scene()->addChild(node);
        // Puts the first tap of each row well outside the 250 ms window of the row before.
        m_clock.advanceMs(1000);
        tap(200, 200);
        for (int64_t gap : c.gaps) {
            m_clock.advanceMs(gap);
            tap(200, 200);
        }
        EXPECT_EQ(events, c.expected);
        node->removeFromParent();
    }
}

// The second tap comes 100 ms after the first. If only function objects were looked at when
// choosing between click and double click, it would be reported as m:click.
TEST_F(TZBaseTouch, DoubleClickMemberHandlerCountsAsAHandler) {
    TestCarrier* node = makeNode();
    node->setOnClick(m_recorder, tzhandler_selector(Recorder::click));
    node->setOnDblClick(m_recorder, tzhandler_selector(Recorder::dblClick));
    scene()->addChild(node);
    tap(200, 200);
    m_clock.advanceMs(100);
    tap(200, 200);
    EXPECT_EQ(events, (std::vector<std::string>{"m:click", "m:dbl-click"}));
}

// The handler may refuse a move or change its target. A refused move leaves the node in place and
// sends no moving event, even though the handler wrote to the event.
TEST_F(TZBaseTouch, WillMoveToVetoesOrRedirects) {
    TestCarrier* node = makeNode();
    node->moveAble = true;
    bool allow = false;
    // Captures allow by reference, so the test can switch from refusing to allowing between two
    // moves of the same touch.
    node->setOnWillMoveTo([&](eng::Node*, TZMoveEvent* event) {
        // Written on both moves, so the first check also proves that a refused target is dropped.
        event->x = 500;
        return allow;
    });
    node->setOnMoving([this](eng::Node*, TZMoveEvent*) { events.push_back("moving"); });
    scene()->addChild(node);
    touchBegin(0, 200, 200);
    touchMove(0, 230, 210);
    EXPECT_EQ(node->getPosition(), eng::Point(200, 200));
    EXPECT_TRUE(events.empty());
    allow = true;
    touchMove(0, 240, 220);
    // The x value is the handler's. The y value is 200 + (220 - 210) = 210: a relative drag adds
    // the step since the previous touch point, and the step of the refused move is not made up
    // later.
    EXPECT_EQ(node->getPosition(), eng::Point(500, 210));
    EXPECT_EQ(events, std::vector<std::string>{"moving"});
    touchEnd(0, 240, 220);
}

// With the node put back to (210, 200), the last step of (20, 20) gives (230, 220) in relative
// mode. Absolute mode adds the total movement (80, 50) to the starting position (200, 200) and
// gives (280, 250), ignoring the change by hand. The clamp covers x from 100 to 120 and y from 100
// to 400, so it cuts 230 to 120 and leaves 220 alone.
TEST_F(TZBaseTouch, DragModesAndClamps) {
    struct Case {
        const char* name;
        bool relative;
        bool x;
        bool y;
        // Limits the node's position. A rectangle of size 0 x 0 means no limit, which is also how
        // the unclamped rows are written.
        eng::Rect clamp;
        eng::Point expected;
    };
    // Touch path: (200, 200) -> (260, 230) -> (280, 250), node starts at (200, 200). The first
    // move is vetoed once by moving the node by hand in between, so relative and absolute
    // modes differ.
    const std::vector<Case> cases = {
        {"relative", true, true, true, eng::Rect(), eng::Point(230, 220)},
        {"absolute follows the total movement", false, true, true, eng::Rect(),
         eng::Point(280, 250)},
        {"x only keeps y", true, true, false, eng::Rect(), eng::Point(230, 200)},
        {"clamped", true, true, true, eng::Rect(100, 100, 20, 300), eng::Point(120, 220)},
        {"a 0 x 0 rectangle does not clamp", true, true, true, eng::Rect(100, 100, 0, 0),
         eng::Point(230, 220)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCarrier* node = makeNode();
        node->moveAble = true;
        node->setRelativeMove(c.relative);
        node->moveAbleX = c.x;
        node->moveAbleY = c.y;
        node->setCustomizeMoveAbleRect(c.clamp);
        scene()->addChild(node);
        touchBegin(0, 200, 200);
        touchMove(0, 260, 230);
        // Somebody else puts the node back; a relative drag goes on from there.
        node->setPosition(210, 200);
        touchMove(0, 280, 250);
        // A clamped row is compared with its table value, because the sum worked out in the other
        // branch knows nothing of the limits.
        if (c.clamp.size.width != 0) {
            EXPECT_EQ(node->getPosition(), c.expected);
        } else {
            eng::Point expected = c.expected;
            if (c.relative) {
                // The position set by hand plus the last touch step, with 0 in place of 20 on an
                // axis that may not move. Absolute rows keep the table value.
                expected = eng::Point(210 + (c.x ? 20 : 0), 200 + (c.y ? 20 : 0));
            }
            EXPECT_EQ(node->getPosition(), expected);
        }
        touchEnd(0, 280, 250);
        node->removeFromParent();
    }
}

// The finger goes 40 left and 40 up, then ends 30 right and 10 up of its start. The deltas
// describe the end point, (30, 10), while the maxima keep the widest excursion, 40 on each axis,
// although it happened earlier and to the left.
TEST_F(TZBaseTouch, MoveEventCarriesDeltasAndTime) {
    TestCarrier* node = makeNode();
    node->moveAble = true;
    TZMoveEvent last;
    // Copies the whole event so that its fields can be read after the handler has returned.
    node->setOnMoveEnded([&](eng::Node*, TZMoveEvent* event) { last = *event; });
    scene()->addChild(node);
    touchBegin(0, 200, 200);
    // The 120 ms pass before the first move, so the reported time has to count from the start of
    // the touch.
    m_clock.advanceMs(120);
    touchMove(0, 160, 240);
    touchMove(0, 230, 210);
    touchEnd(0, 230, 210);
    EXPECT_FLOAT_EQ(last.worldDx, 30);
    EXPECT_FLOAT_EQ(last.worldDy, 10);
    EXPECT_FLOAT_EQ(last.dx, 30);
    EXPECT_FLOAT_EQ(last.maxAbsWorldDx, 40);
    EXPECT_FLOAT_EQ(last.maxAbsWorldDy, 40);
    // The node's own position after the drag, 200 + 30, and not a movement.
    EXPECT_FLOAT_EQ(last.x, 230);
    EXPECT_EQ(last.milliseconds, 120);
}

// While one finger holds a toolkit node, a second finger is refused, even on another node far
// away. The static globalMovingTouchId carries the lock and is -1 when no finger holds a node.
TEST_F(TZBaseTouch, OneFingerHoldsOneToolkitNode) {
    TestCarrier* first = makeNode(200, 200);
    TestCarrier* second = makeNode(500, 500);
    first->clickAble = true;
    second->clickAble = true;
    scene()->addChild(first);
    scene()->addChild(second);

    touchBegin(0, 200, 200);
    EXPECT_EQ(TZBase::globalMovingTouchId, 0);
    touchBegin(1, 500, 500);
    EXPECT_FALSE(second->isTouching());
    // The refused finger is lifted first, then the holder; after both the lock has to be free.
    touchEnd(1, 500, 500);
    touchEnd(0, 200, 200);
    EXPECT_EQ(TZBase::globalMovingTouchId, -1);
    touchBegin(1, 500, 500);
    EXPECT_TRUE(second->isTouching());
    touchEnd(1, 500, 500);

    // The holder leaving the scene frees the finger too.
    touchBegin(0, 200, 200);
    stepFrame();
    // Leaves the scene in the middle of a touch. Without the release on exit the id would stay 0
    // and every later touch would be refused.
    first->removeFromParent();
    EXPECT_EQ(TZBase::globalMovingTouchId, -1);
    touchBegin(1, 500, 500);
    EXPECT_TRUE(second->isTouching());
    touchEnd(1, 500, 500);
    // Finger 0 is still down in the harness although its node is gone, so it is lifted here to
    // finish its sequence.
    touchEnd(0, 200, 200);
}

// Some setters switch clickAble or moveAble on as a side effect, and the function and member forms
// of one event do not always agree. Code that relies on the side effect can therefore break when
// it changes from one form to the other.
TEST_F(TZBaseTouch, SettersSwitchFlagsAsTheTableSays) {
    struct Case {
        const char* name;
        // Gets the node and the recorder as a possible target; rows about null targets ignore the
        // second argument.
        std::function<void(TZBase*, eng::Object*)> set;
        bool clickAble;
        bool moveAble;
    };
    auto noTouch = [](eng::Node*, eng::Touch*) {};
    auto noMove = [](eng::Node*, TZMoveEvent*) {};
    auto noVeto = [](eng::Node*, eng::Touch*) { return true; };
    auto noMoveVeto = [](eng::Node*, TZMoveEvent*) { return true; };
    auto noZoom = [](eng::Node*, const eng::Point&, const eng::Point&) {};
    // Both click forms make a node clickable, but for double click only the member form does. For
    // moving and move-ended again only the member form sets moveAble, while for will-move-to only
    // the function form does. In the null-target rows the flag stays off.
    const std::vector<Case> cases = {
        {"click function", [&](TZBase* n, eng::Object*) { n->setOnClick(noTouch); }, true, false},
        {"click member",
         [](TZBase* n, eng::Object* t) { n->setOnClick(t, tzhandler_selector(Recorder::click)); },
         true, false},
        {"click member, null target",
         [](TZBase* n, eng::Object*) {
             // The selector is given but there is nobody to call it on, so the node does not
             // become clickable.
             n->setOnClick(nullptr, tzhandler_selector(Recorder::click));
         },
         false, false},
        {"double click member",
         [](TZBase* n, eng::Object* t) {
             n->setOnDblClick(t, tzhandler_selector(Recorder::dblClick));
         },
         true, false},
        {"double click member, null target",
         [](TZBase* n, eng::Object*) {
             n->setOnDblClick(nullptr, tzhandler_selector(Recorder::dblClick));
         },
         false, false},
        {"double click function", [&](TZBase* n, eng::Object*) { n->setOnDblClick(noTouch); },
         false, false},
        {"will-move-to function", [&](TZBase* n, eng::Object*) { n->setOnWillMoveTo(noMoveVeto); },
         false, true},
        {"will-move-to member",
         [](TZBase* n, eng::Object* t) {
             // The member form leaves moveAble off, unlike the function form in the row before.
             n->setOnWillMoveTo(t, tzveto_selector(Recorder::willMoveTo));
         },
         false, false},
        {"moving member",
         [](TZBase* n, eng::Object* t) { n->setOnMoving(t, tzhandler_selector(Recorder::moving)); },
         false, true},
        {"moving member, null target",
         [](TZBase* n, eng::Object*) {
             n->setOnMoving(nullptr, tzhandler_selector(Recorder::moving));
         },
         false, false},
        {"moving function", [&](TZBase* n, eng::Object*) { n->setOnMoving(noMove); }, false, false},
        {"move-ended member",
         [](TZBase* n, eng::Object* t) {
             n->setOnMoveEnded(t, tzhandler_selector(Recorder::moveEnded));
         },
         false, true},
        {"move-ended function", [&](TZBase* n, eng::Object*) { n->setOnMoveEnded(noMove); }, false,
         false},
        {"touch-able-before both",
         [&](TZBase* n, eng::Object* t) {
             // Sets both forms on one node, so one row shows that neither of them touches the
             // flags.
             n->setOnTouchAbleBefore(noVeto);
             n->setOnTouchAbleBefore(t, tzveto_selector(Recorder::touchAbleBefore));
         },
         false, false},
        {"touch-able both",
         [&](TZBase* n, eng::Object* t) {
             n->setOnTouchAble(noTouch);
             n->setOnTouchAble(t, tzhandler_selector(Recorder::touchAble));
         },
         false, false},
        {"before-moving both",
         [&](TZBase* n, eng::Object* t) {
             n->setOnBeforeMoving(noVeto);
             n->setOnBeforeMoving(t, tzveto_selector(Recorder::beforeMoving));
         },
         false, false},
        {"touch-ended both",
         [&](TZBase* n, eng::Object* t) {
             n->setOnTouchEnded(noMove);
             n->setOnTouchEnded(t, tzhandler_selector(Recorder::touchEnded));
         },
         false, false},
        {"zoom-rotation",
         [&](TZBase* n, eng::Object*) {
             // Zooming has its own flag, zoomAble; these three handlers leave click and move
             // alone.
             n->setOnZoomRotationBegin(noZoom);
             n->setOnZoomRotation(noZoom);
             n->setOnZoomRotationEnded(noZoom);
         },
         false, false},
        {"selected and cancelled",
         [](TZBase* n, eng::Object* t) {
             n->setOnSelected(t, tzselected_selector(Recorder::selected));
             n->setOnTouchCancelled(t, tzhandler_selector(Recorder::touchCancelled));
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for every row, so a flag switched on by one setter cannot show up in the
        // next. It never joins the scene, since only the flags are read.
        TestCarrier* node = makeNode();
        c.set(node, m_recorder);
        EXPECT_EQ(node->clickAble, c.clickAble);
        EXPECT_EQ(node->moveAble, c.moveAble);
    }
}

// All member handlers of a node share one target, while each event keeps its own selector. A
// selector stored without a target starts to work once another setter supplies one.
TEST_F(TZBaseTouch, FunctionObjectWinsAndMembersNeedATarget) {
    TestCarrier* node = makeNode();
    node->setOnClick(nullptr, tzhandler_selector(Recorder::click));
    // Set by hand because the setter above does not do so for a null target, and without it the
    // tap would not reach the node.
    node->clickAble = true;
    scene()->addChild(node);
    tap(200, 200);
    EXPECT_TRUE(events.empty()) << "a member handler without a target is silent";

    // Supplies the shared target, so the click selector stored earlier now fires as well: the next
    // tap gives m:click and then m:touch-ended.
    node->setOnTouchEnded(m_recorder, tzhandler_selector(Recorder::touchEnded));
    m_clock.advanceMs(1000);
    tap(200, 200);
    EXPECT_EQ(events, (std::vector<std::string>{"m:click", "m:touch-ended"}));

    // A null target keeps the previous one.
    node->setOnMoveEnded(nullptr, tzhandler_selector(Recorder::moveEnded));
    EXPECT_EQ(node->getHandlerTarget(), m_recorder);

    events.clear();
    // The member click handler remains set, yet the next tap records click and not m:click, so the
    // function object replaces it and is not called in addition.
    node->setOnClick([this](eng::Node*, eng::Touch*) { events.push_back("click"); });
    m_clock.advanceMs(1000);
    tap(200, 200);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "m:touch-ended"}));
    EXPECT_EQ(node->getOnClick() != nullptr, true);
}

// A missing veto handler counts as consent, otherwise a node without one could be neither touched
// nor dragged.
TEST_F(TZBaseTouch, VetoesWithoutHandlersAllow) {
    TestCarrier* node = makeNode();
    EXPECT_TRUE(node->doEventTouchAbleBefore(node, nullptr));
    EXPECT_TRUE(node->doEventBeforeMoving(node, nullptr));
    EXPECT_TRUE(node->doEventWillMoveTo(node, nullptr));
    // Refuses the touch at its very start. The node must then not be touching and must not hold
    // the finger, or other nodes would be locked out.
    node->setOnTouchAbleBefore([](eng::Node*, eng::Touch*) { return false; });
    node->clickAble = true;
    scene()->addChild(node);
    touchBegin(0, 200, 200);
    EXPECT_FALSE(node->isTouching());
    EXPECT_EQ(TZBase::globalMovingTouchId, -1);
    touchEnd(0, 200, 200);
}

// Adds a scaled parent to the touch fixture, so that node, parent and world coordinates all differ
// and a mix-up of spaces gives a wrong answer. A point p in the parent lies at 100 + 2p in the
// world, for example 50 at 200 and 90 at 280.
class TZBaseHitTest : public TZBaseTouch {
protected:
    // A plain parent at (100, 100) scaled by 2 holding a 40 x 40 node at (50, 50), anchor
    // (0, 0): the node covers world (200, 200) to (280, 280).
    TZBaseHitTest() {
        m_parent = eng::Node::create();
        m_parent->setPosition(100, 100);
        m_parent->setScale(2);
        scene()->addChild(m_parent);
        m_node = TestCarrier::create(40, 40);
        m_node->setAnchorPoint(eng::Point());
        m_node->setPosition(50, 50);
        // Has to come before addChild, since the node registers for touches on entering the scene
        // and a node with no such flag is not registered.
        m_node->clickAble = true;
        m_parent->addChild(m_node);
    }

    // Tells whether a touch at a world point is accepted. The answer is read while the finger is
    // down, and the finger is then lifted in either case, so that the next probe starts with none
    // held.
    bool takes(float x, float y) {
        touchBegin(0, x, y);
        bool taken = m_node->isTouching();
        touchEnd(0, x, y);
        return taken;
    }

    eng::Node* m_parent = nullptr;
    TestCarrier* m_node = nullptr;
};

// Probes one point inside two opposite corners and a few points beyond the left and right edges.
// If the scale were ignored, the 40-point node would end at 240 and (279, 279) would miss.
TEST_F(TZBaseHitTest, DefaultRectangleIsTheContentInNodeSpace) {
    EXPECT_TRUE(takes(201, 201));
    EXPECT_TRUE(takes(279, 279));
    EXPECT_FALSE(takes(285, 240));
    EXPECT_FALSE(takes(195, 240));
}

// The second argument names the space: true or 1 is the node, 2 the parent, false or another
// number the world. A custom rectangle replaces the content and is not cut to it, since the
// parent-space one lies wholly outside the node and still takes the touch.
TEST_F(TZBaseHitTest, CustomRectanglesInEachSpace) {
    struct Case {
        const char* name;
        std::function<void(TZBase*)> set;
        eng::Point inside;
        // Chosen to fail if the space is confused: (215, 215) lies on the node's content but
        // outside the parent-space and world-space rectangles.
        eng::Point outside;
    };
    const std::vector<Case> cases = {
        // Node (0, 0, 10, 10) is world (200, 200) to (220, 220).
        {"node space, bool",
         [](TZBase* n) { n->setCustomizeTouchRect(eng::Rect(0, 0, 10, 10), true); },
         {215, 215},
         {230, 230}},
        {"node space, 1",
         [](TZBase* n) { n->setCustomizeTouchRect(eng::Rect(0, 0, 10, 10), 1); },
         {215, 215},
         {230, 230}},
        // Parent (40, 40, 10, 10) is world (180, 180) to (200, 200).
        {"parent space",
         [](TZBase* n) { n->setCustomizeTouchRect(eng::Rect(40, 40, 10, 10), 2); },
         {185, 185},
         {215, 215}},
        {"world space, bool",
         [](TZBase* n) { n->setCustomizeTouchRect(eng::Rect(40, 40, 10, 10), false); },
         {45, 45},
         {215, 215}},
        {"world space, other value",
         [](TZBase* n) { n->setCustomizeTouchRect(eng::Rect(40, 40, 10, 10), 7); },
         {45, 45},
         {185, 185}},
        // Half the 40 x 40 content, centred: node (10, 10, 20, 20), world (220, 220) to (260, 260).
        {"factor", [](TZBase* n) { n->setCustomizeTouchRect(0.5f); }, {250, 250}, {210, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(m_node);
        EXPECT_TRUE(takes(c.inside.x, c.inside.y));
        EXPECT_FALSE(takes(c.outside.x, c.outside.y));
        // Drops the rectangle so that each row starts from the default one.
        m_node->cancelCustomizeTouchRect();
    }
    // The factor is kept as a rectangle in node space: 40 x 0.5 = 20 wide and high, with a margin
    // of (40 - 20) / 2 = 10 on each side.
    m_node->setCustomizeTouchRect(0.5f);
    EXPECT_EQ(m_node->getCustomizeTouchRect(), eng::Rect(10, 10, 20, 20));
}

// Only the parent is hidden, so the node has to look up through its ancestors and not just at its
// own visible flag.
TEST_F(TZBaseHitTest, InvisibleAncestorRefusesUnlessInvisibleTouchAble) {
    m_parent->setVisible(false);
    EXPECT_FALSE(takes(240, 240));
    m_node->setInvisibleTouchAble(true);
    EXPECT_TRUE(takes(240, 240));
}

// A disabled node refuses new touches, whereas one disabled during a touch carries on to the end,
// as the sequence table shows.
TEST_F(TZBaseHitTest, DisabledNodeRefuses) {
    m_node->setEnabled(false, false);
    EXPECT_FALSE(takes(240, 240));
}

// Two nodes lie at the same place and swallow touches, so exactly one of them gets the finger and
// the dispatcher's order can be seen.
TEST_F(TZBaseTouch, NewTouchPriorityReordersARegisteredNode) {
    TestCarrier* a = makeNode();
    TestCarrier* b = makeNode();
    for (TestCarrier* node : {a, b}) {
        node->clickAble = true;
        node->swallowTouches = true;
    }
    scene()->addChild(a);
    scene()->addChild(b);
    touchBegin(0, 200, 200);
    EXPECT_TRUE(a->isTouching()) << "equal priorities: the earlier registration first";
    EXPECT_FALSE(b->isTouching());
    touchEnd(0, 200, 200);

    // A smaller number is served first. The node handed its priority to the dispatcher on
    // entering, so the setter has to update that registration as well as the field.
    b->setNewTouchPriority(-1);
    EXPECT_EQ(b->touchPriority, -1);
    touchBegin(0, 200, 200);
    EXPECT_TRUE(b->isTouching());
    EXPECT_FALSE(a->isTouching());
    touchEnd(0, 200, 200);
}

// No handler is registered for a node that can do nothing or that has automatic registration off.
// A clickable node gets a targeted handler with its own priority, and a node that only zooms gets
// one that is not targeted.
TEST_F(TZBaseTouch, RegistrationFollowsTheSettings) {
    eng::TouchDispatcher* dispatcher = director()->getTouchDispatcher();
    TestCarrier* none = makeNode();
    TestCarrier* clickOnly = makeNode();
    clickOnly->clickAble = true;
    clickOnly->touchPriority = 5;
    TestCarrier* zoomOnly = makeNode();
    zoomOnly->zoomAble = true;
    TestCarrier* notAuto = makeNode();
    notAuto->clickAble = true;
    notAuto->setAutoRegisterTouchDelegate(false, false);
    for (TestCarrier* node : {none, clickOnly, zoomOnly, notAuto}) {
        scene()->addChild(node);
    }
    stepFrame();
    EXPECT_EQ(dispatcher->findHandler(none), nullptr);
    EXPECT_EQ(dispatcher->findHandler(notAuto), nullptr);
    // Stops the test here if there is no handler, since the next lines call methods on the result.
    ASSERT_NE(dispatcher->findHandler(clickOnly), nullptr);
    EXPECT_TRUE(dispatcher->findHandler(clickOnly)->isTargeted());
    EXPECT_EQ(dispatcher->findHandler(clickOnly)->getPriority(), 5);
    ASSERT_NE(dispatcher->findHandler(zoomOnly), nullptr);
    EXPECT_FALSE(dispatcher->findHandler(zoomOnly)->isTargeted());

    // Keeps the node alive while it has no parent, so that it can be looked up and added again;
    // the release at the end matches it.
    clickOnly->retain();
    clickOnly->removeFromParent();
    EXPECT_EQ(dispatcher->findHandler(clickOnly), nullptr);
    scene()->addChild(clickOnly);
    EXPECT_NE(dispatcher->findHandler(clickOnly), nullptr) << "re-entry registers again";
    clickOnly->release();
}

// The recursion goes from toolkit node to toolkit node and stops at a plain engine node. The
// grandchild below a toolkit child is reached, but the toolkit node below the plain sprite keeps
// its true flag.
TEST_F(TZBaseTouch, AutoRegisterRecursesIntoToolkitChildrenOnly) {
    TestLayerCarrier* root = TestLayerCarrier::create(10, 10, TZBase::kTZInstanceLayer);
    TestCarrier* child = TestCarrier::create(10, 10);
    eng::Sprite* plain = eng::Sprite::create();
    TestCarrier* underPlain = TestCarrier::create(10, 10);
    TestCarrier* grandchild = TestCarrier::create(10, 10);
    root->addChild(child);
    root->addChild(plain);
    plain->addChild(underPlain);
    child->addChild(grandchild);
    root->setAutoRegisterTouchDelegate(false, true);
    EXPECT_FALSE(root->autoRegisterTouchDelegate);
    EXPECT_FALSE(child->autoRegisterTouchDelegate);
    EXPECT_FALSE(grandchild->autoRegisterTouchDelegate);
    EXPECT_TRUE(underPlain->autoRegisterTouchDelegate);
}

// Checks the requests for the pressed look and not the pixels. If the look came back when the
// finger returned to the start, the list would hold a second effect-on.
TEST_F(TZBaseTouch, PressedLookFollowsTheTouch) {
    TestCarrier* node = makeNode();
    node->clickAble = true;
    scene()->addChild(node);
    touchBegin(0, 200, 200);
    touchMove(0, 240, 200);
    touchMove(0, 200, 200);
    touchEnd(0, 200, 200);
    // A click-only node loses the look beyond the tolerance and does not get it back.
    EXPECT_EQ(node->calls, (std::vector<std::string>{"effect-on", "effect-off", "effect-off"}));

    node->calls.clear();
    node->noClickMoveEffect();
    // Full opacity means no visible change, and the tap that follows must not ask for an effect at
    // all.
    EXPECT_EQ(node->pressedOpacity, 255);
    tap(200, 200);
    EXPECT_TRUE(node->calls.empty());
    node->defaultClickMoveEffect();
    // The default look is darker and partly transparent; both values have to return after having
    // been switched off.
    EXPECT_EQ(node->pressedOpacity, 180);
    EXPECT_EQ(node->pressedColor, (eng::Color3B{166, 166, 166}));
}

// The selected member is held in one static pointer, so nodes under different parents still
// exclude each other. Selecting b deselects a, although they are not siblings.
TEST_F(TZBaseTouch, SelectionToggleGroupSpansParents) {
    eng::Node* left = eng::Node::create();
    eng::Node* right = eng::Node::create();
    scene()->addChild(left);
    scene()->addChild(right);
    TestCarrier* a = makeNode(200, 200);
    TestCarrier* b = makeNode(500, 500);
    for (TestCarrier* node : {a, b}) {
        node->clickAble = true;
        node->selectAble = true;
        // The handler runs on every change, deselection included, which is why two taps produce
        // three entries.
        node->setOnSelected(m_recorder, tzselected_selector(Recorder::selected));
    }
    left->addChild(a);
    right->addChild(b);

    tap(200, 200);
    EXPECT_TRUE(a->getIsSelected());
    EXPECT_EQ(TZBase::getToggleSelectedObj(), a);
    m_clock.advanceMs(1000);
    tap(500, 500);
    EXPECT_FALSE(a->getIsSelected());
    EXPECT_TRUE(b->getIsSelected());
    EXPECT_EQ(TZBase::getToggleSelectedObj(), b);
    // a selected, then a deselected and b selected.
    EXPECT_EQ(events, (std::vector<std::string>{"m:selected", "m:selected", "m:selected"}));

    // clickSelectsOnly keeps b selected on a second click.
    m_clock.advanceMs(1000);
    tap(500, 500);
    EXPECT_TRUE(b->getIsSelected());
    // From here on a click on the selected node deselects it, and the next click selects it again.
    b->clickSelectsOnly = false;
    m_clock.advanceMs(1000);
    tap(500, 500);
    EXPECT_FALSE(b->getIsSelected());
    m_clock.advanceMs(1000);
    tap(500, 500);
    EXPECT_TRUE(b->getIsSelected());

    stepFrame();
    // The taps before leave b selected, so the pointer is set at this point and the null check has
    // something to prove.
    b->removeFromParent();
    EXPECT_EQ(TZBase::getToggleSelectedObj(), nullptr) << "destroying the member clears it";
}

// A selected look can come from a suffix added to the sprite's file name or from a separate file.
// Both use the same load call, and the separator | marks the second argument as a whole file name.
TEST_F(TZBaseTouch, SelectionSwapsTheSelectedLook) {
    TestCarrier* node = makeNode();
    node->setSelectedSpriteSuffix("_", "selected", true);
    // Choosing a separate picture turns the drawn selection effect off, so that the two do not
    // overlap.
    EXPECT_FALSE(node->selectedEffect);
    node->setIsSelected(true, false);
    node->setIsSelected(false, true);
    EXPECT_EQ(node->calls,
              (std::vector<std::string>{"add:_:selected:async", "effect-off", "remove:_:async"}));

    node->calls.clear();
    // The node is deselected by now, so selecting it again triggers a new load. The entry has no
    // async part although the suffix before was set with it.
    node->setSelectedFileName("other.png");
    node->setIsSelected(true, false);
    EXPECT_EQ(node->calls, std::vector<std::string>{"add:|:other.png"});

    node->setSelectedSpriteSuffix(nullptr, nullptr, false);
    EXPECT_FALSE(node->selectedSuffix.has_value());
    // Clearing the suffix leaves the file name stored, so selectedSuffix is what tells whether a
    // selected picture is in use.
    EXPECT_EQ(node->selectedFileName, "other.png");
    node->setSelectedSpriteSuffix("", nullptr, false);
    ASSERT_TRUE(node->selectedSuffix.has_value()) << "an empty suffix is not none";

    node->setDisabledFileName("off.png");
    // The disabled look uses the same | marker, kept in the suffix field, with the name in its own
    // field.
    EXPECT_EQ(node->disabledSuffix, std::optional<std::string>("|"));
    EXPECT_EQ(node->disabledFileName, "off.png");
}

// The rows show limits that must be exceeded or stayed under, not just met: 10 points along the
// direction with a minimum of 10 fail and 11 pass, and 50 across with a maximum of 50 fails. Up is
// positive y. The row with no sideways delta checks that a straight flick works without a usable
// ratio.
TEST(TZMoveEventFlicks, TableOfCases) {
    struct Case {
        const char* name;
        float worldDx, worldDy, maxDx, maxDy;
        // A pointer to the member function under test, so that all directions share one loop.
        bool (TZMoveEvent::*test)(float, float, float) const;
        // In call order: the steepness limit, the widest excursion allowed across, and the
        // distance to exceed along the direction. The row with 15 up and 30 across meets the last
        // two, so only the first refuses it.
        float a, b, c;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"up, steep", 5, 40, 5, 40, &TZMoveEvent::isDragOutUp, 30, 50, 10, true},
        {"up, too flat", 30, 15, 30, 15, &TZMoveEvent::isDragOutUp, 30, 50, 10, false},
        {"up, across too wide", 5, 40, 60, 40, &TZMoveEvent::isDragOutUp, 30, 50, 10, false},
        {"up, not far enough", 0, 10, 0, 10, &TZMoveEvent::isDragOutUp, 30, 50, 10, false},
        {"up, across delta 0", 0, 11, 20, 11, &TZMoveEvent::isDragOutUp, 30, 50, 10, true},
        {"down", 1, -40, 1, 40, &TZMoveEvent::isDragOutDown, 30, 50, 10, true},
        {"down, wrong way", 1, 40, 1, 40, &TZMoveEvent::isDragOutDown, 30, 50, 10, false},
        {"up-down", 1, -40, 1, 40, &TZMoveEvent::isDragOutUpDown, 30, 50, 10, true},
        {"left", -40, 0, 40, 3, &TZMoveEvent::isDragOutLeft, 30, 50, 10, true},
        {"right", 40, 2, 40, 2, &TZMoveEvent::isDragOutRight, 30, 50, 10, true},
        {"right, wrong way", -40, 2, 40, 2, &TZMoveEvent::isDragOutRight, 30, 50, 10, false},
        {"left-right", 40, 2, 40, 2, &TZMoveEvent::isDragOutLeftRight, 30, 50, 10, true},
        {"left-right, across too wide", 40, 2, 40, 50, &TZMoveEvent::isDragOutLeftRight, 30, 50, 10,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZMoveEvent event;
        // Only the four world values are filled in. The maxima are given separately because a
        // finger may have strayed further than its end point: 60 across fails a flick that ends
        // only 5 across.
        event.worldDx = c.worldDx;
        event.worldDy = c.worldDy;
        event.maxAbsWorldDx = c.maxDx;
        event.maxAbsWorldDy = c.maxDy;
        EXPECT_EQ((event.*c.test)(c.a, c.b, c.c), c.expected);
    }
}

} // namespace
