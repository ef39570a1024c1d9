/*
 * Keeps a list of observers in order of registration and hands a named post to the matching ones.
 * Both forms of registration end in add, which stores one shared record per observation. A post
 * walks a copy of the list, so handlers may add or remove observers while it runs. Removal
 * therefore does two things: it erases the record from the list and sets its flag, which is what a
 * running post can still see.
 */
#include "engine/io/notification_center.h"

#include <algorithm>

namespace eng {

NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* instance = new NotificationCenter();
    return instance;
}

void NotificationCenter::addObserver(Object* target, SEL_CallFuncO selector,
                                     const std::string& name, Object* object) {
    if (!target || !selector) {
        return;
    }
    // Wrapping the member pointer gives both forms one Handler type. The lambda holds a raw
    // pointer, so the target must be removed before it is destroyed.
    add(
        target, [target, selector](Object* argument) { (target->*selector)(argument); }, name,
        object);
}

void NotificationCenter::addObserver(Object* target, Handler handler, const std::string& name,
                                     Object* object) {
    if (!handler) {
        return;
    }
    add(target, std::move(handler), name, object);
}

void NotificationCenter::add(Object* target, Handler handler, const std::string& name,
                             Object* object) {
    // The object plays no part in this test: a target observing a name for object A is not added
    // again for object B. Null targets skip it, so several such handlers can share a name.
    if (target && isObserving(target, name)) {
        return;
    }
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->handler = std::move(handler);
    observer->name = name;
    observer->object = object;
    m_observers.push_back(std::move(observer));
}

bool NotificationCenter::isObserving(Object* target, const std::string& name) const {
    return std::any_of(m_observers.begin(), m_observers.end(), [&](const auto& observer) {
        return observer->target == target && observer->name == name;
    });
}

void NotificationCenter::removeObserver(Object* target, const std::string& name) {
    auto last = std::remove_if(m_observers.begin(), m_observers.end(), [&](const auto& observer) {
        if (observer->target == target && observer->name == name) {
            // Marked inside the predicate because remove_if leaves the elements past `last`
            // unspecified, too late to find the removed records.
            observer->removed = true;
            return true;
        }
        return false;
    });
    m_observers.erase(last, m_observers.end());
}

int NotificationCenter::removeAllObservers(Object* target) {
    int removed = 0;
    auto last = std::remove_if(m_observers.begin(), m_observers.end(), [&](const auto& observer) {
        if (observer->target == target) {
            observer->removed = true;
            ++removed;
            return true;
        }
        return false;
    });
    m_observers.erase(last, m_observers.end());
    return removed;
}

void NotificationCenter::removeAll() {
    for (const auto& observer : m_observers) {
        observer->removed = true;
    }
    m_observers.clear();
}

void NotificationCenter::postNotification(const std::string& name) {
    postNotification(name, nullptr);
}

void NotificationCenter::postNotification(const std::string& name, Object* object) {
    // The snapshot shares the observers, so a removal during the post marks them skipped.
    std::vector<std::shared_ptr<Observer>> snapshot = m_observers;
    for (const auto& observer : snapshot) {
        if (observer->removed || observer->name != name) {
            continue;
        }
        if (observer->object && object && observer->object != object) {
            continue;
        }
        // The snapshot's reference keeps this handler alive even when it removes its own observer.
        observer->handler(observer->object ? observer->object : object);
    }
}

} // namespace eng
