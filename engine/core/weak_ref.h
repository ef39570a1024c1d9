#pragma once
// A reference that does not keep its object alive and reads null once the object is destroyed.
// Main thread only, like the objects it points at.

#include "engine/core/object.h"

#include <memory>

namespace eng {

template <class T> class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) { reset(object); }

    void reset(T* object = nullptr) {
        m_object = object;
        m_flag = object ? object->weakFlag() : nullptr;
    }
    T* get() const { return (m_flag && m_flag->alive) ? m_object : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    T* m_object = nullptr;
    std::shared_ptr<WeakFlag> m_flag;
};

} // namespace eng
