#pragma once
// Timers and per-frame updates for any engine object, stepped once per frame by the director.
//
// Rules every caller may rely on:
// - Something scheduled during a tick first runs on the next tick.
// - Unscheduling, even from inside the callback being run, takes effect at once and is safe.
// - Scheduling a selector (or key) that is already scheduled for the target only changes its
//   interval.
// - A timer runs at most once per tick; the time past its due point carries over to the next
//   run. Elapsed time meets an interval or a delay within kTimeTolerance, so that 30 steps of
//   1/60 s reach 0.5 s.
// - A paused target keeps its timers and its update; they resume where they were.
// - Each frame runs the updates first (lower priority first, equal priorities in scheduling
//   order), then the timers in scheduling order.
//
// The scheduler retains a target while anything is scheduled for it.

#include "engine/core/object.h"
#include "engine/core/selectors.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

inline constexpr unsigned kRepeatForever = UINT_MAX - 1;
inline constexpr double kTimeTolerance = 1e-6;

class Scheduler : public Object {
public:
    static constexpr unsigned REPEAT_FOREVER = kRepeatForever;

    static Scheduler* create();
    Scheduler();
    bool init() { return true; }
    ~Scheduler() override;

    // Interval 0 runs every frame. `repeat` counts the runs after the first (kRepeatForever for
    // no end); `delay` comes before the first run. The callback receives the seconds since its
    // previous run (since scheduling for the first one).
    void schedule(SEL_SCHEDULE selector, Object* target, float interval, unsigned repeat,
                  float delay, bool paused);
    void schedule(SEL_SCHEDULE selector, Object* target, float interval, bool paused);
    // A function timer is named by `key` within its target.
    void schedule(std::function<void(float)> callback, Object* target, const std::string& key,
                  float interval, unsigned repeat, float delay, bool paused);
    void schedule(std::function<void(float)> callback, Object* target, const std::string& key,
                  float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Object* target);
    void unschedule(const std::string& key, Object* target);
    bool isScheduled(SEL_SCHEDULE selector, Object* target) const;
    bool isScheduled(const std::string& key, Object* target) const;

    // Calls `update` once per frame with the frame's dt. One update per target: scheduling a
    // second one for the same target does nothing.
    void scheduleUpdate(Object* target, int priority, bool paused,
                        std::function<void(float)> update);
    // For targets with an `update(float)` member.
    template <class T> void scheduleUpdate(T* target, int priority, bool paused) {
        scheduleUpdate(target, priority, paused, [target](float dt) { target->update(dt); });
    }
    void unscheduleUpdate(Object* target);
    bool hasUpdate(Object* target) const;

    // Timers and update of the target.
    void unscheduleAllForTarget(Object* target);
    void unscheduleAll();

    void pauseTarget(Object* target);
    void resumeTarget(Object* target);
    bool isTargetPaused(Object* target) const;

    // One frame of dt seconds.
    void update(float dt);

private:
    struct Timer;
    struct UpdateEntry;

    Timer* findTimer(Object* target, SEL_SCHEDULE selector, const std::string& key) const;
    void addTimer(std::unique_ptr<Timer> timer, bool paused);
    void removeTimer(Timer* timer);
    UpdateEntry* findUpdate(Object* target) const;
    void removeUpdate(UpdateEntry* entry);
    // The paused state of the target's existing entries, or `fallback` when it has none.
    bool pausedStateFor(Object* target, bool fallback) const;
    void fire(Timer* timer);
    // Drops entries marked during a tick and merges updates added during it.
    void purge();
    static void releaseTargets(std::vector<Object*>& targets);

    std::vector<std::unique_ptr<Timer>> m_timers;
    // Sorted by priority; equal priorities in scheduling order.
    std::vector<std::unique_ptr<UpdateEntry>> m_updates;
    std::vector<std::unique_ptr<UpdateEntry>> m_pendingUpdates;
    bool m_ticking = false;
};

} // namespace eng
