/*
 * Drives an eng::Scheduler tick by tick and compares the frames on which its callbacks ran with
 * exact lists. step() raises the probe's frame counter before each scheduler update, so frames
 * count from 1 and a callback reads the number of the tick it runs in. Probe is both the usual
 * target and the recorder of what reached it. No real time passes, since each tick hands over the
 * same fixed step; this is what lets the tests name frames.
 */
#include "engine/scene/scheduler.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// At this step 0.1 s is 6 ticks, 0.25 s is 15 and 0.5 s is 30; the expected lists below are built
// from these.
constexpr float kFrame = 1.0f / 60;

class Probe : public eng::Object {
public:
    void tick(float dt) {
        runs.push_back(frame);
        dts.push_back(dt);
    }
    // Reached through scheduleUpdate without a function argument. It dereferences order unchecked,
    // so a test must set order before it steps.
    void update(float) { order->push_back(name); }

    int frame = 0;
    std::vector<int> runs;
    std::vector<float> dts;
    std::vector<std::string>* order = nullptr;
    std::string name;
};

class SchedulerTest : public hltest::EngineTest {
protected:
    SchedulerTest() : scheduler(new eng::Scheduler()), probe(new Probe()) {}
    // The scheduler goes first, so the probe is still held by the fixture while the scheduler
    // drops what it may keep on it.
    ~SchedulerTest() override {
        scheduler->release();
        probe->release();
    }

    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            ++probe->frame;
            scheduler->update(kFrame);
        }
    }

    eng::Scheduler* scheduler;
    Probe* probe;
};

// repeat counts the runs after the first: 0 gives one run and 2 gives three. interval and delay
// are in seconds, and expectedRuns holds frame numbers.
struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    int frames;
    std::vector<int> expectedRuns;
};

// With a delay, the first run comes after the delay instead of the interval: 0.25 s then 0.5 s
// gives frames 15 and 45. An interval of 0.025 s is 1.5 frames, due at 1.5, 3, 4.5 and 6, so the
// runs fall on 2, 3, 5 and 6: the excess counts toward the next run. An interval shorter than a
// frame still gives one run per tick.
TEST_F(SchedulerTest, TimersRunOnTheFramesTheirIntervalRepeatAndDelayGive) {
    const TimerCase cases[] = {
        {"every frame", 0, eng::kRepeatForever, 0, 4, {1, 2, 3, 4}},
        {"half a second", 0.5f, eng::kRepeatForever, 0, 95, {30, 60, 90}},
        {"three runs", 0.1f, 2, 0, 40, {6, 12, 18}},
        {"delay then interval", 0.5f, 1, 0.25f, 90, {15, 45}},
        {"once, no delay", 0, 0, 0, 5, {1}},
        {"once after one second", 0, 0, 1, 70, {60}},
        {"carry-over past the due point", 0.025f, eng::kRepeatForever, 0, 9, {2, 3, 5, 6, 8, 9}},
        {"interval shorter than a frame", 0.01f, eng::kRepeatForever, 0, 4, {1, 2, 3, 4}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        probe->runs.clear();
        probe->frame = 0;
        scheduler->schedule(schedule_selector(Probe::tick), probe, c.interval, c.repeat, c.delay,
                            false);
        step(c.frames);
        EXPECT_EQ(probe->runs, c.expectedRuns);
        // The next case uses the same selector and target; a timer left over would only have its
        // interval changed instead of starting anew.
        scheduler->unscheduleAll();
    }
}

TEST_F(SchedulerTest, CallbackGetsTheTimeSinceItsPreviousRun) {
    scheduler->schedule(schedule_selector(Probe::tick), probe, 0.5f, eng::kRepeatForever, 0.25f,
                        false);
    step(45);
    ASSERT_EQ(probe->dts.size(), 2u);
    EXPECT_NEAR(probe->dts[0], 0.25, 1e-5);
    EXPECT_NEAR(probe->dts[1], 0.5, 1e-5);
}

// The outer timer runs once, on tick 1, and adds both a timer and an update from inside the
// callback. Neither may run in that tick; on tick 2 the update comes before the timer.
TEST_F(SchedulerTest, FunctionScheduledDuringATickFirstRunsOnTheNextTick) {
    std::vector<std::string> seen;
    scheduler->schedule(
        [&](float) {
            seen.push_back("outer " + std::to_string(probe->frame));
            scheduler->schedule(
                [&](float) { seen.push_back("inner " + std::to_string(probe->frame)); }, probe,
                "inner", 0, false);
            scheduler->scheduleUpdate(probe, 0, false, [&](float) {
                seen.push_back("update " + std::to_string(probe->frame));
            });
        },
        probe, "outer", 0, 0, 0, false);
    step(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer 1", "update 2", "inner 2"}));
}

// Both timers are due on tick 1, and "self" was scheduled first. It removes itself and then
// "victim", which must lose even the run it was due in the same tick.
TEST_F(SchedulerTest, UnschedulingInsideACallbackTakesEffectAtOnce) {
    int selfRuns = 0;
    int victimRuns = 0;
    // The captured vector makes a use after free visible to ASan.
    std::vector<int> payload(16, 7);
    scheduler->schedule(
        [&, payload](float) {
            selfRuns += payload[3] == 7 ? 1 : 100;
            // The closure is still in use after this call, as the next line reads its captures, so
            // the scheduler must keep a removed function alive until it returns.
            scheduler->unschedule("self", probe);
            scheduler->unschedule("victim", probe);
        },
        probe, "self", 0, false);
    scheduler->schedule([&](float) { ++victimRuns; }, probe, "victim", 0, false);
    step(3);
    EXPECT_EQ(selfRuns, 1);
    EXPECT_EQ(victimRuns, 0);
    EXPECT_FALSE(scheduler->isScheduled("self", probe));
}

TEST_F(SchedulerTest, OneShotThatSchedulesItselfAgainKeepsRunning) {
    std::vector<int> runs;
    // The function captures itself by reference, so it has to stay in scope for as long as the
    // scheduler is stepped.
    std::function<void(float)> again = [&](float) {
        runs.push_back(probe->frame);
        // Schedules under the key of the timer that is just making its last run; the new entry
        // must survive the end of the old one.
        scheduler->schedule(again, probe, "again", 0, 0, 0.1f, false);
    };
    scheduler->schedule(again, probe, "again", 0, 0, 0.1f, false);
    step(20);
    EXPECT_EQ(runs, (std::vector<int>{6, 12, 18}));
}

// A second timer beside the first, or a kept 0.5 s interval, would show up here as a different
// list: 12 ticks at 0.1 s give exactly 6 and 12.
TEST_F(SchedulerTest, SchedulingAgainOnlyChangesTheInterval) {
    scheduler->schedule(schedule_selector(Probe::tick), probe, 0.5f, false);
    scheduler->schedule(schedule_selector(Probe::tick), probe, 0.1f, false);
    step(12);
    EXPECT_EQ(probe->runs, (std::vector<int>{6, 12}));
}

TEST_F(SchedulerTest, UpdatesRunByPriorityInSchedulingOrderBeforeTimers) {
    std::vector<std::string> order;
    std::vector<eng::Object*> owned;
    const std::pair<const char*, int> updates[] = {
        {"five", 5}, {"minus one a", -1}, {"zero a", 0}, {"minus one b", -1}, {"zero b", 0}};
    for (const auto& [name, priority] : updates) {
        auto* target = new Probe();
        target->order = &order;
        target->name = name;
        scheduler->scheduleUpdate(target, priority, false);
        owned.push_back(target);
    }
    scheduler->schedule([&](float) { order.push_back("timer"); }, probe, "timer", 0, false);
    step(1);
    EXPECT_EQ(order, (std::vector<std::string>{"minus one a", "minus one b", "zero a", "zero b",
                                               "five", "timer"}));
    // Ends the scheduler's hold on the targets, so the releases below give up the references that
    // came from new.
    scheduler->unscheduleAll();
    for (eng::Object* target : owned) {
        target->release();
    }
}

// The timer needs 30 active ticks. It gets 20 before the pause and 10 after it, while the frame
// counter also counts the 40 paused ones, hence frame 70.
TEST_F(SchedulerTest, PausedTargetKeepsItsTimersAndResumesWhereItWas) {
    scheduler->schedule(schedule_selector(Probe::tick), probe, 0.5f, false);
    step(20);
    scheduler->pauseTarget(probe);
    EXPECT_TRUE(scheduler->isTargetPaused(probe));
    step(40);
    EXPECT_TRUE(probe->runs.empty());
    EXPECT_TRUE(scheduler->isScheduled(schedule_selector(Probe::tick), probe));
    scheduler->resumeTarget(probe);
    step(10);
    EXPECT_EQ(probe->runs, (std::vector<int>{70}));
}

TEST_F(SchedulerTest, ScheduledPausedWaitsForResume) {
    scheduler->schedule(schedule_selector(Probe::tick), probe, 0, true);
    step(3);
    EXPECT_TRUE(probe->runs.empty());
    scheduler->resumeTarget(probe);
    step(1);
    EXPECT_EQ(probe->runs, (std::vector<int>{4}));
}

TEST_F(SchedulerTest, TargetIsRetainedWhileAnythingIsScheduled) {
    const unsigned base = probe->retainCount();
    scheduler->schedule(schedule_selector(Probe::tick), probe, 0, false);
    // No step follows, so update() isn't called on the probe, whose order is null.
    scheduler->scheduleUpdate(probe, 0, false);
    EXPECT_GT(probe->retainCount(), base);
    scheduler->unscheduleAllForTarget(probe);
    EXPECT_EQ(probe->retainCount(), base);
    EXPECT_FALSE(scheduler->hasUpdate(probe));
}

TEST_F(SchedulerTest, TargetWhoseLastOwnerLetGoLivesUntilItsTimerEnds) {
    auto* target = new Probe();
    // Taken while the target is certainly alive; after the release below only the flag may be used
    // to ask about it.
    auto flag = target->weakFlag();
    scheduler->schedule(schedule_selector(Probe::tick), target, 0, 0, 0.05f, false);
    target->release();
    EXPECT_TRUE(flag->alive);
    // 0.05 s is three ticks: the single run happens on the third, and with the timer gone the last
    // reference goes too.
    step(3);
    EXPECT_FALSE(flag->alive);
}

} // namespace
