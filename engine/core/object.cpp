/*
 * An object starts with one reference, and the release that brings the count to zero deletes it.
 * autorelease() leaves the count alone and lets the pool do that release later.
 */
#include "engine/core/object.h"

#include "engine/core/autorelease_pool.h"

#include <cassert>

namespace eng {

Object::~Object() {
    if (m_weakFlag) {
        // Weak holders share the flag, so it outlives the object and they can still read it.
        m_weakFlag->alive = false;
    }
}

void Object::retain() {
    assert(m_refCount > 0 && "retain on a released object");
    ++m_refCount;
}

void Object::release() {
    assert(m_refCount > 0 && "release on a released object");
    if (--m_refCount == 0) {
        delete this;
    }
}

Object* Object::autorelease() {
    PoolManager::getInstance()->currentPool()->addObject(this);
    return this;
}

std::shared_ptr<WeakFlag> Object::weakFlag() const {
    // Created on first request, so objects without weak references allocate no flag.
    if (!m_weakFlag) {
        m_weakFlag = std::make_shared<WeakFlag>();
    }
    return m_weakFlag;
}

} // namespace eng
