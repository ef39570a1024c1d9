#pragma once
// An ordered set of retained objects: the touches of one event, in the order they were added.

#include "engine/core/object.h"

#include <vector>

namespace eng {

class Set : public Object {
public:
    static Set* create();
    ~Set() override;
    bool init() { return true; }

    // Adding an object already present does nothing.
    void addObject(Object* object);
    void removeObject(Object* object);
    void removeAllObjects();
    bool containsObject(const Object* object) const;
    unsigned count() const { return static_cast<unsigned>(m_items.size()); }
    Object* anyObject() const { return m_items.empty() ? nullptr : m_items.front(); }
    Set* copy() const;

    std::vector<Object*>::const_iterator begin() const { return m_items.begin(); }
    std::vector<Object*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<Object*> m_items;
};

} // namespace eng
