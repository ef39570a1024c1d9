#pragma once
// An owning handle for a reference-counted object: it holds one reference, takes another when
// copied and gives its own back when destroyed or reset, so an owner cannot miss a release.
// How the first reference is taken is always written out:
//   eng::Ref<Sprite> a = eng::retained(Sprite::create());  // autoreleased or someone else's
//   eng::Ref<Sprite> b = eng::adopted(new Sprite());       // fresh: its one reference moves in
// Main thread only, like the objects it holds.

#include <cstddef>
#include <utility>

namespace eng {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const Ref& other) : m_object(other.m_object) { retainHeld(); }
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    // From a handle of a derived class.
    template <class U> Ref(const Ref<U>& other) : m_object(other.get()) { retainHeld(); }
    ~Ref() { reset(); }

    Ref& operator=(Ref other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    // Takes a reference to `object` (null gives an empty handle).
    static Ref retain(T* object) {
        Ref ref;
        ref.m_object = object;
        ref.retainHeld();
        return ref;
    }
    // Takes over the reference the caller holds, without a retain.
    static Ref adopt(T* object) {
        Ref ref;
        ref.m_object = object;
        return ref;
    }

    // Gives the reference back; the handle is empty afterwards.
    void reset() {
        if (T* object = std::exchange(m_object, nullptr)) {
            object->release();
        }
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    void retainHeld() {
        if (m_object) {
            m_object->retain();
        }
    }

    T* m_object = nullptr;
};

template <class T, class U> bool operator==(const Ref<T>& a, const Ref<U>& b) {
    return a.get() == b.get();
}
template <class T, class U> bool operator!=(const Ref<T>& a, const Ref<U>& b) {
    return a.get() != b.get();
}
template <class T> bool operator==(const Ref<T>& a, const T* b) {
    return a.get() == b;
}
template <class T> bool operator!=(const Ref<T>& a, const T* b) {
    return a.get() != b;
}

template <class T> Ref<T> retained(T* object) {
    return Ref<T>::retain(object);
}
template <class T> Ref<T> adopted(T* object) {
    return Ref<T>::adopt(object);
}

} // namespace eng
