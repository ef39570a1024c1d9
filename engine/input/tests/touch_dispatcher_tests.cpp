/*
 * Checks the touch dispatcher by the callbacks it makes: probes write a line for each one into a
 * shared journal, which the tests compare with the expected lines. The fixture turns lists of
 * finger ids into touch sets and feeds them to the dispatcher, and it makes probes on first use
 * and keeps them by name. A table of cases covers order, swallowing and claiming for a single tap.
 * The separate tests cover several fingers, cancelled or lost touches, and registrations changed
 * from inside a callback. Taking the journal empties it, so a later comparison sees only what
 * happened since.
 */
#include "engine/core/autorelease_pool.h"
#include "engine/input/touch_dispatcher.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// A delegate that writes every callback it gets into the shared journal, claims unless told to
// decline, and runs an optional action inside a callback (to change registrations mid-dispatch).
class Probe : public eng::TouchDelegate {
public:
    Probe(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}

    bool declines = false;
    // When set, this decides touch by touch and declines is ignored; when empty, the answer is the
    // opposite of declines.
    std::function<bool(eng::Touch*)> claims;
    std::function<void(eng::Touch*)> onBegan;
    std::function<void(eng::Touch*)> onMoved;
    std::function<void(eng::Touch*)> onEnded;
    std::function<void()> onTouchesBegan;
    eng::Event* lastEvent = nullptr;

    bool ccTouchBegan(eng::Touch* touch, eng::Event* event) override {
        record("began", touch, event);
        // The hook runs before the answer is worked out, so it can change registrations, even the
        // probe's own, and the value returned afterwards is still the answer to this call.
        if (onBegan) {
            onBegan(touch);
        }
        if (claims) {
            return claims(touch);
        }
        return !declines;
    }
    void ccTouchMoved(eng::Touch* touch, eng::Event* event) override {
        record("moved", touch, event);
        if (onMoved) {
            onMoved(touch);
        }
    }
    void ccTouchEnded(eng::Touch* touch, eng::Event* event) override {
        record("ended", touch, event);
        if (onEnded) {
            onEnded(touch);
        }
    }
    void ccTouchCancelled(eng::Touch* touch, eng::Event* event) override {
        record("cancelled", touch, event);
    }
    void ccTouchesBegan(eng::Set* touches, eng::Event* event) override {
        record("touchesBegan", touches, event);
        if (onTouchesBegan) {
            onTouchesBegan();
        }
    }
    void ccTouchesMoved(eng::Set* touches, eng::Event* event) override {
        record("touchesMoved", touches, event);
    }
    void ccTouchesEnded(eng::Set* touches, eng::Event* event) override {
        record("touchesEnded", touches, event);
    }
    void ccTouchesCancelled(eng::Set* touches, eng::Event* event) override {
        record("touchesCancelled", touches, event);
    }

private:
    // Writes name, callback and touch id, for example "first began 0".
    void record(const char* what, eng::Touch* touch, eng::Event* event) {
        lastEvent = event;
        m_journal.push_back(m_name + " " + what + " " + std::to_string(touch->getID()));
    }
    // Puts the whole set on one line, so ids 0 and 9 give "std touchesBegan 0 9". That lets a test
    // tell one call with two touches from two calls with one touch each.
    void record(const char* what, eng::Set* touches, eng::Event* event) {
        lastEvent = event;
        std::string line = m_name + " " + what;
        for (eng::Object* object : *touches) {
            // The set yields plain Objects; the cast holds because touches() adds nothing but
            // Touch objects.
            line += " " + std::to_string(static_cast<eng::Touch*>(object)->getID());
        }
        m_journal.push_back(line);
    }

    std::string m_name;
    Journal& m_journal;
};

class TouchDispatch : public ::testing::Test {
protected:
    TouchDispatch() : m_dispatcher(eng::TouchDispatcher::create()) { m_dispatcher->retain(); }
    // Each release pairs with a retain made in this fixture: one for the dispatcher and one for
    // each touch kept in the map.
    ~TouchDispatch() override {
        m_dispatcher->release();
        for (auto& entry : m_touches) {
            entry.second->release();
        }
        eng::PoolManager::getInstance()->drainCurrent();
    }

    // The map holds pointers, so a probe keeps its address when more names are added. Tests rely
    // on this, since they keep several references at once and the dispatcher is given the
    // addresses.
    Probe& probe(const std::string& name) {
        auto& slot = m_probes[name];
        if (!slot) {
            slot = std::make_unique<Probe>(name, m_journal);
        }
        return *slot;
    }

    // One Touch object per id, moved a little on every event, as a view keeps them.
    eng::Touch* touch(int id) {
        // A new id gets a null entry, and the reference lets the lines below fill that entry in
        // place.
        eng::Touch*& slot = m_touches[id];
        if (!slot) {
            slot = eng::Touch::create();
            // The map holds its own reference, so the same object serves every later event with
            // this id until the destructor gives it back.
            slot->retain();
        }
        // The counter is shared by all ids, so no two calls give the same position: the first
        // yields (100, 200), the second (101, 201), whichever fingers they are for.
        const float step = static_cast<float>(m_events++);
        slot->setTouchInfo(id, 100 + step, 200 + step);
        return slot;
    }

    // Building a set also moves every listed touch one step, because it goes through touch(). The
    // set is not retained here, so callers hand it straight to the dispatcher.
    eng::Set* touches(std::initializer_list<int> ids) {
        eng::Set* set = eng::Set::create();
        for (int id : ids) {
            set->addObject(touch(id));
        }
        return set;
    }

    void began(std::initializer_list<int> ids) {
        m_dispatcher->touchesBegan(touches(ids), m_event);
    }
    void moved(std::initializer_list<int> ids) {
        m_dispatcher->touchesMoved(touches(ids), m_event);
    }
    void ended(std::initializer_list<int> ids) {
        m_dispatcher->touchesEnded(touches(ids), m_event);
    }
    void cancelled(std::initializer_list<int> ids) {
        m_dispatcher->touchesCancelled(touches(ids), m_event);
    }

    Journal take() {
        Journal lines;
        lines.swap(m_journal);
        return lines;
    }

    eng::TouchDispatcher* m_dispatcher;
    eng::Event* m_event = eng::Event::create();
    // Declared before m_probes, because the probes hold a reference to it and must be destroyed
    // first.
    Journal m_journal;
    std::map<std::string, std::unique_ptr<Probe>> m_probes;
    std::map<int, eng::Touch*> m_touches;
    int m_events = 0;
};

// The touch table: registrations (with their changes) in order, then one finger goes down,
// moves and lifts; the journal is what the delegates saw.
struct Op {
    // Decline changes only the probe's answer; the other kinds each become one call to the
    // dispatcher.
    enum Kind { Targeted, Standard, Remove, Priority, Decline } kind;
    std::string name;
    int priority = 0;
    bool swallows = false;
};

// These helpers fill every field, so a table row reads as a list of calls in order. Fields that a
// kind does not use get 0 or false.
Op T(const std::string& name, int priority, bool swallows) {
    return {Op::Targeted, name, priority, swallows};
}
Op S(const std::string& name, int priority) {
    return {Op::Standard, name, priority, false};
}
Op Remove(const std::string& name) {
    return {Op::Remove, name, 0, false};
}
Op Prio(const std::string& name, int priority) {
    return {Op::Priority, name, priority, false};
}
Op Decline(const std::string& name) {
    return {Op::Decline, name, 0, false};
}

// The name becomes part of the test name, so it must be unique in the table and hold only letters,
// digits and underscores. The expected journal covers the whole tap, not just its first phase.
struct TableCase {
    const char* name;
    std::vector<Op> ops;
    Journal expected;
};

// Lower priorities are asked first and equal ones go in order of registration: 0, -5 and 10 are
// asked as -5, 0, 10, and moved and ended keep that order. A handler that claims and swallows
// takes the touch away from later targeted handlers and from the standard ones, while a declined
// touch passes on. Standard handlers come after the targeted ones, so even a standard priority of
// -1000 is called after a targeted 0.
const TableCase kTable[] = {
    {"PriorityAscending",
     {T("zero", 0, false), T("minus5", -5, false), T("ten", 10, false)},
     {"minus5 began 0", "zero began 0", "ten began 0", "minus5 moved 0", "zero moved 0",
      "ten moved 0", "minus5 ended 0", "zero ended 0", "ten ended 0"}},
    // A parent registers before its children (before the base onEnter), so it wins the tie.
    {"ParentAndChildTieParentClaims",
     {T("parent", 0, true), T("child", 0, true)},
     {"parent began 0", "parent moved 0", "parent ended 0"}},
    {"SiblingsTieEarlierFirstBothClaim",
     {T("first", 0, false), T("second", 0, false)},
     {"first began 0", "second began 0", "first moved 0", "second moved 0", "first ended 0",
      "second ended 0"}},
    {"DialogContentWinsTieWithItsControl",
     {T("content", -127, true), T("control", -127, true)},
     {"content began 0", "content moved 0", "content ended 0"}},
    {"DialogControlBelowContentClaims",
     {T("content", -127, true), T("control", -128, true)},
     {"control began 0", "control moved 0", "control ended 0"}},
    // The tie rule's consequence: a scene control registered before the dialog comes first.
    {"SceneControlRegisteredBeforeDialogIsAskedFirst",
     {T("sceneControl", -127, true), T("content", -127, true), Decline("sceneControl")},
     {"sceneControl began 0", "content began 0", "content moved 0", "content ended 0"}},
    {"ReRegisteredGoesBehindItsEquals",
     {T("a", 0, false), T("b", 0, false), Remove("a"), T("a", 0, false)},
     {"b began 0", "a began 0", "b moved 0", "a moved 0", "b ended 0", "a ended 0"}},
    {"RegisteringAgainReplacesAndGoesBehind",
     {T("a", 0, true), T("b", 0, false), T("a", 0, false)},
     {"b began 0", "a began 0", "b moved 0", "a moved 0", "b ended 0", "a ended 0"}},
    {"SetPriorityKeepsPlaceAmongEquals",
     {T("a", 5, false), T("b", 0, false), T("c", 0, false), Prio("a", 0)},
     {"a began 0", "b began 0", "c began 0", "a moved 0", "b moved 0", "c moved 0", "a ended 0",
      "b ended 0", "c ended 0"}},
    {"SetPriorityReordersAcrossPriorities",
     {T("a", 0, false), T("b", 0, false), Prio("b", -1)},
     {"b began 0", "a began 0", "b moved 0", "a moved 0", "b ended 0", "a ended 0"}},
    {"SwallowStopsLaterHandlersNonSwallowDoesNot",
     {T("open", 0, false), T("swallow", 1, true), T("late", 2, false)},
     {"open began 0", "swallow began 0", "open moved 0", "swallow moved 0", "open ended 0",
      "swallow ended 0"}},
    {"DecliningSwallowerTakesNothing",
     {T("swallow", 0, true), T("next", 1, true), Decline("swallow")},
     {"swallow began 0", "next began 0", "next moved 0", "next ended 0"}},
    {"MovedAndEndedOnlyToClaimers",
     {T("decliner", 0, false), T("claimer", 1, false), Decline("decliner")},
     {"decliner began 0", "claimer began 0", "claimer moved 0", "claimer ended 0"}},
    {"StandardAfterTargetedWhateverThePriority",
     {S("std", -1000), T("targeted", 0, false)},
     {"targeted began 0", "std touchesBegan 0", "targeted moved 0", "std touchesMoved 0",
      "targeted ended 0", "std touchesEnded 0"}},
    {"StandardSkippedWhenAllSwallowed",
     {S("std", 0), T("targeted", 0, true)},
     {"targeted began 0", "targeted moved 0", "targeted ended 0"}},
    {"StandardGetsTouchNobodyClaimed",
     {S("std", 0), T("targeted", 0, true), Decline("targeted")},
     {"targeted began 0", "std touchesBegan 0", "std touchesMoved 0", "std touchesEnded 0"}},
    {"StandardTiesInRegistrationOrder",
     {S("s1", 0), S("s2", 0), S("s3", -1)},
     {"s3 touchesBegan 0", "s1 touchesBegan 0", "s2 touchesBegan 0", "s3 touchesMoved 0",
      "s1 touchesMoved 0", "s2 touchesMoved 0", "s3 touchesEnded 0", "s1 touchesEnded 0",
      "s2 touchesEnded 0"}},
    {"StandardReRegisteredGoesBehind",
     {S("s1", 0), S("s2", 0), Remove("s1"), S("s1", 0)},
     {"s2 touchesBegan 0", "s1 touchesBegan 0", "s2 touchesMoved 0", "s1 touchesMoved 0",
      "s2 touchesEnded 0", "s1 touchesEnded 0"}},
    // One object registered as both kinds: the targeted side swallows before its standard side.
    {"BothKindsTargetedSwallowHidesStandard",
     {T("layer", 0, true), S("layer", 0)},
     {"layer began 0", "layer moved 0", "layer ended 0"}},
    {"RemoveTakesBothKinds",
     {T("layer", 0, false), S("layer", 0), T("other", 1, false), Remove("layer")},
     {"other began 0", "other moved 0", "other ended 0"}},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name where
// it would otherwise dump the bytes of the struct.
void PrintTo(const TableCase& tableCase, std::ostream* out) {
    *out << tableCase.name;
}

// Each row runs as a test of its own, with a fresh dispatcher, journal and set of probes.
class TouchTable : public TouchDispatch, public ::testing::WithParamInterface<TableCase> {};

TEST_P(TouchTable, Tap) {
    for (const Op& op : GetParam().ops) {
        // The same name gives the same probe, so a row that adds, removes and adds "a" again works
        // on one delegate address throughout.
        Probe& target = probe(op.name);
        switch (op.kind) {
        case Op::Targeted:
            m_dispatcher->addTargetedDelegate(&target, op.priority, op.swallows);
            break;
        case Op::Standard:
            m_dispatcher->addStandardDelegate(&target, op.priority);
            break;
        case Op::Remove:
            m_dispatcher->removeDelegate(&target);
            break;
        case Op::Priority:
            // The priority comes first here and the delegate second, the reverse of the two add
            // calls.
            m_dispatcher->setPriority(op.priority, &target);
            break;
        case Op::Decline:
            // The probe stays registered and still records its began; it just returns false from
            // it.
            target.declines = true;
            break;
        }
    }
    began({0});
    moved({0});
    ended({0});
    // The journal is taken once after all three phases, so a moved or ended sent to a handler that
    // had not claimed would show up as an extra line.
    EXPECT_EQ(take(), GetParam().expected);
}

// The lambda names each instance after its row, so a failure reads like
// Table/TouchTable.Tap/PriorityAscending.
INSTANTIATE_TEST_SUITE_P(Table, TouchTable, ::testing::ValuesIn(kTable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchDispatch, TwoFingersHandlerByHandlerThenStandardWithTheRest) {
    Probe& first = probe("first");
    // Finger 0 is claimed and swallowed, finger 1 is declined, so the handlers after this one are
    // offered only finger 1.
    first.claims = [](eng::Touch* t) { return t->getID() == 0; };
    m_dispatcher->addTargetedDelegate(&first, 0, true);
    m_dispatcher->addTargetedDelegate(&probe("second"), 1, false);
    m_dispatcher->addStandardDelegate(&probe("std"), 0);

    // Both fingers go down in one event. A targeted handler gets one call per touch and finishes
    // all its touches before the next handler starts; the standard handler then gets what is left
    // in a single call.
    began({0, 1});
    EXPECT_EQ(take(),
              (Journal{"first began 0", "first began 1", "second began 1", "std touchesBegan 1"}));
    // Swallowing lasts beyond the began: finger 0 is kept from the standard handler on moved as
    // well.
    moved({0, 1});
    EXPECT_EQ(take(), (Journal{"first moved 0", "second moved 1", "std touchesMoved 1"}));
    ended({1});
    EXPECT_EQ(take(), (Journal{"second ended 1", "std touchesEnded 1"}));
    // The rest of the set is empty after the swallow: the standard handler is not called.
    moved({0});
    EXPECT_EQ(take(), (Journal{"first moved 0"}));
    ended({0});
    EXPECT_EQ(take(), (Journal{"first ended 0"}));
}

TEST_F(TouchDispatch, ASecondFingerBeganAloneReachesOnlyItsOwnClaimers) {
    Probe& pad = probe("pad");
    pad.claims = [](eng::Touch* t) { return t->getID() == 0; };
    m_dispatcher->addTargetedDelegate(&pad, 0, false);
    m_dispatcher->addTargetedDelegate(&probe("zoom"), 1, false);
    began({0});
    began({1});
    // The claims were made in two separate dispatches but are served from one set: pad gets only
    // finger 0, while zoom claimed both and gets both.
    moved({0, 1});
    EXPECT_EQ(take(), (Journal{"pad began 0", "zoom began 0", "pad began 1", "zoom began 1",
                               "pad moved 0", "zoom moved 0", "zoom moved 1"}));
}

TEST_F(TouchDispatch, CancelGoesToClaimersAndEndsTheClaim) {
    probe("decliner").declines = true;
    m_dispatcher->addTargetedDelegate(&probe("decliner"), 0, false);
    m_dispatcher->addTargetedDelegate(&probe("claimer"), 1, false);
    m_dispatcher->addStandardDelegate(&probe("std"), 0);
    began({0});
    // The began lines are thrown away, so the next comparison holds the cancel alone.
    take();
    cancelled({0});
    // A cancel is routed like moved and ended: the decliner hears nothing, and the standard
    // handler is called because the claimer does not swallow.
    EXPECT_EQ(take(), (Journal{"claimer cancelled 0", "std touchesCancelled 0"}));
    // The claim is gone after the cancel, so the claimer stays silent even if more events arrive
    // for the finger. The standard handler depends on no claim and still gets both.
    moved({0});
    ended({0});
    EXPECT_EQ(take(), (Journal{"std touchesMoved 0", "std touchesEnded 0"}));
}

TEST_F(TouchDispatch, EventReachesDelegatesUnchanged) {
    // One handler of each kind is needed, as they are reached through different callbacks that
    // must pass on the same event pointer.
    m_dispatcher->addTargetedDelegate(&probe("t"), 0, false);
    m_dispatcher->addStandardDelegate(&probe("s"), 0);
    began({0});
    EXPECT_EQ(probe("t").lastEvent, m_event);
    EXPECT_EQ(probe("s").lastEvent, m_event);
}

TEST_F(TouchDispatch, TenTouchIdsOthersDroppedWithALogLine) {
    hltest::LogCapture logs;
    m_dispatcher->addStandardDelegate(&probe("std"), 0);
    // 9 is the last id accepted, and 10 and -1 lie just outside the range at either end. The bad
    // ids are dropped one by one, so 0 and 9 from the same set still arrive together.
    began({0, 9, 10, -1});
    EXPECT_EQ(take(), (Journal{"std touchesBegan 0 9"}));
    EXPECT_TRUE(logs.contains("TouchDispatcher: touch id 10 out of range 0-9, dropped"));
    EXPECT_TRUE(logs.contains("TouchDispatcher: touch id -1 out of range 0-9, dropped"));

    // The standard handler would add a line of its own to the ended event and make the count below
    // 11.
    m_dispatcher->removeAllDelegates();
    m_dispatcher->addTargetedDelegate(&probe("t"), 0, false);
    began({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    take();
    ended({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // One handler claimed ten fingers at once, and ten ended lines show that each id keeps its own
    // claim.
    EXPECT_EQ(take().size(), 10u);
}

TEST_F(TouchDispatch, DispatchOffDropsEvents) {
    m_dispatcher->addTargetedDelegate(&probe("t"), 0, false);
    m_dispatcher->setDispatchEvents(false);
    EXPECT_FALSE(m_dispatcher->isDispatchEvents());
    began({0});
    EXPECT_TRUE(take().empty());
    // Events sent while dispatch was off are dropped, not queued: the comparison below finds one
    // began, not two.
    m_dispatcher->setDispatchEvents(true);
    began({0});
    EXPECT_EQ(take(), (Journal{"t began 0"}));
}

TEST_F(TouchDispatch, ANewBeganStartsAFreshClaim) {
    Probe& t = probe("t");
    m_dispatcher->addTargetedDelegate(&t, 0, false);
    began({0});
    // The end of that touch is lost (events were off); the next touch with the id is declined.
    m_dispatcher->setDispatchEvents(false);
    ended({0});
    m_dispatcher->setDispatchEvents(true);
    // The first began was claimed and this next one is declined. If the old claim survived, the
    // moved below would add "t moved 0" to the journal.
    t.declines = true;
    began({0});
    moved({0});
    EXPECT_EQ(take(), (Journal{"t began 0", "t began 0"}));
}

TEST_F(TouchDispatch, RegisteringAgainMidTouchKeepsTheClaim) {
    Probe& panel = probe("panel");
    m_dispatcher->addTargetedDelegate(&panel, -125, true);
    m_dispatcher->addStandardDelegate(&probe("std"), 0);
    began({0});
    // Registered again at another priority without swallowing while the finger is down.
    m_dispatcher->addTargetedDelegate(&panel, -124, false);
    moved({0});
    // The panel swallowed the began, so the standard handler missed it. With swallowing now off,
    // that handler joins in from moved, while the panel still gets the finger it claimed under its
    // first registration.
    EXPECT_EQ(take(), (Journal{"panel began 0", "panel moved 0", "std touchesMoved 0"}));
    EXPECT_EQ(m_dispatcher->findHandler(&panel)->getPriority(), -124);
    EXPECT_FALSE(m_dispatcher->findHandler(&panel)->isSwallowsTouches());
}

TEST_F(TouchDispatch, FindHandlerAndRemovalOfTheAbsent) {
    Probe& both = probe("both");
    Probe& standard = probe("standard");
    // Removing a delegate that was never registered changes nothing, and looking it up gives null.
    m_dispatcher->removeDelegate(&both);
    EXPECT_EQ(m_dispatcher->findHandler(&both), nullptr);

    m_dispatcher->addStandardDelegate(&both, 7);
    m_dispatcher->addTargetedDelegate(&both, -3, true);
    m_dispatcher->addStandardDelegate(&standard, 4);
    // The delegate has a standard registration with 7 and a targeted one with -3. The lookup
    // returns the targeted one, although the standard one was made first.
    eng::TouchHandler* handler = m_dispatcher->findHandler(&both);
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->isTargeted());
    EXPECT_TRUE(handler->isSwallowsTouches());
    EXPECT_EQ(handler->getPriority(), -3);
    EXPECT_EQ(handler->getDelegate(), &both);
    EXPECT_EQ(m_dispatcher->findHandler(&standard)->getPriority(), 4);
    EXPECT_FALSE(m_dispatcher->findHandler(&standard)->isTargeted());

    m_dispatcher->setPriority(-124, &both);
    EXPECT_EQ(m_dispatcher->findHandler(&both)->getPriority(), -124);
    // One removal has to take both registrations; a standard one left behind would make the next
    // lookup find it.
    m_dispatcher->removeDelegate(&both);
    EXPECT_EQ(m_dispatcher->findHandler(&both), nullptr);
    m_dispatcher->removeDelegate(&both);
    m_dispatcher->removeAllDelegates();
    EXPECT_EQ(m_dispatcher->findHandler(&standard), nullptr);
}

TEST_F(TouchDispatch, HandlerAddedInsideAHandlerJoinsAfterTheDispatch) {
    Probe& opener = probe("opener");
    Probe& dialog = probe("dialog");
    Probe& dialogStd = probe("dialogStd");
    // Both handlers are registered in the middle of a began, one of each kind, and both with a
    // lower priority than the opener that is running.
    opener.onBegan = [&](eng::Touch*) {
        m_dispatcher->addTargetedDelegate(&dialog, -127, true);
        m_dispatcher->addStandardDelegate(&dialogStd, -127);
        // Already known while the dispatch runs, so a priority can be read and changed.
        ASSERT_NE(m_dispatcher->findHandler(&dialog), nullptr);
        // This changes a handler that is still waiting to join. The new number must survive the
        // joining, which the last check of the test confirms after later dispatches.
        m_dispatcher->setPriority(-99999, &dialog);
        EXPECT_EQ(m_dispatcher->findHandler(&dialog)->getPriority(), -99999);
    };
    m_dispatcher->addTargetedDelegate(&opener, 0, false);
    began({0});
    moved({0});
    ended({0});
    // Neither was offered the began; the standard one sees the rest of the touch.
    EXPECT_EQ(take(), (Journal{"opener began 0", "opener moved 0", "dialogStd touchesMoved 0",
                               "opener ended 0", "dialogStd touchesEnded 0"}));

    // Without this, the next began would register both handlers again and reset the priority to
    // -127.
    opener.onBegan = nullptr;
    began({1});
    // The dialog now comes first with -99999 and swallows finger 1, so neither the opener nor the
    // standard handler is called.
    EXPECT_EQ(take(), (Journal{"dialog began 1"}));
    EXPECT_EQ(m_dispatcher->findHandler(&dialog)->getPriority(), -99999);
}

TEST_F(TouchDispatch, HandlerRemovedInsideAHandlerIsSkippedAtOnceAndPurged) {
    Probe& closer = probe("closer");
    Probe& later = probe("later");
    Probe& std1 = probe("std");
    // The closer is asked first, so both removed handlers still have their turn ahead of them: one
    // among the targeted handlers, the other in the standard pass that follows.
    closer.onBegan = [&](eng::Touch*) {
        m_dispatcher->removeDelegate(&later);
        m_dispatcher->removeDelegate(&std1);
        // The lookup hides a removed handler at once, even while the dispatch that it was part of
        // is still running.
        EXPECT_EQ(m_dispatcher->findHandler(&later), nullptr);
    };
    m_dispatcher->addTargetedDelegate(&closer, 0, false);
    m_dispatcher->addTargetedDelegate(&later, 1, false);
    m_dispatcher->addStandardDelegate(&std1, 0);
    began({0});
    EXPECT_EQ(take(), (Journal{"closer began 0"}));
    closer.onBegan = nullptr;
    // A second touch shows that neither handler comes back once the first dispatch has ended.
    began({1});
    EXPECT_EQ(take(), (Journal{"closer began 1"}));
}

TEST_F(TouchDispatch, ClaimerRemovedMidTouchGetsNothingMore) {
    Probe& button = probe("button");
    Probe& dialog = probe("dialog");
    // A click closes the dialog: the dialog's own handler goes away while the touch ends.
    button.onEnded = [&](eng::Touch*) { m_dispatcher->removeDelegate(&dialog); };
    m_dispatcher->addTargetedDelegate(&button, -128, false);
    m_dispatcher->addTargetedDelegate(&dialog, -127, false);
    began({0, 1});
    take();
    // The button has its whole turn before the dialog. Its ended for 0 removes the dialog and its
    // ended for 1 removes it again without effect, so the dialog gets neither ended, though it had
    // claimed both fingers.
    ended({0, 1});
    EXPECT_EQ(take(), (Journal{"button ended 0", "button ended 1"}));
    // The new registration starts without claims and the button's claims ended with the touches,
    // so a late moved for finger 0 reaches nobody.
    m_dispatcher->addTargetedDelegate(&dialog, -127, false);
    moved({0});
    EXPECT_TRUE(take().empty());
}

TEST_F(TouchDispatch, HandlerRemovingItselfFromItsOwnCallback) {
    Probe& once = probe("once");
    // The probe unregisters before its began returns true, and that answer must still count for
    // the touch in hand.
    once.onBegan = [&](eng::Touch*) { m_dispatcher->removeDelegate(&once); };
    m_dispatcher->addTargetedDelegate(&once, 0, true);
    m_dispatcher->addStandardDelegate(&probe("std"), 0);
    began({0, 1});
    // It claimed and swallowed 0 before leaving; 1 was never offered to it.
    EXPECT_EQ(take(), (Journal{"once began 0", "std touchesBegan 1"}));
    EXPECT_EQ(m_dispatcher->findHandler(&once), nullptr);
}

TEST_F(TouchDispatch, RemovedAndAddedAgainInsideADispatchIsANewRegistration) {
    Probe& a = probe("a");
    Probe& b = probe("b");
    a.onBegan = [&](eng::Touch*) {
        m_dispatcher->removeDelegate(&b);
        // Added during the dispatch, b waits until it is over, so it is not offered finger 0 a
        // second time and only one "b began 0" appears.
        m_dispatcher->addTargetedDelegate(&b, 0, false);
    };
    // With equal priorities b goes first, so it has already claimed finger 0 when a replaces its
    // registration.
    m_dispatcher->addTargetedDelegate(&b, 0, false);
    m_dispatcher->addTargetedDelegate(&a, 0, false);
    began({0});
    EXPECT_EQ(take(), (Journal{"b began 0", "a began 0"}));
    // b's old claim on 0 went with its old registration.
    moved({0});
    EXPECT_EQ(take(), (Journal{"a moved 0"}));
    a.onBegan = nullptr;
    began({1});
    // The order has turned round from b, a to a, b, because the new registration stands behind its
    // equal.
    EXPECT_EQ(take(), (Journal{"a began 1", "b began 1"}));
}

TEST_F(TouchDispatch, PriorityChangeInsideAHandlerAppliesAfterTheDispatch) {
    Probe& piece = probe("piece");
    // A jigsaw piece brought to the top takes a lower priority from its own began.
    piece.onBegan = [&](eng::Touch*) { m_dispatcher->setPriority(-10, &piece); };
    m_dispatcher->addTargetedDelegate(&probe("board"), 0, false);
    m_dispatcher->addTargetedDelegate(&piece, 1, false);
    m_dispatcher->addTargetedDelegate(&probe("tail"), 2, false);
    began({0});
    // The running dispatch keeps its order of 0, 1, 2, so each handler is asked exactly once
    // although the piece has moved itself to -10 in between.
    EXPECT_EQ(take(), (Journal{"board began 0", "piece began 0", "tail began 0"}));
    EXPECT_EQ(m_dispatcher->findHandler(&piece)->getPriority(), -10);
    piece.onBegan = nullptr;
    // The new order shows from the next dispatch on: -10, 0, 2.
    began({1});
    EXPECT_EQ(take(), (Journal{"piece began 1", "board began 1", "tail began 1"}));
}

TEST_F(TouchDispatch, RemoveAllInsideAHandlerSkipsTheRest) {
    Probe& first = probe("first");
    // This clears the registrations while the dispatch is going through them, including the
    // handler that is running. Both the targeted handler and the standard one behind it must be
    // skipped.
    first.onBegan = [&](eng::Touch*) { m_dispatcher->removeAllDelegates(); };
    m_dispatcher->addTargetedDelegate(&first, 0, false);
    m_dispatcher->addTargetedDelegate(&probe("second"), 1, false);
    m_dispatcher->addStandardDelegate(&probe("std"), 0);
    began({0});
    EXPECT_EQ(take(), (Journal{"first began 0"}));
    EXPECT_EQ(m_dispatcher->findHandler(&first), nullptr);
}

TEST_F(TouchDispatch, StandardHandlerAddedInsideAStandardHandlerWaits) {
    Probe& s1 = probe("s1");
    // The new handler's -5 puts it ahead of s1, yet it misses the running began because it joins
    // only afterwards.
    s1.onTouchesBegan = [&] { m_dispatcher->addStandardDelegate(&probe("s2"), -5); };
    m_dispatcher->addStandardDelegate(&s1, 0);
    began({0});
    EXPECT_EQ(take(), (Journal{"s1 touchesBegan 0"}));
    s1.onTouchesBegan = nullptr;
    // A standard handler needs no claim, so s2 receives this moved without having seen the began,
    // and its lower priority puts it first.
    moved({0});
    EXPECT_EQ(take(), (Journal{"s2 touchesMoved 0", "s1 touchesMoved 0"}));
}

} // namespace
