#pragma once
// Named notifications from one part of the program to any observers of the name.
//
// An observer matches a post when the names are equal and the registered object is null, the
// posted object is null, or the two are the same object. Its handler receives the registered
// object when there is one, else the posted object. A post walks a snapshot of the observers:
// an observer removed during the post is skipped, one added during it misses it. Neither
// targets nor objects are retained. Main thread only.

#include "engine/core/selectors.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class NotificationCenter {
public:
    using Handler = std::function<void(Object*)>;

    static NotificationCenter* getInstance();

    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // A target already observing the name is not added a second time. The target is the key
    // for removal; a null target is allowed for a handler that is never removed.
    void addObserver(Object* target, SEL_CallFuncO selector, const std::string& name,
                     Object* object);
    void addObserver(Object* target, Handler handler, const std::string& name, Object* object);
    void removeObserver(Object* target, const std::string& name);
    // The number of observations removed.
    int removeAllObservers(Object* target);
    // Every observer, for tests that start from a clean centre.
    void removeAll();

    void postNotification(const std::string& name);
    void postNotification(const std::string& name, Object* object);

    bool isObserving(Object* target, const std::string& name) const;

private:
    NotificationCenter() = default;

    struct Observer {
        Object* target;
        Handler handler;
        std::string name;
        Object* object;
        bool removed = false;
    };
    void add(Object* target, Handler handler, const std::string& name, Object* object);

    std::vector<std::shared_ptr<Observer>> m_observers;
};

} // namespace eng
