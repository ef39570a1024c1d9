/*
 * Values live in a hash map and key order in a separate vector, and the two hold the same keys at
 * all times. The dictionary owns one reference to each value. Releasing a value can run its
 * destructor, so the containers are updated before any release.
 */
#include "engine/core/dictionary.h"

#include "engine/core/array.h"
#include "engine/core/string_object.h"

#include <algorithm>

namespace eng {

Dictionary* Dictionary::create() {
    return eng::create<Dictionary>();
}

Dictionary::~Dictionary() {
    removeAllObjects();
}

Object* Dictionary::objectForKey(const std::string& key) const {
    auto found = m_values.find(key);
    return found == m_values.end() ? nullptr : found->second;
}

String* Dictionary::valueForKey(const std::string& key) const {
    // dynamic_cast of null gives null, so an absent key and a value of another type both reach the
    // empty string below.
    if (auto* text = dynamic_cast<String*>(objectForKey(key))) {
        return text;
    }
    return String::create("");
}

void Dictionary::setObject(Object* object, const std::string& key) {
    if (!object) {
        removeObjectForKey(key);
        return;
    }
    // Retained before the old value is released, so storing the same object again cannot destroy
    // it.
    object->retain();
    auto found = m_values.find(key);
    if (found != m_values.end()) {
        Object* old = found->second;
        found->second = object;
        old->release();
        return;
    }
    m_values.emplace(key, object);
    m_order.push_back(key);
}

void Dictionary::removeObjectForKey(const std::string& key) {
    auto found = m_values.find(key);
    if (found == m_values.end()) {
        return;
    }
    Object* old = found->second;
    m_values.erase(found);
    // A linear search, so removal costs time in proportion to the number of keys.
    m_order.erase(std::find(m_order.begin(), m_order.end(), key));
    old->release();
}

void Dictionary::removeAllObjects() {
    std::unordered_map<std::string, Object*> values;
    // Emptied first, so a destructor that looks in here finds no released values.
    values.swap(m_values);
    m_order.clear();
    for (auto& entry : values) {
        entry.second->release();
    }
}

Array* Dictionary::allKeys() const {
    Array* keys = Array::createWithCapacity(count());
    for (const std::string& key : m_order) {
        keys->addObject(String::create(key));
    }
    return keys;
}

} // namespace eng
