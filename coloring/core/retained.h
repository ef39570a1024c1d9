#pragma once
// Retained<T>: a member that keeps one reference to an engine object, released when it is
// replaced or when the holder goes. The scene's set-up keeps its images, arrays and sprites in
// these, so no exit path can leak or double-release them.

#include <utility>

template <class T> class Retained {
public:
    Retained() = default;
    ~Retained() { reset(); }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

    // Retains the new object before releasing the old one (they may be the same).
    void set(T* object) {
        if (object) {
            object->retain();
        }
        reset();
        m_object = object;
    }
    // Takes over a reference the caller owns (a "new" object): no retain.
    void adopt(T* object) {
        reset();
        m_object = object;
    }
    void reset() {
        if (T* old = std::exchange(m_object, nullptr)) {
            old->release();
        }
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
