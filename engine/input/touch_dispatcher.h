#pragma once
// Routes touch events to registered delegates.
//
// Per event, targeted handlers run first, then standard ones; within each kind, handlers run by
// priority ascending, and among equal priorities the earlier registration first. A targeted
// handler claims a touch by returning true from ccTouchBegan; moved, ended and cancelled reach
// only the touch's claimers. A swallowing claimer takes the touch out of the set for every later
// handler, targeted and standard; standard handlers get what remains and are skipped when
// nothing does. Touch ids 0 to 9 are dispatched; others are dropped with a log line.
//
// Registrations may change while an event is being dispatched: additions and priority changes
// take effect after it, a removed handler is skipped at once and forgotten after it.
//
// Delegates are not retained: remove a delegate before it is destroyed.

#include "engine/core/object.h"
#include "engine/core/set.h"
#include "engine/input/touch.h"
#include "engine/input/touch_delegate.h"

#include <bitset>
#include <memory>
#include <vector>

namespace eng {

class TouchHandler {
public:
    static constexpr int kMaxTouches = 10;

    TouchDelegate* getDelegate() const { return m_delegate; }
    int getPriority() const { return m_priority; }
    bool isTargeted() const { return m_targeted; }
    // Always false for standard handlers.
    bool isSwallowsTouches() const { return m_swallows; }

private:
    friend class TouchDispatcher;

    TouchDelegate* m_delegate = nullptr;
    int m_priority = 0;
    bool m_targeted = false;
    bool m_swallows = false;
    // Registration sequence: the tie-break among equal priorities.
    unsigned long m_order = 0;
    // Set when removed during a dispatch; the handler is skipped until it is purged.
    bool m_removed = false;
    // Touch ids this handler claimed on began and has not yet seen end or cancel.
    std::bitset<kMaxTouches> m_claimed;
};

class TouchDispatcher : public Object {
public:
    static constexpr int kMaxTouches = TouchHandler::kMaxTouches;

    static TouchDispatcher* create();
    bool init() { return true; }
    ~TouchDispatcher() override;

    // Registering a delegate again as the same kind replaces that registration: it gets the new
    // priority (and swallow flag) and goes behind its equals; touches it claimed stay claimed.
    void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
    void addStandardDelegate(TouchDelegate* delegate, int priority);
    // Removes both kinds of registration; does nothing when the delegate is not registered.
    void removeDelegate(TouchDelegate* delegate);
    void removeAllDelegates();
    // Changes every registration of the delegate, keeping its place among equal priorities.
    void setPriority(int priority, TouchDelegate* delegate);
    // The targeted registration if any, else the standard one, else null. Valid until the
    // delegate is removed.
    TouchHandler* findHandler(TouchDelegate* delegate);

    // While off (during transitions), incoming events are dropped.
    void setDispatchEvents(bool dispatchEvents) { m_dispatchEvents = dispatchEvents; }
    bool isDispatchEvents() const { return m_dispatchEvents; }

    void touchesBegan(Set* touches, Event* event);
    void touchesMoved(Set* touches, Event* event);
    void touchesEnded(Set* touches, Event* event);
    void touchesCancelled(Set* touches, Event* event);

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct PendingChange {
        std::unique_ptr<TouchHandler> addition; // null for a priority change
        TouchDelegate* delegate = nullptr;
        int priority = 0;
    };
    using HandlerList = std::vector<std::unique_ptr<TouchHandler>>;

    void dispatch(Set* touches, Event* event, Phase phase);
    void dispatchTargeted(Set* remaining, Event* event, Phase phase);
    void dispatchStandard(Set* remaining, Event* event, Phase phase);
    void addHandler(std::unique_ptr<TouchHandler> handler);
    void insertHandler(std::unique_ptr<TouchHandler> handler);
    void changePriority(int priority, TouchDelegate* delegate);
    void applyPendingChanges();
    static void sortHandlers(HandlerList& list);
    TouchHandler* findLive(const HandlerList& list, TouchDelegate* delegate) const;

    HandlerList m_targeted;
    HandlerList m_standard;
    std::vector<PendingChange> m_pending;
    unsigned long m_nextOrder = 0;
    int m_dispatchDepth = 0;
    bool m_dispatchEvents = true;
};

} // namespace eng
