#pragma once
// The back and menu keys. Every registered delegate receives each key, oldest registration
// first; a dialog decides for itself whether to act (the toolbar underneath sees the dialog and
// does nothing).
//
// Delegates are not retained: remove a delegate before it is destroyed. While a key is being
// dispatched, an added delegate joins after the dispatch and a removed one is skipped at once.

#include "engine/core/object.h"

#include <vector>

namespace eng {

enum KeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
};

class KeypadDelegate {
public:
    virtual ~KeypadDelegate() = default;
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

class KeypadDispatcher : public Object {
public:
    static constexpr KeypadMSGType BACK = kTypeBackClicked;
    static constexpr KeypadMSGType MENU = kTypeMenuClicked;

    static KeypadDispatcher* create();
    bool init() { return true; }

    // Adding a delegate already registered does nothing.
    void addDelegate(KeypadDelegate* delegate);
    // Does nothing when the delegate is not registered.
    void removeDelegate(KeypadDelegate* delegate);
    void removeAllDelegates();
    // Returns whether any delegate received the key.
    bool dispatchKeypadMSG(KeypadMSGType type);

private:
    struct Entry {
        KeypadDelegate* delegate;
        bool removed;
    };

    bool isRegistered(const KeypadDelegate* delegate) const;

    std::vector<Entry> m_delegates;
    int m_dispatchDepth = 0;
};

} // namespace eng
