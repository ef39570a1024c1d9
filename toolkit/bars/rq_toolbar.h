#pragma once
// RQToolbar: a scene's button bar. An engine menu of image items (tag 3100, z-order 1, at
// (0, 0)) plus any number of toolkit-sprite items on the bar itself; every click of every item
// goes through onMenuClick. Item 3102 is the music on/off switch, which the bar handles itself
// before reporting it; the back key presses item 3103, but only while no modal dialog is open
// and not on the press that closed one. The bar itself takes no touches.

#include "toolkit/nodes/tz_layer.h"

#include "engine/core/selectors.h"

#include <optional>
#include <string>

namespace eng {
class Menu;
class MenuItemImage;
} // namespace eng

class TZSprite;

class RQToolbar : public TZLayer {
public:
    static constexpr int kMenuTag = 3100;
    static constexpr int kMusicItemTag = 3102;
    static constexpr int kBackItemTag = 3103;
    static constexpr const char* kMusicOnFile = "button_musicon.png";
    static constexpr const char* kMusicOffFile = "button_musicoff.png";

    // Clicks go to the menu handler (sender) on the target; null when init fails. The target
    // is not retained (it owns the bar).
    static RQToolbar* create(eng::Object* target, eng::SEL_MenuHandler menuHandler);
    static RQToolbar* toolbar(eng::Object* target, eng::SEL_MenuHandler menuHandler);
    // Clicks go to the node handler (item, null) on the target.
    static RQToolbar* create(eng::Object* target, SEL_TZHandler nodeHandler);

    RQToolbar();
    ~RQToolbar() override;

    // The music item's refresh, then the menu handler, then the node handler, each only when
    // set and only while a target is set.
    virtual void onMenuClick(eng::Object* sender);
    using TZLayer::init;
    virtual bool init(eng::Object* target, eng::SEL_MenuHandler menuHandler,
                      SEL_TZHandler nodeHandler);

    // An engine image item of three files (an empty selected or disabled name: none), scaled,
    // tagged and placed at (x, y); null when the normal image cannot be loaded.
    static eng::MenuItemImage* createMenuItem(const std::string& normal,
                                              const std::string& selected, float x, float y,
                                              int tag, float scale, const std::string& disabled,
                                              eng::Object* target,
                                              eng::SEL_MenuHandler menuHandler);
    // createMenuItem reporting to onMenuClick, added to the menu.
    eng::MenuItemImage* addMenuItem(const std::string& normal, const std::string& selected, float x,
                                    float y, int tag, float scale, const std::string& disabled,
                                    int zOrder);
    // A swallowing toolkit sprite at the given touch priority, added to the bar; the selected
    // look as setSelectedSpriteSuffix(selectedSuffix, selectedFile, false). Null when the file
    // cannot be loaded.
    TZSprite* addSpriteMenuItem(const std::string& file, float x, float y, int tag, float scale,
                                const char* selectedSuffix, const char* selectedFile, int zOrder,
                                int touchPriority);
    // The menu's child with the tag, else the bar's own, else null.
    eng::Node* getItemByTag(int tag) const;
    eng::Menu* getMenu() const { return m_menu; }
    // Copies; null means the default image.
    void setMusicButtonFile(const char* onFile, const char* offFile);
    // The music item's image as the music mute says.
    void musicButtonStatus();

    void onEnter() override;
    void keyBackClicked() override;

private:
    void onSpriteMenuClick(eng::Node* node, void* touch);

    eng::Menu* m_menu = nullptr;
    eng::Object* m_clickTarget = nullptr;
    eng::SEL_MenuHandler m_menuHandler = nullptr;
    SEL_TZHandler m_nodeHandler = nullptr;
    std::optional<std::string> m_musicOnFile;
    std::optional<std::string> m_musicOffFile;
};
