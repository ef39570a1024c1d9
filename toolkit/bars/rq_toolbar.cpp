// RQToolbar: items, the music switch and the back item.
#include "toolkit/bars/rq_toolbar.h"

#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_sprite.h"

#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/render/menu.h"
#include "engine/render/menu_item.h"
#include "engine/render/sprite.h"

// Passes a null node handler, so onMenuClick reports through the menu handler alone; the
// SEL_TZHandler overload does the reverse.
RQToolbar* RQToolbar::create(eng::Object* target, eng::SEL_MenuHandler menuHandler) {
    return eng::create<RQToolbar>(target, menuHandler, nullptr);
}

RQToolbar* RQToolbar::toolbar(eng::Object* target, eng::SEL_MenuHandler menuHandler) {
    return create(target, menuHandler);
}

RQToolbar* RQToolbar::create(eng::Object* target, SEL_TZHandler nodeHandler) {
    return eng::create<RQToolbar>(target, nullptr, nodeHandler);
}

RQToolbar::RQToolbar() = default;

RQToolbar::~RQToolbar() = default;

bool RQToolbar::init(eng::Object* target, eng::SEL_MenuHandler menuHandler,
                     SEL_TZHandler nodeHandler) {
    if (!TZLayer::init()) {
        return false;
    }
    setKeypadEnabled(true);
    // Clears both custom names, so setMusicButtonFile must be called after init, or its files are
    // lost and the defaults apply.
    m_musicOnFile.reset();
    m_musicOffFile.reset();
    m_clickTarget = target;
    m_menuHandler = menuHandler;
    m_nodeHandler = nodeHandler;
    m_menu = eng::Menu::create();
    // Failing here lets addMenuItem and getItemByTag use m_menu without a null check.
    if (!m_menu) {
        return false;
    }
    m_menu->setTag(kMenuTag);
    m_menu->setPosition(0, 0);
    addChild(m_menu, 1);
    return true;
}

eng::MenuItemImage* RQToolbar::createMenuItem(const std::string& normal,
                                              const std::string& selected, float x, float y,
                                              int tag, float scale, const std::string& disabled,
                                              eng::Object* target,
                                              eng::SEL_MenuHandler menuHandler) {
    eng::MenuItemImage* item =
        eng::MenuItemImage::create(normal, selected, disabled, target, menuHandler);
    if (!item) {
        eng::log("RQToolbar: no menu item of %s", normal.c_str());
        return nullptr;
    }
    item->setScale(scale);
    item->setTag(tag);
    item->setPosition(x, y);
    return item;
}

eng::MenuItemImage* RQToolbar::addMenuItem(const std::string& normal, const std::string& selected,
                                           float x, float y, int tag, float scale,
                                           const std::string& disabled, int zOrder) {
    // The item targets the bar, not m_clickTarget, so the music switch is handled before the click
    // is passed on.
    eng::MenuItemImage* item = createMenuItem(normal, selected, x, y, tag, scale, disabled, this,
                                              menu_selector(RQToolbar::onMenuClick));
    if (item) {
        m_menu->addChild(item, zOrder);
    }
    return item;
}

TZSprite* RQToolbar::addSpriteMenuItem(const std::string& file, float x, float y, int tag,
                                       float scale, const char* selectedSuffix,
                                       const char* selectedFile, int zOrder, int priority) {
    TZSprite* sprite = TZSprite::create(file);
    if (!sprite) {
        eng::log("RQToolbar: no sprite item of %s", file.c_str());
        return nullptr;
    }
    sprite->setPosition(x, y);
    sprite->setScale(scale);
    sprite->setTag(tag);
    sprite->setSelectedSpriteSuffix(selectedSuffix, selectedFile, false);
    // Priority, swallowing and the click handler (which also sets clickAble) are set before
    // addChild, because touch registration reads them when the sprite enters the scene, and on a
    // running bar that happens inside addChild.
    sprite->touchPriority = priority;
    sprite->swallowTouches = true;
    sprite->setOnClick(this, tzhandler_selector(RQToolbar::onSpriteMenuClick));
    addChild(sprite, zOrder);
    return sprite;
}

// Drops the touch so that sprite items take the same path as menu items.
void RQToolbar::onSpriteMenuClick(eng::Node* node, void* /*touch*/) {
    onMenuClick(node);
}

void RQToolbar::onMenuClick(eng::Object* sender) {
    // A sender that is not a node gives null here: the music check is skipped and the node handler
    // gets null, while the menu handler still gets the original sender.
    auto* node = dynamic_cast<eng::Node*>(sender);
    if (node && node->getTag() == kMusicItemTag) {
        // The new value comes from the music flag alone and is written to both, so the two end up
        // equal: with music on and effects muted, one click mutes both.
        const bool mute = !TZUtils::getIsBGMusicMute();
        TZUtils::setIsBGMusicMute(mute);
        TZUtils::setIsEffectMute(mute);
        musicButtonStatus();
    }
    // Tested after the music switch, which therefore works without a target.
    if (!m_clickTarget) {
        return;
    }
    if (m_menuHandler) {
        (m_clickTarget->*m_menuHandler)(sender);
    }
    if (m_nodeHandler) {
        (m_clickTarget->*m_nodeHandler)(node, nullptr);
    }
}

eng::Node* RQToolbar::getItemByTag(int tag) const {
    // The menu is searched first, so its item wins when a sprite item on the bar has the same tag.
    if (eng::Node* item = m_menu->getChildByTag(tag)) {
        return item;
    }
    return getChildByTag(tag);
}

void RQToolbar::setMusicButtonFile(const char* onFile, const char* offFile) {
    // Only null selects the default; an empty string is kept as a name. The shown image changes at
    // the next musicButtonStatus.
    m_musicOnFile = onFile ? std::optional<std::string>(onFile) : std::nullopt;
    m_musicOffFile = offFile ? std::optional<std::string>(offFile) : std::nullopt;
}

void RQToolbar::musicButtonStatus() {
    eng::Node* item = getItemByTag(kMusicItemTag);
    if (!item) {
        return;
    }
    const std::string file = TZUtils::getIsBGMusicMute() ? m_musicOffFile.value_or(kMusicOffFile)
                                                         : m_musicOnFile.value_or(kMusicOnFile);
    // The two kinds of item swap images differently; a node of any other type keeps its look.
    if (auto* sprite = dynamic_cast<TZSprite*>(item)) {
        sprite->loadSpriteTexture(file, false);
    } else if (auto* image = dynamic_cast<eng::MenuItemImage*>(item)) {
        image->setNormalImage(eng::Sprite::create(file));
    }
}

void RQToolbar::onEnter() {
    TZLayer::onEnter();
    // Refreshed on each entry, since the mute setting is shared and may have changed while the bar
    // was off the scene.
    musicButtonStatus();
}

void RQToolbar::keyBackClicked() {
    if (RQModalDialog::hasDialogShowing()) {
        return;
    }
    // The press that just closed a dialog is that dialog's, whatever the keypad order.
    if (TZUtils::millisecond() - RQModalDialog::s_keyBackClickedTime <
        RQModalDialog::kBackKeyGuardMs) {
        // The comparison is strict, so a press exactly kBackKeyGuardMs after the recorded one goes
        // through.
        return;
    }
    // The back item is passed as the sender, so handlers see the same tag as for a tap; without
    // such an item the key does nothing.
    if (eng::Node* item = getItemByTag(kBackItemTag)) {
        onMenuClick(item);
    }
}
