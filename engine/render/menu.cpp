/*
 * Follows one touch from press to release and turns it into the selection and activation of an
 * item. ccTouchBegan starts the tracking, moves change the selection, and an end, a cancel or
 * leaving the stage stops it, after which later moves and ends are ignored. select and
 * dropSelection pair the retain on m_selectedItem with its release; the destructor releases what
 * is left.
 */
#include "engine/render/menu.h"

#include "engine/input/touch.h"
#include "engine/render/menu_item.h"

namespace eng {

Menu* Menu::create() {
    return eng::create<Menu>();
}

bool Menu::init() {
    if (!Layer::init()) {
        return false;
    }
    setPosition(Point(0, 0));
    setTouchMode(ONE_BY_ONE);
    setTouchPriority(kHandlerPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

Menu::~Menu() {
    safeRelease(m_selectedItem);
}

bool Menu::ccTouchBegan(Touch* touch, Event*) {
    if (m_tracking || !m_enabled) {
        return false;
    }
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    MenuItem* item = itemForTouch(touch);
    if (!item) {
        return false;
    }
    m_tracking = true;
    select(item);
    return true;
}

void Menu::ccTouchMoved(Touch* touch, Event*) {
    if (!m_tracking) {
        return;
    }
    MenuItem* item = itemForTouch(touch);
    if (item != m_selectedItem) {
        select(item);
    }
}

void Menu::ccTouchEnded(Touch*, Event*) {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    MenuItem* item = m_selectedItem;
    // Null when the finger was lifted away from the items.
    if (!item) {
        return;
    }
    // Held past the selection, as the activation may remove it or the whole menu.
    item->retain();
    retain();
    // Unselected before activation, so the callback finds the menu with no selection and no touch
    // in progress.
    dropSelection();
    item->activate();
    release();
    item->release();
}

void Menu::ccTouchCancelled(Touch*, Event*) {
    m_tracking = false;
    dropSelection();
}

void Menu::removeChild(Node* child, bool cleanup) {
    if (child && child == m_selectedItem) {
        // Tracking goes on, so the same touch can still move to another item.
        dropSelection();
    }
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    dropSelection();
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit() {
    m_tracking = false;
    dropSelection();
    Layer::onExit();
}

MenuItem* Menu::itemForTouch(Touch* touch) const {
    const Point location = touch->getLocation();
    const auto& children = getChildren()->items();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->containsWorldPoint(location)) {
            return item;
        }
    }
    return nullptr;
}

void Menu::select(MenuItem* item) {
    dropSelection();
    if (item) {
        m_selectedItem = item;
        item->retain();
        item->selected();
    }
}

void Menu::dropSelection() {
    if (m_selectedItem) {
        MenuItem* item = m_selectedItem;
        // Cleared before unselected() runs, so a nested call finds no selection and cannot release
        // the item twice.
        m_selectedItem = nullptr;
        item->unselected();
        item->release();
    }
}

} // namespace eng
