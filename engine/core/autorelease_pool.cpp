/*
 * Objects collect in the innermost pool of a stack, and draining gives back one reference per
 * entry. The manager's constructor makes the outermost pool, so there is a current pool from the
 * start. Draining can run destructors that add more objects, so both drain() and pop() detach what
 * they work on first.
 */
#include "engine/core/autorelease_pool.h"

#include "engine/core/main_thread.h"
#include "engine/core/object.h"

#include <algorithm>

namespace eng {

void AutoreleasePool::addObject(Object* object) {
    ENG_ASSERT_MAIN_THREAD();
    m_objects.push_back(object);
}

void AutoreleasePool::drain() {
    ENG_ASSERT_MAIN_THREAD();
    // Releasing may destroy objects whose destructors autorelease again: loop until empty.
    while (!m_objects.empty()) {
        // Swapped out because a destructor may call addObject() on this pool, which would
        // invalidate the iteration.
        std::vector<Object*> batch;
        batch.swap(m_objects);
        for (Object* object : batch) {
            object->release();
        }
    }
}

bool AutoreleasePool::contains(const Object* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

PoolManager* PoolManager::getInstance() {
    static PoolManager* instance = new PoolManager();
    return instance;
}

PoolManager::PoolManager() {
    m_pools.emplace_back();
}

void PoolManager::push() {
    m_pools.emplace_back();
}

void PoolManager::pop() {
    if (m_pools.size() <= 1) {
        m_pools.back().drain();
        return;
    }
    // Removed from the stack before draining, so objects autoreleased by the destructors land in
    // the enclosing pool.
    AutoreleasePool pool = std::move(m_pools.back());
    m_pools.pop_back();
    pool.drain();
}

// The pointer holds only until the next push() or pop(), since the vector may move its pools.
AutoreleasePool* PoolManager::currentPool() {
    return &m_pools.back();
}

} // namespace eng
