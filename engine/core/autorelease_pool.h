#pragma once
// Autorelease pools. The director drains the current pool after every frame; push() and pop()
// nest a pool around work that makes many short-lived objects.

#include <cstddef>
#include <vector>

namespace eng {

class Object;

class AutoreleasePool {
public:
    void addObject(Object* object);
    // Releases every object added since the last drain, once per time it was added.
    void drain();
    bool contains(const Object* object) const;
    size_t size() const { return m_objects.size(); }

private:
    std::vector<Object*> m_objects;
};

class PoolManager {
public:
    static PoolManager* getInstance();

    void push();
    // Drains and removes the innermost pool; the outermost pool is never removed.
    void pop();
    AutoreleasePool* currentPool();
    void drainCurrent() { currentPool()->drain(); }

private:
    PoolManager();
    std::vector<AutoreleasePool> m_pools;
};

} // namespace eng
