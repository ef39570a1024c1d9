/*
 * Keeps one reference per stored object in a plain vector, searched linearly, so insertion order
 * is kept and duplicates are refused.
 */
#include "engine/core/set.h"

#include <algorithm>

namespace eng {

Set* Set::create() {
    return eng::create<Set>();
}

Set::~Set() {
    removeAllObjects();
}

void Set::addObject(Object* object) {
    if (!object || containsObject(object)) {
        return;
    }
    object->retain();
    m_items.push_back(object);
}

void Set::removeObject(Object* object) {
    auto found = std::find(m_items.begin(), m_items.end(), object);
    if (found != m_items.end()) {
        // Erased before the release, so a destructor run by it no longer finds the object here.
        m_items.erase(found);
        object->release();
    }
}

void Set::removeAllObjects() {
    // Emptying the member first keeps the loop valid if a release leads back into this set.
    std::vector<Object*> items;
    items.swap(m_items);
    for (Object* object : items) {
        object->release();
    }
}

bool Set::containsObject(const Object* object) const {
    return std::find(m_items.begin(), m_items.end(), object) != m_items.end();
}

Set* Set::copy() const {
    Set* result = Set::create();
    for (Object* object : m_items) {
        result->addObject(object);
    }
    return result;
}

} // namespace eng
