#pragma once
// Reference-counted base of every engine object, and the two-phase creation every class uses:
// create<T>(args...) news the object, calls init(args...) and autoreleases it on success, or
// deletes it and returns null when init fails.

#include <cstdint>
#include <memory>
#include <utility>

namespace eng {

struct WeakFlag {
    bool alive = true;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void retain();
    // Deletes the object when the count reaches zero.
    void release();
    // Hands one reference to the current autorelease pool, released at the next drain.
    Object* autorelease();
    unsigned retainCount() const { return m_refCount; }

    // Shared with WeakRef so it can see the object die.
    std::shared_ptr<WeakFlag> weakFlag() const;

private:
    unsigned m_refCount = 1;
    mutable std::shared_ptr<WeakFlag> m_weakFlag;
};

template <class T, class... Args> T* create(Args&&... args) {
    T* object = new T();
    if (!object->init(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

// Releases an owned pointer and clears it; safe on null.
template <class T> void safeRelease(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

// Retains the new value before releasing the old one, so assigning an object to itself is safe.
template <class T> void assignRetained(T*& slot, T* value) {
    if (value) {
        value->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = value;
}

} // namespace eng
