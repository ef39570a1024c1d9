#pragma once
// A string-keyed map of retained objects that keeps insertion order: enumerating a dictionary
// read from a file follows the file's key order, and replacing a value keeps its place.

#include "engine/core/object.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Array;
class String;

class Dictionary : public Object {
public:
    static Dictionary* create();
    // Reads an XML property list whose root is a dictionary; null and a log line on failure.
    // Defined with the property-list reader in engine/io, which callers then link.
    static Dictionary* createWithContentsOfFile(const std::string& path);

    ~Dictionary() override;
    bool init() { return true; }

    // Null when absent.
    Object* objectForKey(const std::string& key) const;
    // The value as a String; an empty String when absent or not a string.
    String* valueForKey(const std::string& key) const;
    // Replacing keeps the key's position; a null object removes the key.
    void setObject(Object* object, const std::string& key);
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();

    // Keys in order (an autoreleased Array of String).
    Array* allKeys() const;
    const std::vector<std::string>& keys() const { return m_order; }
    unsigned count() const { return static_cast<unsigned>(m_order.size()); }
    bool hasKey(const std::string& key) const { return m_values.count(key) != 0; }

private:
    std::vector<std::string> m_order;
    std::unordered_map<std::string, Object*> m_values;
};

} // namespace eng
