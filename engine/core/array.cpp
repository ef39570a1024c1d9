/*
 * Keeps a vector of object pointers in which each entry holds one reference: putting an object in
 * retains it, taking it out releases it. An object added twice has two entries and two references.
 * Removals take the pointer out of the vector before the release, since a release may destroy the
 * object and run code that comes back to this array. Lookups return the pointer without a retain,
 * so a caller that needs it beyond its stay in the array must retain it.
 */
#include "engine/core/array.h"

#include "engine/core/log.h"

#include <algorithm>
#include <utility>

namespace eng {

Array* Array::create() {
    return eng::create<Array>();
}

Array* Array::createWithCapacity(unsigned capacity) {
    Array* array = new Array();
    array->initWithCapacity(capacity);
    // The caller doesn't own the result and must retain it to keep it.
    array->autorelease();
    return array;
}

Array::~Array() {
    removeAllObjects();
}

bool Array::initWithCapacity(unsigned capacity) {
    // Only sets memory aside; the count stays 0.
    m_items.reserve(capacity);
    return true;
}

void Array::addObject(Object* object) {
    if (!object) {
        log("Array::addObject: null object");
        return;
    }
    object->retain();
    m_items.push_back(object);
}

void Array::insertObject(Object* object, unsigned index) {
    // An index equal to the count is allowed and appends: with 3 items, 3 is accepted and 4 is
    // logged. A null object ends in the same log line.
    if (!object || index > m_items.size()) {
        log("Array::insertObject: index %u out of range (count %u)", index, count());
        return;
    }
    object->retain();
    m_items.insert(m_items.begin() + index, object);
}

void Array::removeObject(Object* object) {
    auto found = std::find(m_items.begin(), m_items.end(), object);
    // Null is never stored, so passing it finds nothing and the release below isn't reached.
    if (found != m_items.end()) {
        m_items.erase(found);
        object->release();
    }
}

void Array::removeObjectAtIndex(unsigned index) {
    if (index >= m_items.size()) {
        log("Array::removeObjectAtIndex: index %u out of range (count %u)", index, count());
        return;
    }
    // Read before the erase, which moves the next element into this slot.
    Object* object = m_items[index];
    m_items.erase(m_items.begin() + index);
    object->release();
}

void Array::removeLastObject() {
    if (m_items.empty()) {
        return;
    }
    Object* object = m_items.back();
    m_items.pop_back();
    object->release();
}

void Array::removeAllObjects() {
    std::vector<Object*> items;
    // The swap empties the array before the first release, so a destructor that looks at it finds
    // no half-released entries, and whatever it adds is kept.
    items.swap(m_items);
    for (Object* object : items) {
        object->release();
    }
}

void Array::exchangeObjectAtIndex(unsigned first, unsigned second) {
    if (first >= m_items.size() || second >= m_items.size()) {
        log("Array::exchangeObjectAtIndex: index out of range (count %u)", count());
        return;
    }
    // Both objects stay in the array, so no reference changes.
    std::swap(m_items[first], m_items[second]);
}

Object* Array::objectAtIndex(unsigned index) const {
    if (index >= m_items.size()) {
        log("Array::objectAtIndex: index %u out of range (count %u)", index, count());
        return nullptr;
    }
    return m_items[index];
}

Object* Array::lastObject() const {
    return m_items.empty() ? nullptr : m_items.back();
}

bool Array::containsObject(const Object* object) const {
    return indexOfObject(object) >= 0;
}

int Array::indexOfObject(const Object* object) const {
    auto found = std::find(m_items.begin(), m_items.end(), object);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
}

// The extra reference keeps an element alive until the snapshot goes, even when the loop body
// removes it from the array.
Array::Snapshot::Snapshot(const std::vector<Object*>& items) : m_items(items) {
    for (Object* object : m_items) {
        object->retain();
    }
}

Array::Snapshot::~Snapshot() {
    // A snapshot that was moved from has an empty list and releases nothing, so each reference is
    // given back once.
    for (Object* object : m_items) {
        object->release();
    }
}

} // namespace eng
