#pragma once
// A vector of retained objects. Out-of-range indexes are logged failures, never undefined
// behaviour. Iterating with begin()/end() walks a snapshot, so the loop body may remove the
// current element (or any other).

#include "engine/core/object.h"

#include <vector>

namespace eng {

class Array : public Object {
public:
    static Array* create();
    static Array* createWithCapacity(unsigned capacity);
    // Reads an XML property list whose root is an array; null and a log line on failure.
    // Defined with the property-list reader in engine/io, which callers then link.
    static Array* createWithContentsOfFile(const std::string& path);

    ~Array() override;
    bool init() { return true; }
    bool initWithCapacity(unsigned capacity);

    void addObject(Object* object);
    void insertObject(Object* object, unsigned index);
    // Removes the first occurrence; nothing when absent.
    void removeObject(Object* object);
    void removeObjectAtIndex(unsigned index);
    void removeLastObject();
    void removeAllObjects();
    void exchangeObjectAtIndex(unsigned first, unsigned second);

    Object* objectAtIndex(unsigned index) const;
    Object* lastObject() const;
    unsigned count() const { return static_cast<unsigned>(m_items.size()); }
    bool containsObject(const Object* object) const;
    // -1 when absent.
    int indexOfObject(const Object* object) const;

    // A retained snapshot for iteration that tolerates changes to the array.
    class Snapshot {
    public:
        explicit Snapshot(const std::vector<Object*>& items);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        Snapshot(Snapshot&& other) noexcept : m_items(std::move(other.m_items)) {}
        std::vector<Object*>::const_iterator begin() const { return m_items.begin(); }
        std::vector<Object*>::const_iterator end() const { return m_items.end(); }

    private:
        std::vector<Object*> m_items;
    };
    Snapshot snapshot() const { return Snapshot(m_items); }

    const std::vector<Object*>& items() const { return m_items; }

private:
    std::vector<Object*> m_items;
};

} // namespace eng
