/*
 * Steps timers and per-frame updates, holding one retain on the target for each entry. While
 * update() runs, m_ticking turns a removal into a mark and sends new updates to a side list, so no
 * entry is destroyed and no index shifts under the loops. purge() then drops the marked entries,
 * merges the side list and gives back the retains. Releases come last throughout, because a
 * release may destroy a target whose destructor calls back into the scheduler.
 */
#include "engine/scene/scheduler.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

#include <algorithm>
#include <utility>

namespace eng {

// A timer has either a selector, with an empty key, or a key with a callback. The schedule
// overloads keep the two kinds apart, and findTimer and fire rely on it.
struct Scheduler::Timer {
    Object* target = nullptr;
    SEL_SCHEDULE selector = nullptr;
    std::string key;
    std::function<void(float)> callback;
    double interval = 0;
    double delay = 0;
    unsigned repeat = kRepeatForever;
    // Completed runs, compared with repeat before being incremented.
    unsigned runs = 0;
    // Time towards the next due point, with the carry-over of the previous one.
    double accumulated = 0;
    // Passed to the callback and reset to zero at each run, unlike accumulated, which keeps the
    // time past the due point.
    double sinceLastRun = 0;
    // While set, the delay decides when the timer is due; after that the interval does.
    bool delayPending = false;
    bool paused = false;
    // Set when unscheduled during a tick; the entry is dropped when the tick ends, so a
    // callback that unschedules itself is not destroyed while it runs.
    bool removed = false;
};

// A target has at most one live entry across m_updates and m_pendingUpdates, since scheduleUpdate
// looks in both before adding.
struct Scheduler::UpdateEntry {
    Object* target = nullptr;
    int priority = 0;
    std::function<void(float)> update;
    bool paused = false;
    bool removed = false;
};

Scheduler* Scheduler::create() {
    return eng::create<Scheduler>();
}

Scheduler::Scheduler() = default;

// Gives back the retains still held on targets.
Scheduler::~Scheduler() {
    unscheduleAll();
}

void Scheduler::schedule(SEL_SCHEDULE selector, Object* target, float interval, unsigned repeat,
                         float delay, bool paused) {
    ENG_ASSERT_MAIN_THREAD();
    if (!selector || !target) {
        log("Scheduler::schedule: null selector or target");
        return;
    }
    // The existing timer also keeps its elapsed time and paused state. One marked as removed is
    // not found, so unscheduling and scheduling again within a tick makes a new timer.
    if (Timer* existing = findTimer(target, selector, std::string())) {
        existing->interval = interval;
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->selector = selector;
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    // Without a delay the first run waits for one interval. With interval 0.5, a delay of 0 gives
    // runs at 0.5 and 1.0, and a delay of 0.2 gives runs at 0.2 and 0.7.
    timer->delayPending = delay > 0;
    addTimer(std::move(timer), paused);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Object* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0, paused);
}

void Scheduler::schedule(std::function<void(float)> callback, Object* target,
                         const std::string& key, float interval, unsigned repeat, float delay,
                         bool paused) {
    ENG_ASSERT_MAIN_THREAD();
    // An empty key is refused because findTimer treats a null selector with an empty key as a
    // match for any timer of the target.
    if (!callback || !target || key.empty()) {
        log("Scheduler::schedule: empty callback, null target or empty key");
        return;
    }
    if (Timer* existing = findTimer(target, nullptr, key)) {
        existing->interval = interval;
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = interval;
    timer->repeat = repeat;
    timer->delay = delay;
    timer->delayPending = delay > 0;
    addTimer(std::move(timer), paused);
}

void Scheduler::schedule(std::function<void(float)> callback, Object* target,
                         const std::string& key, float interval, bool paused) {
    schedule(std::move(callback), target, key, interval, kRepeatForever, 0, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    if (selector && target) {
        if (Timer* timer = findTimer(target, selector, std::string())) {
            removeTimer(timer);
        }
    }
}

void Scheduler::unschedule(const std::string& key, Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    if (!key.empty() && target) {
        if (Timer* timer = findTimer(target, nullptr, key)) {
            removeTimer(timer);
        }
    }
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Object* target) const {
    // The null check keeps a null selector from turning into findTimer's match-anything search.
    return selector && findTimer(target, selector, std::string()) != nullptr;
}

bool Scheduler::isScheduled(const std::string& key, Object* target) const {
    return !key.empty() && findTimer(target, nullptr, key) != nullptr;
}

void Scheduler::scheduleUpdate(Object* target, int priority, bool paused,
                               std::function<void(float)> update) {
    ENG_ASSERT_MAIN_THREAD();
    if (!target || !update) {
        log("Scheduler::scheduleUpdate: null target or empty update");
        return;
    }
    // The first entry wins: the new priority, paused flag and function are all ignored.
    if (findUpdate(target)) {
        return;
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->update = std::move(update);
    entry->paused = pausedStateFor(target, paused);
    target->retain();
    // Inserting into the sorted list now could shift the entries the running loop is indexing.
    if (m_ticking) {
        m_pendingUpdates.push_back(std::move(entry));
        return;
    }
    // upper_bound lands after equal priorities, which keeps scheduling order: adding 0 to {0, 0,
    // 5} inserts at index 2.
    auto position = std::upper_bound(
        m_updates.begin(), m_updates.end(), priority,
        [](int value, const std::unique_ptr<UpdateEntry>& e) { return value < e->priority; });
    m_updates.insert(position, std::move(entry));
}

void Scheduler::unscheduleUpdate(Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    if (UpdateEntry* entry = findUpdate(target)) {
        removeUpdate(entry);
    }
}

bool Scheduler::hasUpdate(Object* target) const {
    return findUpdate(target) != nullptr;
}

void Scheduler::unscheduleAllForTarget(Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    if (!target) {
        return;
    }
    // Retained for the duration: releasing its entries must not destroy it half-way.
    target->retain();
    // The loop ends even during a tick, because removeTimer then marks the timer and findTimer
    // skips marked ones.
    while (Timer* timer = findTimer(target, nullptr, std::string())) {
        removeTimer(timer);
    }
    unscheduleUpdate(target);
    target->release();
}

void Scheduler::unscheduleAll() {
    ENG_ASSERT_MAIN_THREAD();
    // During a tick the entries are only marked, and purge() releases their targets once the loops
    // are done.
    if (m_ticking) {
        for (auto& timer : m_timers) {
            timer->removed = true;
        }
        for (auto& entry : m_updates) {
            entry->removed = true;
        }
        for (auto& entry : m_pendingUpdates) {
            entry->removed = true;
        }
        return;
    }
    // A target appears here once per entry, not once overall, to match the retains taken.
    std::vector<Object*> targets;
    for (auto& timer : m_timers) {
        targets.push_back(timer->target);
    }
    for (auto& entry : m_updates) {
        targets.push_back(entry->target);
    }
    for (auto& entry : m_pendingUpdates) {
        targets.push_back(entry->target);
    }
    // Destroy the entries before releasing: a target's destructor may schedule or unschedule.
    auto timers = std::move(m_timers);
    auto updates = std::move(m_updates);
    auto pending = std::move(m_pendingUpdates);
    // A moved-from vector has no guaranteed contents, so each member is cleared explicitly before
    // any callback is destroyed.
    m_timers.clear();
    m_updates.clear();
    m_pendingUpdates.clear();
    timers.clear();
    updates.clear();
    pending.clear();
    releaseTargets(targets);
}

// Pausing is stored on the entries alone, so a target with nothing scheduled has no paused state
// to remember.
void Scheduler::pauseTarget(Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    for (auto& timer : m_timers) {
        if (timer->target == target) {
            timer->paused = true;
        }
    }
    // Pending updates are included so that one added earlier in this tick is still paused when it
    // is merged.
    for (auto* list : {&m_updates, &m_pendingUpdates}) {
        for (auto& entry : *list) {
            if (entry->target == target) {
                entry->paused = true;
            }
        }
    }
}

void Scheduler::resumeTarget(Object* target) {
    ENG_ASSERT_MAIN_THREAD();
    for (auto& timer : m_timers) {
        if (timer->target == target) {
            timer->paused = false;
        }
    }
    for (auto* list : {&m_updates, &m_pendingUpdates}) {
        for (auto& entry : *list) {
            if (entry->target == target) {
                entry->paused = false;
            }
        }
    }
}

bool Scheduler::isTargetPaused(Object* target) const {
    return pausedStateFor(target, false);
}

void Scheduler::update(float dt) {
    ENG_ASSERT_MAIN_THREAD();
    m_ticking = true;
    // Additions during the tick go to m_pendingUpdates, so indexes stay valid.
    for (size_t i = 0; i < m_updates.size(); ++i) {
        UpdateEntry* entry = m_updates[i].get();
        // Read at each entry's turn, so an earlier callback in the same tick can still remove or
        // pause a later one.
        if (!entry->removed && !entry->paused) {
            entry->update(dt);
        }
    }
    // Timers added during the tick land past `count` and wait for the next one.
    const size_t count = m_timers.size();
    for (size_t i = 0; i < count; ++i) {
        Timer* timer = m_timers[i].get();
        if (timer->removed || timer->paused) {
            continue;
        }
        timer->accumulated += dt;
        timer->sinceLastRun += dt;
        if (timer->delayPending) {
            if (timer->accumulated + kTimeTolerance >= timer->delay) {
                timer->delayPending = false;
                // The excess counts towards the first interval: delay 0.3 with steps of 0.25 comes
                // due at 0.5 and leaves 0.2.
                timer->accumulated = std::max(0.0, timer->accumulated - timer->delay);
                fire(timer);
            }
        } else if (timer->accumulated + kTimeTolerance >= timer->interval) {
            // Subtracting instead of resetting keeps the average rate: interval 0.5 with steps of
            // 0.3 fires at 0.6, keeps 0.1, and fires again at 1.2. One step of 2.0 fires once and
            // leaves 1.5 for later ticks to work off. The max() stops a run that came early within
            // the tolerance from leaving a negative rest, and interval 0 keeps no backlog.
            timer->accumulated =
                timer->interval > 0 ? std::max(0.0, timer->accumulated - timer->interval) : 0;
            fire(timer);
        }
    }
    // Cleared before purge(), whose releases can lead to unschedule calls; those must now erase
    // directly, as no later step of this tick would collect a mark.
    m_ticking = false;
    purge();
}

Scheduler::Timer* Scheduler::findTimer(Object* target, SEL_SCHEDULE selector,
                                       const std::string& key) const {
    // With neither a selector nor a key, any live timer of the target matches.
    const bool any = !selector && key.empty();
    for (const auto& timer : m_timers) {
        // Skipping marked timers is what makes an unschedule inside a tick take effect at once for
        // lookups.
        if (timer->removed || timer->target != target) {
            continue;
        }
        if (any || (selector && timer->selector == selector) ||
            (!selector && !key.empty() && timer->key == key)) {
            return timer.get();
        }
    }
    return nullptr;
}

void Scheduler::addTimer(std::unique_ptr<Timer> timer, bool paused) {
    // Looked up before the timer joins the list, or it could find itself and return its own
    // default state.
    timer->paused = pausedStateFor(timer->target, paused);
    timer->target->retain();
    m_timers.push_back(std::move(timer));
}

// The timer must be in m_timers. During a tick the target's retain stays with the marked entry
// until purge().
void Scheduler::removeTimer(Timer* timer) {
    if (m_ticking) {
        timer->removed = true;
        return;
    }
    auto found =
        std::find_if(m_timers.begin(), m_timers.end(),
                     [timer](const std::unique_ptr<Timer>& t) { return t.get() == timer; });
    // Copied out first because erase destroys the timer; the release follows once the list is
    // whole again.
    Object* target = timer->target;
    m_timers.erase(found);
    target->release();
}

Scheduler::UpdateEntry* Scheduler::findUpdate(Object* target) const {
    for (const auto* list : {&m_updates, &m_pendingUpdates}) {
        for (const auto& entry : *list) {
            if (!entry->removed && entry->target == target) {
                return entry.get();
            }
        }
    }
    return nullptr;
}

void Scheduler::removeUpdate(UpdateEntry* entry) {
    if (m_ticking) {
        entry->removed = true;
        return;
    }
    for (auto* list : {&m_updates, &m_pendingUpdates}) {
        auto found = std::find_if(
            list->begin(), list->end(),
            [entry](const std::unique_ptr<UpdateEntry>& e) { return e.get() == entry; });
        if (found != list->end()) {
            Object* target = entry->target;
            list->erase(found);
            target->release();
            return;
        }
    }
}

// The first live entry answers for all of them, because pausing and resuming touch every entry of
// a target and new entries copy the state found here. A timer added to a paused target therefore
// starts paused even when the caller passes false.
bool Scheduler::pausedStateFor(Object* target, bool fallback) const {
    for (const auto& timer : m_timers) {
        if (!timer->removed && timer->target == target) {
            return timer->paused;
        }
    }
    if (const UpdateEntry* entry = findUpdate(target)) {
        return entry->paused;
    }
    return fallback;
}

// Called only from update(), where deferred removal keeps the timer alive while its own callback
// runs.
void Scheduler::fire(Timer* timer) {
    const float sinceLastRun = static_cast<float>(timer->sinceLastRun);
    timer->sinceLastRun = 0;
    // With repeat 2, runs is 0, 1 and then 2 at the three calls, and the third is the last.
    const bool last = timer->repeat != kRepeatForever && timer->runs >= timer->repeat;
    ++timer->runs;
    // Removed before the call, so a callback that schedules itself again makes a fresh timer.
    if (last) {
        timer->removed = true;
    }
    if (timer->selector) {
        (timer->target->*(timer->selector))(sinceLastRun);
    } else {
        timer->callback(sinceLastRun);
    }
}

void Scheduler::purge() {
    std::vector<Object*> released;
    std::vector<std::unique_ptr<Timer>> deadTimers;
    std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
    for (auto& timer : m_timers) {
        if (timer->removed) {
            released.push_back(timer->target);
            deadTimers.push_back(std::move(timer));
        }
    }
    // Entries moved out above left null pointers behind; removing those closes the gaps and keeps
    // the order of the rest.
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), nullptr), m_timers.end());
    for (auto& entry : m_updates) {
        if (entry->removed) {
            released.push_back(entry->target);
            deadUpdates.push_back(std::move(entry));
        }
    }
    m_updates.erase(std::remove(m_updates.begin(), m_updates.end(), nullptr), m_updates.end());
    auto pending = std::move(m_pendingUpdates);
    m_pendingUpdates.clear();
    for (auto& entry : pending) {
        if (entry->removed) {
            released.push_back(entry->target);
            deadUpdates.push_back(std::move(entry));
            continue;
        }
        const int priority = entry->priority;
        // Pending updates go in one by one in the order they were added, each after its equals, so
        // scheduling order survives the merge.
        auto position = std::upper_bound(
            m_updates.begin(), m_updates.end(), priority,
            [](int value, const std::unique_ptr<UpdateEntry>& e) { return value < e->priority; });
        m_updates.insert(position, std::move(entry));
    }
    // The callbacks are destroyed while their targets are still retained and after the member
    // lists are complete again.
    deadTimers.clear();
    deadUpdates.clear();
    releaseTargets(released);
}

void Scheduler::releaseTargets(std::vector<Object*>& targets) {
    for (Object* target : targets) {
        target->release();
    }
}

} // namespace eng
