#pragma once
// Items of a Menu (menu.h): a node that is pressed, released and activated.
//
// MenuItem is the base: enabled state, selected state, and the callback that activate() calls
// with the item as sender, either a target and a SEL_MenuHandler or a std::function. The target
// is not retained (an item usually calls back its own menu's owner, which holds the item).
//
// MenuItemImage shows one of three image nodes, its children at its origin: the normal image,
// the selected image while pressed, the disabled image while disabled. A missing selected or
// disabled image leaves the normal one showing in its place. The item's content size is the
// normal image's, and the item cascades its colour and opacity to the images.

#include "engine/core/selectors.h"
#include "engine/scene/node.h"

#include <functional>
#include <string>

namespace eng {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Object*)>;

    static MenuItem* create();
    static MenuItem* create(Object* target, SEL_MenuHandler selector);
    static MenuItem* create(Callback callback);

    // The anchor is (0.5, 0.5); enabled, not selected.
    bool init() override;
    bool initWithTarget(Object* target, SEL_MenuHandler selector);
    bool initWithCallback(Callback callback);

    // Setting one form replaces the other; a null target or selector removes it.
    void setTarget(Object* target, SEL_MenuHandler selector);
    void setCallback(Callback callback);

    // Calls the callback with this item, when enabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    bool isSelected() const { return m_selected; }
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }

    // Whether a world point lies in the box (0, 0, content size) of the item's own space, so
    // the item's scale and rotation and those of its parents count.
    bool containsWorldPoint(const Point& worldPoint) const;

private:
    Object* m_target = nullptr;
    SEL_MenuHandler m_selector = nullptr;
    Callback m_callback;
    bool m_selected = false;
    bool m_enabled = true;
};

class MenuItemImage : public MenuItem {
public:
    // Images by file name through Sprite::create: a normal image that cannot be loaded fails
    // the creation (null); an empty name (or one that cannot be loaded, logged) for the
    // selected or disabled image leaves that image out.
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, Object* target,
                                 SEL_MenuHandler selector);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, Callback callback);
    // Image nodes (Sprites, usually); selected and disabled may be null, the normal image not.
    static MenuItemImage* create(Node* normal, Node* selected, Node* disabled, Object* target,
                                 SEL_MenuHandler selector);
    static MenuItemImage* create(Node* normal, Node* selected, Node* disabled, Callback callback);

    ~MenuItemImage() override;

    bool initWithNodes(Node* normal, Node* selected, Node* disabled);
    bool initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                       const std::string& disabledFile);

    // Each replaces the image of that role (the old one is removed from the item); the normal
    // image also sets the content size. A null normal image is refused with a log line.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return m_normalImage; }
    Node* getSelectedImage() const { return m_selectedImage; }
    Node* getDisabledImage() const { return m_disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

private:
    void replaceImage(Node*& slot, Node* image);
    void updateImagesVisibility();

    // Retained as well as children, so an image removed by other means stays valid here.
    Node* m_normalImage = nullptr;
    Node* m_selectedImage = nullptr;
    Node* m_disabledImage = nullptr;
};

} // namespace eng
