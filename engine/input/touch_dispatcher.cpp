/*
 * Delivers touch events by walking two sorted handler lists, targeted and then standard. The four
 * phase entry points lead into dispatch, which copies the usable touches into a private set and
 * passes that set down both lists, shrinking it as touches are swallowed. m_dispatchDepth ties the
 * registration calls to this walk: above zero, the lists must keep their size and order, so
 * additions and priority changes queue in m_pending and removals mark the handler. When the
 * outermost dispatch finishes, applyPendingChanges purges the marked handlers and replays the
 * queue in call order.
 */
#include "engine/input/touch_dispatcher.h"

#include "engine/core/log.h"
#include "engine/core/main_thread.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {

// The dispatch's private copy of the event's touches, from which swallowed touches are taken.
struct OwnedSet {
    Set* set = new Set();
    OwnedSet() = default;
    // A copy would hold the same pointer and release the set a second time, so copying is ruled
    // out.
    OwnedSet(const OwnedSet&) = delete;
    OwnedSet& operator=(const OwnedSet&) = delete;
    ~OwnedSet() { set->release(); }
};

// The id later indexes the m_claimed bitset, whose set, test and reset throw when the index is out
// of range. 9 passes; -1 and 10 do not.
bool validId(int id) {
    return id >= 0 && id < TouchHandler::kMaxTouches;
}

} // namespace

TouchDispatcher* TouchDispatcher::create() {
    return eng::create<TouchDispatcher>();
}

TouchDispatcher::~TouchDispatcher() = default;

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority,
                                          bool swallowsTouches) {
    auto handler = std::make_unique<TouchHandler>();
    handler->m_targeted = true;
    handler->m_swallows = swallowsTouches;
    handler->m_delegate = delegate;
    handler->m_priority = priority;
    addHandler(std::move(handler));
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int priority) {
    // m_targeted and m_swallows keep their false defaults, which is what sends this handler to the
    // standard list in insertHandler.
    auto handler = std::make_unique<TouchHandler>();
    handler->m_delegate = delegate;
    handler->m_priority = priority;
    addHandler(std::move(handler));
}

void TouchDispatcher::addHandler(std::unique_ptr<TouchHandler> handler) {
    ENG_ASSERT_MAIN_THREAD();
    if (!handler->m_delegate) {
        return;
    }
    // The number is taken when the registration is asked for, not when it is inserted, so
    // additions that wait for a dispatch to end still sort in call order among equal priorities.
    handler->m_order = m_nextOrder++;
    // Inserting now could reallocate or re-sort the list that a running dispatch walks by index,
    // making it skip a handler or call one twice.
    if (m_dispatchDepth > 0) {
        PendingChange change;
        // The delegate is read before the move on the next line empties the pointer.
        change.delegate = handler->m_delegate;
        change.addition = std::move(handler);
        m_pending.push_back(std::move(change));
        return;
    }
    insertHandler(std::move(handler));
}

// Runs with no dispatch in progress, either straight from addHandler or from applyPendingChanges.
// The search covers the list of the handler's own kind, so a delegate's targeted and standard
// registrations do not replace each other.
void TouchDispatcher::insertHandler(std::unique_ptr<TouchHandler> handler) {
    HandlerList& list = handler->m_targeted ? m_targeted : m_standard;
    auto previous = std::find_if(list.begin(), list.end(), [&](const auto& existing) {
        return existing->m_delegate == handler->m_delegate && !existing->m_removed;
    });
    if (previous != list.end()) {
        // Claims are copied before the old handler is destroyed. Without them, a touch already
        // held by this delegate would get no more moved or ended calls.
        handler->m_claimed = (*previous)->m_claimed;
        list.erase(previous);
    }
    list.push_back(std::move(handler));
    sortHandlers(list);
}

void TouchDispatcher::sortHandlers(HandlerList& list) {
    // std::sort is not stable, but m_order is unique, so the result is fully determined. Priority
    // and order pairs (0, 5), (-1, 7), (0, 2) become (-1, 7), (0, 2), (0, 5).
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        if (a->m_priority != b->m_priority) {
            return a->m_priority < b->m_priority;
        }
        return a->m_order < b->m_order;
    });
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
    ENG_ASSERT_MAIN_THREAD();
    if (!delegate) {
        return;
    }
    // Whatever was asked for it earlier in this dispatch goes too; a later addition is new.
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(),
                       [&](const PendingChange& change) { return change.delegate == delegate; }),
        m_pending.end());
    for (HandlerList* list : {&m_targeted, &m_standard}) {
        // A delegate may remove itself from inside its own callback. The dispatch loop still uses
        // the handler object after that call returns, and its indexes must not shift, so the
        // handler is marked here and destroyed in applyPendingChanges.
        if (m_dispatchDepth > 0) {
            for (auto& handler : *list) {
                if (handler->m_delegate == delegate) {
                    handler->m_removed = true;
                }
            }
        } else {
            list->erase(std::remove_if(
                            list->begin(), list->end(),
                            [&](const auto& handler) { return handler->m_delegate == delegate; }),
                        list->end());
        }
    }
}

void TouchDispatcher::removeAllDelegates() {
    ENG_ASSERT_MAIN_THREAD();
    // Queued additions are dropped as well; otherwise they would be inserted once the dispatch
    // ends. A delegate added after this call, even in the same dispatch, is kept.
    m_pending.clear();
    if (m_dispatchDepth > 0) {
        for (HandlerList* list : {&m_targeted, &m_standard}) {
            for (auto& handler : *list) {
                handler->m_removed = true;
            }
        }
        return;
    }
    m_targeted.clear();
    m_standard.clear();
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
    ENG_ASSERT_MAIN_THREAD();
    if (!delegate) {
        return;
    }
    if (m_dispatchDepth == 0) {
        changePriority(priority, delegate);
        return;
    }
    // A pending addition is not in the lists yet, so it can take the value at once.
    for (PendingChange& change : m_pending) {
        if (change.addition && change.delegate == delegate) {
            change.addition->m_priority = priority;
        }
    }
    // The change is queued with a null addition, which applyPendingChanges reads as a priority
    // change. With no live handler there is nothing left to change, so nothing is queued.
    if (findLive(m_targeted, delegate) || findLive(m_standard, delegate)) {
        PendingChange change;
        change.delegate = delegate;
        change.priority = priority;
        m_pending.push_back(std::move(change));
    }
}

void TouchDispatcher::changePriority(int priority, TouchDelegate* delegate) {
    for (HandlerList* list : {&m_targeted, &m_standard}) {
        // insertHandler keeps at most one live handler per delegate in a list, so the first match
        // is enough. m_order is untouched, which preserves the handler's place among its new
        // equals.
        if (TouchHandler* handler = findLive(*list, delegate)) {
            handler->m_priority = priority;
            sortHandlers(*list);
        }
    }
}

TouchHandler* TouchDispatcher::findLive(const HandlerList& list, TouchDelegate* delegate) const {
    for (const auto& handler : list) {
        if (handler->m_delegate == delegate && !handler->m_removed) {
            return handler.get();
        }
    }
    return nullptr;
}

TouchHandler* TouchDispatcher::findHandler(TouchDelegate* delegate) {
    ENG_ASSERT_MAIN_THREAD();
    if (!delegate) {
        return nullptr;
    }
    if (TouchHandler* handler = findLive(m_targeted, delegate)) {
        return handler;
    }
    if (TouchHandler* handler = findLive(m_standard, delegate)) {
        return handler;
    }
    TouchHandler* pendingStandard = nullptr;
    // The queue is read from its newest end, because on replay a later addition of the same kind
    // replaces an earlier one. A queued targeted handler returns at once, while a standard one is
    // remembered in case a targeted one was queued before it.
    for (auto change = m_pending.rbegin(); change != m_pending.rend(); ++change) {
        if (!change->addition || change->delegate != delegate) {
            continue;
        }
        if (change->addition->m_targeted) {
            return change->addition.get();
        }
        if (!pendingStandard) {
            pendingStandard = change->addition.get();
        }
    }
    return pendingStandard;
}

void TouchDispatcher::applyPendingChanges() {
    // The purge comes before the replay, so a delegate removed and added again in one dispatch is
    // left with its new handler, which starts without claims.
    for (HandlerList* list : {&m_targeted, &m_standard}) {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [](const auto& handler) { return handler->m_removed; }),
                    list->end());
    }
    std::vector<PendingChange> pending;
    pending.swap(m_pending);
    // Queue order decides the outcome. For a live standard delegate, setPriority to 5 followed by
    // a standard addition at 2 ends at 2; in the reverse order it ends at 5.
    for (PendingChange& change : pending) {
        if (change.addition) {
            insertHandler(std::move(change.addition));
        } else {
            changePriority(change.priority, change.delegate);
        }
    }
}

void TouchDispatcher::touchesBegan(Set* touches, Event* event) {
    dispatch(touches, event, Phase::Began);
}

void TouchDispatcher::touchesMoved(Set* touches, Event* event) {
    dispatch(touches, event, Phase::Moved);
}

void TouchDispatcher::touchesEnded(Set* touches, Event* event) {
    dispatch(touches, event, Phase::Ended);
}

void TouchDispatcher::touchesCancelled(Set* touches, Event* event) {
    dispatch(touches, event, Phase::Cancelled);
}

void TouchDispatcher::dispatch(Set* touches, Event* event, Phase phase) {
    ENG_ASSERT_MAIN_THREAD();
    if (!m_dispatchEvents || !touches) {
        return;
    }
    // Swallowing takes touches out of this copy, so the caller's set stays whole.
    OwnedSet remaining;
    for (Object* object : *touches) {
        // Objects of another type are filtered out here, which is what lets the later passes use
        // static_cast.
        auto* touch = dynamic_cast<Touch*>(object);
        if (!touch) {
            continue;
        }
        if (!validId(touch->getID())) {
            // Logging on began alone gives one line per dropped touch instead of one for every
            // move.
            if (phase == Phase::Began) {
                log("TouchDispatcher: touch id %d out of range 0-%d, dropped", touch->getID(),
                    TouchHandler::kMaxTouches - 1);
            }
            continue;
        }
        remaining.set->addObject(touch);
    }
    if (remaining.set->count() == 0) {
        return;
    }
    if (phase == Phase::Began) {
        // A new touch with a known id starts a new gesture: claims left from one whose end
        // never arrived (events off, a lost platform event) no longer count.
        for (Object* object : *remaining.set) {
            const int id = static_cast<Touch*>(object)->getID();
            // This covers all targeted handlers before any callback runs, including those that
            // will not see the touch because an earlier handler swallows it.
            for (auto& handler : m_targeted) {
                handler->m_claimed.reset(static_cast<size_t>(id));
            }
        }
    }
    // A counter rather than a flag, because a callback may feed in another event. The inner
    // dispatch then goes from 2 back to 1 and leaves the queued changes to the outer one, whose
    // loops are still running.
    ++m_dispatchDepth;
    dispatchTargeted(remaining.set, event, phase);
    dispatchStandard(remaining.set, event, phase);
    if (--m_dispatchDepth == 0) {
        applyPendingChanges();
    }
}

void TouchDispatcher::dispatchTargeted(Set* remaining, Event* event, Phase phase) {
    // The list does not change size while dispatching: additions wait, removals only mark.
    const size_t count = m_targeted.size();
    for (size_t index = 0; index < count && remaining->count() > 0; ++index) {
        TouchHandler* handler = m_targeted[index].get();
        // Swallowing removes touches from the set inside this loop, which would upset a direct
        // iteration over it, so the loop walks a copy of the pointers.
        std::vector<Object*> snapshot(remaining->begin(), remaining->end());
        for (Object* object : snapshot) {
            // Tested before each touch, since the callback for the previous one may have removed
            // this handler.
            if (handler->m_removed) {
                break;
            }
            auto* touch = static_cast<Touch*>(object);
            const auto id = static_cast<size_t>(touch->getID());
            TouchDelegate* delegate = handler->m_delegate;
            bool handled = false;
            switch (phase) {
            case Phase::Began:
                handled = delegate->ccTouchBegan(touch, event);
                if (handled) {
                    handler->m_claimed.set(id);
                }
                break;
            case Phase::Moved:
                // An unclaimed touch stays unhandled here, so it remains in the set for later
                // handlers.
                handled = handler->m_claimed.test(id);
                if (handled) {
                    delegate->ccTouchMoved(touch, event);
                }
                break;
            case Phase::Ended:
            case Phase::Cancelled:
                handled = handler->m_claimed.test(id);
                if (handled) {
                    // The claim is dropped before the callback, so a dispatch started from inside
                    // it no longer finds the touch claimed.
                    handler->m_claimed.reset(id);
                    if (phase == Phase::Ended) {
                        delegate->ccTouchEnded(touch, event);
                    } else {
                        delegate->ccTouchCancelled(touch, event);
                    }
                }
                break;
            }
            // This has to happen in every phase, because each event starts again from a full set.
            // With touches 1 and 2, if a swallowing handler claimed 1, later handlers and the
            // standard list see just 2, on began, moved and ended alike.
            if (handled && handler->m_swallows) {
                remaining->removeObject(touch);
            }
        }
    }
}

// Each handler gets one call for the whole event, with the private set itself rather than a copy.
// Standard handlers make no claims, so nothing is taken out between calls here.
void TouchDispatcher::dispatchStandard(Set* remaining, Event* event, Phase phase) {
    const size_t count = m_standard.size();
    for (size_t index = 0; index < count && remaining->count() > 0; ++index) {
        TouchHandler* handler = m_standard[index].get();
        // The mark may come from a targeted callback or from an earlier standard one in this same
        // event.
        if (handler->m_removed) {
            continue;
        }
        TouchDelegate* delegate = handler->m_delegate;
        switch (phase) {
        case Phase::Began:
            delegate->ccTouchesBegan(remaining, event);
            break;
        case Phase::Moved:
            delegate->ccTouchesMoved(remaining, event);
            break;
        case Phase::Ended:
            delegate->ccTouchesEnded(remaining, event);
            break;
        case Phase::Cancelled:
            delegate->ccTouchesCancelled(remaining, event);
            break;
        }
    }
}

} // namespace eng
