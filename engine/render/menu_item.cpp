/*
 * Provides the pressable items: a base that holds a callback with enabled and selected flags, and
 * a variant that switches between three image nodes. The factories build and initialise an item
 * first and attach its callback afterwards. In the image item each change of flag or image ends in
 * updateImagesVisibility, which works out the visible image anew from the flags and slots, so the
 * order of earlier changes does not matter.
 */
#include "engine/render/menu_item.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"

#include <utility>

namespace eng {

namespace {

// The item is deleted when init fails, while the reference from new is the sole one; otherwise
// that reference passes to autorelease.
template <class Init> MenuItemImage* makeImageItem(Init init) {
    auto* item = new MenuItemImage();
    if (!init(item)) {
        delete item;
        return nullptr;
    }
    item->autorelease();
    return item;
}

// Null for an empty name; a name that cannot be loaded is logged by Sprite.
Node* optionalSprite(const std::string& file) {
    return file.empty() ? nullptr : Sprite::create(file);
}

} // namespace

MenuItem* MenuItem::create() {
    return eng::create<MenuItem>();
}

MenuItem* MenuItem::create(Object* target, SEL_MenuHandler selector) {
    MenuItem* item = create();
    if (item) {
        item->setTarget(target, selector);
    }
    return item;
}

MenuItem* MenuItem::create(Callback callback) {
    MenuItem* item = create();
    if (item) {
        item->setCallback(std::move(callback));
    }
    return item;
}

bool MenuItem::init() {
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint(Point(0.5f, 0.5f));
    m_enabled = true;
    m_selected = false;
    return true;
}

bool MenuItem::initWithTarget(Object* target, SEL_MenuHandler selector) {
    if (!init()) {
        return false;
    }
    setTarget(target, selector);
    return true;
}

bool MenuItem::initWithCallback(Callback callback) {
    if (!init()) {
        return false;
    }
    setCallback(std::move(callback));
    return true;
}

// Target and selector are stored as a pair or not at all. activate relies on this: it tests
// m_target alone and then calls through m_selector.
void MenuItem::setTarget(Object* target, SEL_MenuHandler selector) {
    m_callback = nullptr;
    m_target = selector ? target : nullptr;
    m_selector = target ? selector : nullptr;
}

// The target has to be cleared, since activate prefers it and would otherwise never reach the new
// callback.
void MenuItem::setCallback(Callback callback) {
    m_target = nullptr;
    m_selector = nullptr;
    m_callback = std::move(callback);
}

void MenuItem::activate() {
    if (!m_enabled) {
        return;
    }
    // The callback may remove the item (a scene change, a rebuilt menu).
    retain();
    if (m_target) {
        (m_target->*m_selector)(this);
    } else if (m_callback) {
        m_callback(this);
    }
    // This may be the last reference, so no member may be touched after it.
    release();
}

void MenuItem::selected() {
    m_selected = true;
}

void MenuItem::unselected() {
    m_selected = false;
}

void MenuItem::setEnabled(bool enabled) {
    m_enabled = enabled;
}

// Converting the point rather than the box keeps the test axis-aligned. For a 100 x 40 item at
// scale 2, a point 150 world units along its bottom edge becomes x = 75 and is inside.
bool MenuItem::containsWorldPoint(const Point& worldPoint) const {
    return Rect(Point(), getContentSize()).containsPoint(convertToNodeSpace(worldPoint));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Object* target,
                                     SEL_MenuHandler selector) {
    MenuItemImage* item = makeImageItem([&](MenuItemImage* made) {
        return made->initWithFiles(normalFile, selectedFile, disabledFile);
    });
    if (item) {
        item->setTarget(target, selector);
    }
    return item;
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
    MenuItemImage* item = makeImageItem([&](MenuItemImage* made) {
        return made->initWithFiles(normalFile, selectedFile, disabledFile);
    });
    if (item) {
        item->setCallback(std::move(callback));
    }
    return item;
}

MenuItemImage* MenuItemImage::create(Node* normal, Node* selected, Node* disabled, Object* target,
                                     SEL_MenuHandler selector) {
    MenuItemImage* item = makeImageItem(
        [&](MenuItemImage* made) { return made->initWithNodes(normal, selected, disabled); });
    if (item) {
        item->setTarget(target, selector);
    }
    return item;
}

MenuItemImage* MenuItemImage::create(Node* normal, Node* selected, Node* disabled,
                                     Callback callback) {
    MenuItemImage* item = makeImageItem(
        [&](MenuItemImage* made) { return made->initWithNodes(normal, selected, disabled); });
    if (item) {
        item->setCallback(std::move(callback));
    }
    return item;
}

MenuItemImage::~MenuItemImage() {
    safeRelease(m_normalImage);
    safeRelease(m_selectedImage);
    safeRelease(m_disabledImage);
}

// The missing normal image is caught before the base init, so a refused call leaves the item
// unchanged.
bool MenuItemImage::initWithNodes(Node* normal, Node* selected, Node* disabled) {
    if (!normal) {
        log("MenuItemImage: no normal image");
        return false;
    }
    if (!MenuItem::init()) {
        return false;
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

bool MenuItemImage::initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                                  const std::string& disabledFile) {
    Node* normal = Sprite::create(normalFile);
    if (!normal) {
        log("MenuItemImage: no normal image %s", normalFile.c_str());
        return false;
    }
    return initWithNodes(normal, optionalSprite(selectedFile), optionalSprite(disabledFile));
}

// Refusing null keeps the fallback image that updateImagesVisibility shows when a state has none
// of its own.
void MenuItemImage::setNormalImage(Node* image) {
    if (!image) {
        log("MenuItemImage: setNormalImage without an image");
        return;
    }
    replaceImage(m_normalImage, image);
    setContentSize(image->getContentSize());
}

void MenuItemImage::setSelectedImage(Node* image) {
    replaceImage(m_selectedImage, image);
}

void MenuItemImage::setDisabledImage(Node* image) {
    replaceImage(m_disabledImage, image);
}

// Swaps the node held in one of the three member slots, passed by reference so that the member
// itself is updated. The slot's retain is taken and dropped here, apart from the final release in
// the destructor.
void MenuItemImage::replaceImage(Node*& slot, Node* image) {
    // Setting the current image again must stop here: it already has this item as parent and would
    // be refused below.
    if (image == slot) {
        return;
    }
    // Checked before the old image is touched, so a refusal leaves the slot as it was.
    if (image && image->getParent()) {
        log("MenuItemImage: the image already has a parent");
        return;
    }
    if (slot) {
        // Removed before the slot's reference is dropped, so the pointer stays valid throughout
        // removeChild.
        removeChild(slot, true);
        slot->release();
    }
    slot = image;
    if (image) {
        image->retain();
        // Puts the image's lower-left corner on the item's origin, so the normal image covers the
        // same box that containsWorldPoint tests.
        image->setAnchorPoint(Point(0, 0));
        image->setPosition(Point(0, 0));
        addChild(image);
    }
    // A newly added image has to be hidden unless its state is the current one, or two images
    // would show at once.
    updateImagesVisibility();
}

void MenuItemImage::selected() {
    // The base sets the flag first, because updateImagesVisibility reads it through isSelected.
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemImage::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Disabled outranks selected: an item that is both shows the disabled image, or the normal one if
// there is none, but not the selected image.
void MenuItemImage::updateImagesVisibility() {
    Node* shown = m_normalImage;
    if (!isEnabled()) {
        if (m_disabledImage) {
            shown = m_disabledImage;
        }
    } else if (isSelected() && m_selectedImage) {
        shown = m_selectedImage;
    }
    for (Node* image : {m_normalImage, m_selectedImage, m_disabledImage}) {
        if (image) {
            image->setVisible(image == shown);
        }
    }
}

} // namespace eng
