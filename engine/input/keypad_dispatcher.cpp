/*
 * Delivers back and menu keys to registered delegates in registration order. Handlers may add or
 * remove delegates or dispatch again, so during a dispatch removals only mark entries, and the
 * outermost dispatch erases the marked ones when it ends.
 */
#include "engine/input/keypad_dispatcher.h"

#include "engine/core/main_thread.h"

#include <algorithm>

namespace eng {

KeypadDispatcher* KeypadDispatcher::create() {
    return eng::create<KeypadDispatcher>();
}

bool KeypadDispatcher::isRegistered(const KeypadDelegate* delegate) const {
    // Marked entries do not count, so a delegate removed during a dispatch can be added again at
    // once and gets a new entry at the end.
    return std::any_of(m_delegates.begin(), m_delegates.end(), [&](const Entry& entry) {
        return entry.delegate == delegate && !entry.removed;
    });
}

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
    ENG_ASSERT_MAIN_THREAD();
    if (!delegate || isRegistered(delegate)) {
        return;
    }
    // A dispatch in progress stops at the count it started with, so the newcomer waits.
    m_delegates.push_back({delegate, false});
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) {
    ENG_ASSERT_MAIN_THREAD();
    for (auto entry = m_delegates.begin(); entry != m_delegates.end();) {
        if (entry->delegate != delegate) {
            ++entry;
        } else if (m_dispatchDepth > 0) {
            // Erasing here would shift later entries down and make the running loop skip one. The
            // scan continues, since a marked and a live entry may share a delegate.
            entry->removed = true;
            ++entry;
        } else {
            entry = m_delegates.erase(entry);
        }
    }
}

void KeypadDispatcher::removeAllDelegates() {
    ENG_ASSERT_MAIN_THREAD();
    if (m_dispatchDepth == 0) {
        m_delegates.clear();
        return;
    }
    for (Entry& entry : m_delegates) {
        entry.removed = true;
    }
}

bool KeypadDispatcher::dispatchKeypadMSG(KeypadMSGType type) {
    ENG_ASSERT_MAIN_THREAD();
    bool delivered = false;
    // A handler that dispatches again raises this to 2; the inner call returns it to 1 and leaves
    // marked entries for the outer loop.
    ++m_dispatchDepth;
    // Indexes, not iterators: additions may grow the vector; removals only mark.
    const size_t count = m_delegates.size();
    for (size_t index = 0; index < count; ++index) {
        if (m_delegates[index].removed) {
            continue;
        }
        KeypadDelegate* delegate = m_delegates[index].delegate;
        // Set for any type value, even one that matches neither key below.
        delivered = true;
        if (type == kTypeBackClicked) {
            delegate->keyBackClicked();
        } else if (type == kTypeMenuClicked) {
            delegate->keyMenuClicked();
        }
    }
    if (--m_dispatchDepth == 0) {
        m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                         [](const Entry& entry) { return entry.removed; }),
                          m_delegates.end());
    }
    return delivered;
}

} // namespace eng
