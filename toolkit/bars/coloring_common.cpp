// ColoringCommon: the medium panel and the main menu panels.
#include "toolkit/bars/coloring_common.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"

namespace {

const char* const kMenuFolder = "imgs/coloring/menu/";
const eng::Rect kTopCapInsets(8, 17, 14, 8);
const eng::Rect kBottomCapInsets(4, 1, 22, 3);
const eng::Rect kMenuCapInsets(20, 20, 8, 8);
// Taken off the full width, not off each side: a centred line in a 326 wide panel is 286 long,
// with 20 free at either end.
constexpr int kSeparatorMargin = 40;
// The separator image is 4 px wide.
constexpr float kSeparatorImageScale = 0.25f;

// A missing image is logged and gives null. Callers then leave that part out, so a panel without
// its background still works.
eng::Scale9Sprite* panelPart(const std::string& file, const eng::Rect& insets,
                             const eng::Size& size) {
    eng::Scale9Sprite* part = eng::Scale9Sprite::create(file, insets, size);
    if (!part) {
        eng::log("panel background missing: %s", file.c_str());
    }
    return part;
}

} // namespace

// The panel is sized first, then placed, given its drag handler and finally its two backgrounds.
// The height must be greater than kMediumBottomHeight, since the top part gets what is left over.
void ColoringCommon::setColorPadMediumLayerBg(TZLayer* layer, float rotation, bool atEdge,
                                              int width, int height, int band) {
    if (!layer) {
        return;
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    layer->setContentSize(eng::Size(w, h));
    layer->setCustomizeTouchRect(eng::Rect(0, 0, w, h), true);
    layer->ignoreAnchorPointForPosition(false);
    layer->setScale(TO_SCALE_WIDTH_IF_LT_I5);
    layer->setRotation(rotation);

    eng::Director* director = eng::Director::getInstance();
    const eng::Size window = director->getWinSize();
    if (atEdge) {
        // Anchoring at the bottom middle puts the panel's lower edge on the screen edge, whichever
        // way it is turned.
        layer->setAnchorPoint(eng::Point(0.5f, 0));
        if (rotation < 0) {
            // The visible origin shifts the panel in to the part of the window that can be seen:
            // with a width of 768 and an origin x of 34 it stands at 734 here, and at 34 on the
            // left.
            layer->setPosition(window.width - director->getVisibleOrigin().x, window.height / 2);
        } else if (rotation > 0) {
            layer->setPosition(director->getVisibleOrigin().x, window.height / 2);
        } else {
            layer->setPosition(window.width / 2, TZUtils::getSafeAreaInset().origin.y);
        }
    } else {
        layer->setAnchorPoint(eng::Point(0.5f, 0.5f));
        layer->setPosition(window.width / 2, window.height / 2);
    }

    const float bandStart = h - static_cast<float>(band);
    layer->setOnTouchAble([layer, bandStart](eng::Node*, eng::Touch* touch) {
        // The touch is compared in the layer's own space, so the band follows the panel's rotation
        // and scale. With height 500 and band 60 the limit is 440: y 450 allows a move, while
        // exactly 440 does not. The captured pointer does not own the layer, so the handler must
        // not be used after the layer is gone.
        layer->moveAble = layer->convertTouchToNodeSpace(touch).y > bandStart;
    });

    // The tags are how a repeated call finds the old parts; without this step each call would
    // stack another pair. Other children of the layer should not use these two tags.
    layer->removeChildByTag(kMediumTopTag, true);
    layer->removeChildByTag(kMediumBottomTag, true);
    const float bottom = static_cast<float>(kMediumBottomHeight);
    if (eng::Scale9Sprite* top =
            panelPart(Common::getDialogTopFileName(), kTopCapInsets, eng::Size(w, h - bottom))) {
        top->setAnchorPoint(eng::Point(0, 1));
        // One unit below the top edge, so the parts overlap and leave no seam: at height 300 the
        // top part is 230 high and spans 69 to 299, while the bottom one spans 0 to 70.
        top->setPosition(0, h - 1);
        // The negative z order keeps the background behind children added at the default order.
        layer->addChild(top, -1, kMediumTopTag);
    }
    if (eng::Scale9Sprite* part =
            panelPart(Common::getDialogBottomFileName(), kBottomCapInsets, eng::Size(w, bottom))) {
        part->setAnchorPoint(eng::Point(0, 0));
        part->setPosition(0, 0);
        layer->addChild(part, -1, kMediumBottomTag);
    }
}

TZLayerPList* ColoringCommon::createMenuLayerPlist(int width, int height, bool white) {
    TZLayerPList* menu = TZLayerPList::create();
    if (!menu) {
        return nullptr;
    }
    const eng::Size size(static_cast<float>(width), static_cast<float>(height));
    menu->setContentSize(size);
    menu->setAnchorPoint(eng::Point(0.5f, 0.5f));
    menu->ignoreAnchorPointForPosition(false);
    menu->setCustomizeTouchRect(1.0f);
    const std::string file = std::string(kMenuFolder) + (white ? "bg9s_white.png" : "bg9s.png");
    // The menu is returned even if its background cannot be loaded, so its buttons stay reachable.
    if (eng::Scale9Sprite* background = panelPart(file, kMenuCapInsets, size)) {
        background->setAnchorPoint(eng::Point(0, 0));
        background->setPosition(0, 0);
        menu->addChild(background);
    }
    return menu;
}

TZSprite* ColoringCommon::addMenuButton(TZLayerPList* menu, const std::string& name,
                                        const std::string& file, int x, int y, float scale,
                                        bool white) {
    TZSprite* button = TZSprite::create(kMenuFolder + file);
    // A null menu takes the same path as a missing image, so the log line names the file in both
    // cases.
    if (!menu || !button) {
        eng::log("menu button missing: %s", file.c_str());
        return nullptr;
    }
    button->setPosition(static_cast<float>(x), static_cast<float>(y));
    button->setScale(scale);
    // Each channel is mirrored, so 40 becomes 215, which turns a dark tint light and a light one
    // dark.
    const eng::Color3B inverse{static_cast<uint8_t>(255 - UI_COLOR.r),
                               static_cast<uint8_t>(255 - UI_COLOR.g),
                               static_cast<uint8_t>(255 - UI_COLOR.b)};
    // What counts is whether panel and theme agree, not whether the panel is white: a dark panel
    // in a dark theme also gets UI_COLOR, and a mismatch in either direction gets the inverse.
    button->setColor(white == UI_BG_WHITE ? UI_COLOR : inverse);
    menu->addSubNode(name, button);
    return button;
}

// The line is centred and stretched sideways alone: for a 326 wide menu the scale is 286 * 0.25 =
// 71.5, which makes the 4 px image 286 wide. The menu's content size must therefore be set
// beforehand.
void ColoringCommon::addMenuSeparate(TZLayerPList* menu, int y, bool white) {
    if (!menu) {
        return;
    }
    const std::string file = std::string(kMenuFolder) + (white ? "bgline_white.png" : "bgline.png");
    eng::Sprite* line = eng::Sprite::create(file);
    if (!line) {
        eng::log("menu separator missing: %s", file.c_str());
        return;
    }
    const float width = menu->getContentSize().width;
    line->setScale((width - kSeparatorMargin) * kSeparatorImageScale, 1);
    line->setPosition(width / 2, static_cast<float>(y));
    menu->addChild(line);
}

namespace {

// One entry of a menu layout: the key the button is registered under, its image inside the menu
// folder, and its position in panel units with y counted from the bottom.
struct MenuButton {
    const char* name;
    const char* file;
    int x;
    int y;
};

void addButtons(TZLayerPList* menu, std::initializer_list<MenuButton> buttons, bool white,
                uint8_t opacity) {
    for (const MenuButton& entry : buttons) {
        // A button that cannot be made is skipped; the others keep their fixed positions, so a gap
        // remains.
        if (TZSprite* button =
                ColoringCommon::addMenuButton(menu, entry.name, entry.file, entry.x, entry.y,
                                              ColoringCommon::kMenuButtonScale, white)) {
            button->setOpacity(opacity);
        }
    }
}

} // namespace

// Positions are laid out from the top down: buttons in a column are 42 apart, and a separator lies
// 28 from the button rows next to it. In the 250 high panel that gives 217, 175 and 133, the line
// at 105, then 77 and 35. Null is returned if the panel itself cannot be made.
TZLayerPList* ColoringCommon::createMenuLayerPlist(int type, bool white) {
    if (type == 4) {
        TZLayerPList* menu = createMenuLayerPlist(270, 250, white);
        if (!menu) {
            return nullptr;
        }
        addButtons(menu,
                   {{"gallery", "gallery.png", 135, 217},
                    {"share", "share.png", 135, 175},
                    {"camera", "camera.png", 135, 133}},
                   white, 255);
        addMenuSeparate(menu, 105, white);
        addButtons(
            menu,
            {{"saveandexit", "save.png", 135, 77}, {"exitwithoutsaving", "exit.png", 135, 35}},
            white, 255);
        return menu;
    }

    TZLayerPList* menu = createMenuLayerPlist(326, 400, white);
    if (!menu) {
        return nullptr;
    }
    addButtons(menu,
               {{"gallery", "gallery.png", 163, 367},
                {"share", "share.png", 163, 325},
                {"camera", "camera.png", 163, 283},
                {"replay", "replay.png", 163, 241}},
               white, 255);
    addMenuSeparate(menu, 213, white);
    // This range must match the branches below: a type that adds a clear row but is not counted
    // here would have the lower part drawn over it.
    const bool clearRow = type >= 1 && type <= 3;
    if (type == 2) {
        addButtons(menu, {{"clear", "clear.png", 163, 185}}, white, 255);
    } else if (type == 3) {
        addButtons(menu, {{"clear", "clear.png", 108, 185}, {"coloring", "coloring.png", 216, 185}},
                   white, 255);
    } else if (type == 1) {
        addButtons(menu, {{"clear", "clear.png", 96, 185}, {"inspired", "inspired.png", 218, 185}},
                   white, 255);
    }
    // The separator under the clear row, from which everything lower is measured. At 157 the clear
    // buttons at 185 sit midway between it and the line at 213. Without that row it moves up by 42
    // to 199, so the lower block closes the gap.
    const int a = clearRow ? 157 : 199;
    addMenuSeparate(menu, a, white);
    addButtons(
        menu,
        {{"saveandexit", "save.png", 163, a - 28}, {"exitwithoutsaving", "exit.png", 163, a - 70}},
        white, 255);
    addMenuSeparate(menu, a - 98, white);
    // With a at 157 the exit buttons are at 129 and 87, the next line at 59 and this row at 31;
    // with a at 199 the row is at 73.
    const int row = a - 126;
    // Six icons, 46 apart, share the panel's width. They are drawn fainter than the main buttons.
    addButtons(menu,
               {{"itext", "itext.png", 46, row},
                {"refphoto", "refphoto.png", 92, row},
                {"resize", "size.png", 138, row},
                {"rotate", "rotate.png", 184, row},
                {"info", "info.png", 230, row},
                {"help", "help.png", 276, row}},
               white, static_cast<uint8_t>(kMenuBottomRowOpacity));
    return menu;
}
