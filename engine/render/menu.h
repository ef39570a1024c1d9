#pragma once
// A layer of menu items (menu_item.h) that turns touches into item presses.
//
// The menu is a targeted, swallowing touch delegate at priority kHandlerPriority (-128),
// registered on enter and removed on exit. Among delegates of equal priority the earlier
// registration is asked first, so a widget registered at -128 before the menu gets the first
// say on its touches.
//
// A touch begins on the frontmost visible, enabled item whose box holds it (the last child by
// z order); the menu claims the touch only then, and only while the menu and its ancestors are
// visible and the menu is enabled. One touch at a time is tracked. While it moves, the item
// under it is the selected one (dragging out unselects, dragging onto another item selects
// that one); a release activates the selected item, a release over no item does nothing, and
// a cancel unselects without activating.
//
// The menu fills the window like every layer and sits at (0, 0), so items are placed in window
// points by default. Children that are not MenuItems are drawn but never pressed.

#include "engine/render/layer.h"

namespace eng {

class MenuItem;

class Menu : public Layer {
public:
    static constexpr int kHandlerPriority = -128;

    static Menu* create();
    bool init() override;
    ~Menu() override;

    // A disabled menu claims no touch.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;

    // An item removed, or a menu leaving the stage, while pressed is unselected first.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

private:
    MenuItem* itemForTouch(Touch* touch) const;
    void select(MenuItem* item);
    void dropSelection();

    bool m_enabled = true;
    bool m_tracking = false;
    // Retained while selected.
    MenuItem* m_selectedItem = nullptr;
};

} // namespace eng
