// MyColorPad: the block list and the tabs that show it (Standard, Saturation, Luminance,
// Favorites), the focus dot and the favourites buttons.
#include "coloring/pads/my_color_pad.h"

#include "coloring/pads/color_pad_math.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "paint/tz_graphics.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/render/sprite_batch_node.h"

#include <algorithm>

namespace {

// Block tags run from 0 to this count less one, 45 x 13 = 585, and the loops over all blocks below
// rely on that.
constexpr int kBlockCount = ColorPadMath::kBlockRows * ColorPadMath::kBlockColumns;
constexpr int kListTouchPriority = -128;
constexpr int kDotZOrder = 100;
constexpr float kDotScale = 0.5f;
// Half the list's view: a focused block is scrolled to the middle.
constexpr float kHalfView = 322;
// The boxes of the Standard tab sit in the middle of the bottom panel.
constexpr float kCentredBoxesX = 352.5f;
// The favourites tab leaves room right of the boxes for its three buttons.
constexpr float kFavoritesBoxesX = MyColorPad::kContentWidth / 2 - 75;
constexpr float kFavoritesButtonScale = 0.85f;
constexpr float kFavoritesButtonX[] = {40, 90, 140};
constexpr float kClearRotation = 45;
constexpr int kButtonTouchPriority = -128;
// The Saturation table's lightness stops short of 100 and 0, because there every hue and
// saturation is the same white or black.
constexpr float kTableLightnessTop = 98;
constexpr float kTableLightnessBottom = 10;

} // namespace

// The view is 644 high, twice kHalfView, so the two must change together. Its lower edge at 159
// keeps it above the 155 high bottom panel.
eng::Rect MyColorPad::blockListRect() {
    return eng::Rect(0, 159, kContentWidth, 644);
}

// Builds the list once, on the first tab that needs it. All blocks are made here, hidden, and
// later tabs only tint, show and hide them. When the layer, the batch or the list fails,
// m_blockList stays null, which is what the callers test before they touch the list and what makes
// the next tab try again.
void MyColorPad::initColorBlocks() {
    m_blockLayer = TZLayer::create();
    m_blockBatch = eng::SpriteBatchNode::create(kBlockImage, TZScrollLayer::kBatchCapacity);
    m_blockList = TZVScrollLayer::create();
    if (!m_blockLayer || !m_blockBatch || !m_blockList) {
        eng::log("MyColorPad: the block list cannot be made");
        m_blockList = nullptr;
        return;
    }
    m_blockLayer->setAnchorPoint(eng::Point(0, 0));
    m_blockLayer->setContentSize(eng::Size(kContentWidth, kFullBlockHeight));
    m_blockLayer->setIncludeChildrenForRect(false);
    m_blockLayer->addChild(m_blockBatch);
    for (int tag = 0; tag < kBlockCount; ++tag) {
        TZSprite* block = TZSprite::create(kBlockImage);
        // A block that cannot be made leaves a gap at its tag. getBlock then gives null there, so
        // callers must test its result.
        if (!block) {
            continue;
        }
        block->setScale(kBlockScale);
        block->setPosition(ColorPadMath::blockCentre(tag));
        block->setTouchPriorityInfo(kBlockTouchPriority, false, true, false, false, false);
        block->noClickMoveEffect();
        block->setOnTouchAbleBefore([this](eng::Node* node, eng::Touch* touch) {
            return onColorBlocksTouchAbleBefore(node, touch);
        });
        block->setOnClick(
            [this](eng::Node* node, eng::Touch* touch) { onColorBlockClick(node, touch); });
        // Hidden until a layout or a table gives it a colour.
        block->setVisible(false);
        m_blockBatch->addChild(block, 0, tag);
    }

    m_blockList->pageMode = false;
    m_blockList->touchPriority = kListTouchPriority;
    // The list has a single item, the layer with all its blocks. setBlockListContentLength relies
    // on this when it resizes item 0.
    eng::Array* items = eng::Array::create();
    items->addObject(TZScrollItem::create(m_blockLayer, kContentWidth, kFullBlockHeight));
    const eng::Rect view = blockListRect();
    m_blockList->initWithItems(items, view, nullptr, false, nullptr, nullptr, 255,
                               eng::Color3B{255, 255, 255}, false, false, true, 0, false, nullptr);
    m_blockList->setVisible(false);
    m_content->addChild(m_blockList, 0, kTagBlockList);
}

// Null before the list is built, for a tag outside 0 to 584, and for a block that could not be
// made.
TZSprite* MyColorPad::getBlock(int tag) const {
    return m_blockBatch ? dynamic_cast<TZSprite*>(m_blockBatch->getChildByTag(tag)) : nullptr;
}

TZSprite* MyColorPad::getBlockDot() const {
    return m_blockLayer ? dynamic_cast<TZSprite*>(m_blockLayer->getChildByTag(kTagBlockDot))
                        : nullptr;
}

// Blocks scrolled out of the view are still in the layer and may lie over the panel with the
// sliders, so the touch point is tested in content layer coordinates against the view.
bool MyColorPad::onColorBlocksTouchAbleBefore(eng::Node* /*node*/, eng::Touch* touch) {
    return blockListRect().containsPoint(m_content->convertTouchToNodeSpace(touch));
}

// The block's tint is the colour itself; no separate table of colours is kept. It must go into the
// new-colour box before the close, since closeColorPad takes no colour and reports the one in that
// box.
void MyColorPad::onColorBlockClick(eng::Node* node, eng::Touch* /*touch*/) {
    setNewColor(node->getColor());
    closeColorPad(false);
}

void MyColorPad::hideAllBlocks() {
    for (int tag = 0; tag < kBlockCount; ++tag) {
        if (TZSprite* block = getBlock(tag)) {
            block->setVisible(false);
        }
    }
}

// Changes only the height of the list's single item. The layer keeps its 2386 points and the rows
// in use lie at its top, so a length of 1000 covers layer y 1386 to 2386.
void MyColorPad::setBlockListContentLength(float length) {
    if (!m_blockList) {
        return;
    }
    // From the top of the list, which every length allows, so nothing animates.
    m_blockList->stopActionByTag(TZScrollLayer::kScrollActionTag);
    m_blockList->setPositionY(m_blockList->getMinPosition());
    m_blockList->getItem(0)->cellHeight = length;
    m_blockList->refreshAllScrollItemsSize(false);
}

// Everything is hidden first because the layout shown before may have used more blocks than this
// one. The length is set for whole rows, even when the last row is partly filled.
void MyColorPad::showBlockLayout(const std::vector<std::pair<int, eng::Color3B>>& blocks,
                                 int rows) {
    hideAllBlocks();
    for (const auto& [tag, color] : blocks) {
        if (TZSprite* block = getBlock(tag)) {
            block->setColor(color);
            block->setVisible(true);
        }
    }
    setBlockListContentLength(rows * ColorPadMath::kRowLength);
}

// The order matters: the focus step compares with the tints of the visible blocks and scrolls by
// the content length, so the layout has to be in place before it.
void MyColorPad::showTabNormalColors() {
    if (!m_blockList) {
        initColorBlocks();
    }
    refreshNormalColors();
    setOldNewColorControlPos(eng::Point(kCentredBoxesX, kBoxesY));
    if (m_blockList) {
        m_blockList->setVisible(true);
    }
    focusColorBlocksAsNormalColor();
}

void MyColorPad::refreshNormalColors() {
    const ColorPadMath::BlockLayout layout = ColorPadMath::layoutBlocks(getColorPlistPalettes());
    showBlockLayout(layout.blocks, layout.rows);
}

void MyColorPad::showTabSaturation() {
    showTableTab(true);
}

// Serves the tab captioned Luminance: its slider fixes the lightness, while saturation varies over
// the table.
void MyColorPad::showTabBrightness() {
    showTableTab(false);
}

// Both table tabs share these steps; the flag picks the slider and the HSL part it controls. The
// slider is made on first use and kept. It must hold its value before the table is computed,
// because the refresh reads the slider, and the dot comes last because it takes its contrast from
// the tint of its block.
void MyColorPad::showTableTab(bool saturationTab) {
    if (!m_blockList) {
        initColorBlocks();
    }
    const int tag = saturationTab ? kTagSaturationSlider : kTagLightnessSlider;
    MySlider* slider = getSlider(tag);
    if (!slider) {
        slider = saturationTab ? createSlider(tag, localized("Saturation", "饱和度", "彩度"), 0,
                                              100, 0, kSliderX, kBoxesY, 1, true, 1)
                               : createSlider(tag, localized("Luminance", "亮度", "明度"), 0, 100,
                                              0, kSliderX, kBoxesY, 1, true, 1);
        if (!slider) {
            return;
        }
        // A change recolours the table and then replaces one HSL part of m_baseColor, the colour
        // held when the tab was opened. Starting from the new-colour box instead would lose the
        // hue once the slider reached saturation 0, where the colour is grey. With a base of hue
        // 200, saturation 80 and lightness 40, moving the Saturation slider to 30 gives 200, 30,
        // 40.
        slider->setOnValueChanged([this, saturationTab](eng::Node*, int value) {
            saturationTab ? refreshSATColors() : refreshBRIColors();
            COLOR_HSL hsl;
            TZGraphics::rgb2hsl(m_baseColor, hsl);
            (saturationTab ? hsl.saturation : hsl.lightness) = static_cast<float>(value);
            eng::Color3B color;
            TZGraphics::hsl2rgb(hsl, color);
            setNewColor(color);
        });
    }
    COLOR_HSL hsl;
    TZGraphics::rgb2hsl(getNewColor(), hsl);
    // Set without notification: the callback would put a colour rebuilt from rounded HSL values
    // into the box, and merely opening the tab could then count as a change.
    slider->setValue(saturationTab ? hsl.saturation : hsl.lightness, false);
    slider->setVisible(true);
    saturationTab ? refreshSATColors() : refreshBRIColors();
    if (m_blockList) {
        m_blockList->setVisible(true);
    }
    focusColorBlocksAsColor(saturationTab);
}

void MyColorPad::refreshSATColors() {
    refreshTableColors(true);
}

void MyColorPad::refreshBRIColors() {
    refreshTableColors(false);
}

// Recolours the table only when the slider's value differs from the one last used. The exact
// comparison of floats works because slider values are whole numbers. The -1 set at each tab
// switch lies below the slider's range, so the first refresh of a tab is always computed;
// otherwise Luminance at 50 straight after Saturation at 50 would keep the wrong table.
void MyColorPad::refreshTableColors(bool saturationTab) {
    MySlider* slider = getSlider(saturationTab ? kTagSaturationSlider : kTagLightnessSlider);
    if (!slider || !m_blockList) {
        return;
    }
    const float value = static_cast<float>(slider->getValue());
    if (value == m_lastTableValue) {
        return;
    }
    m_lastTableValue = value;
    // The first pair of arguments bounds the saturation, the second the lightness. With the slider
    // at 40, the Saturation tab asks for 40 to 40 and 98 to 10, the Luminance tab for 0 to 100 and
    // 40 to 40.
    const std::vector<eng::Color3B> colors =
        saturationTab
            ? ColorPadMath::hslTable(value, value, kTableLightnessTop, kTableLightnessBottom)
            : ColorPadMath::hslTable(0, 100, value, value);
    // Every block in use: the list keeps the full length resetAllTabControls gave it.
    for (size_t i = 0; i < colors.size(); ++i) {
        // The index in the table is the block's tag, so hslTable must number its colours as the
        // blocks are numbered.
        if (TZSprite* block = getBlock(static_cast<int>(i))) {
            block->setColor(colors[i]);
            block->setVisible(true);
        }
    }
}

// Looks for an exact match in tag order, so of several equal blocks the lowest tag gets the dot.
// Hidden blocks keep the tint of an earlier layout and must be passed over. Without a match the
// list stays where the layout left it, at its top.
void MyColorPad::focusColorBlocksAsNormalColor() {
    const eng::Color3B color = getNewColor();
    for (int tag = 0; tag < kBlockCount; ++tag) {
        TZSprite* block = getBlock(tag);
        if (block && block->isVisible() && block->getColor() == color) {
            focusColorBlocksBlockSprite(block);
            return;
        }
    }
    hideBlockDot();
}

// The table holds only steps of hue and of saturation or lightness, so the new colour is rarely in
// it exactly and the nearest block is taken. The ranges passed must be the ones refreshTableColors
// gives hslTable, or the tag would point at a block of another colour.
void MyColorPad::focusColorBlocksAsColor(bool saturationTab) {
    MySlider* slider = getSlider(saturationTab ? kTagSaturationSlider : kTagLightnessSlider);
    if (!slider) {
        return;
    }
    COLOR_HSL hsl;
    TZGraphics::rgb2hsl(getNewColor(), hsl);
    const float value = static_cast<float>(slider->getValue());
    const int tag =
        saturationTab
            ? ColorPadMath::nearestHslTableBlock(hsl.hue, hsl.lightness, true, value, value,
                                                 kTableLightnessTop, kTableLightnessBottom)
            : ColorPadMath::nearestHslTableBlock(hsl.hue, hsl.saturation, false, 0, 100, value,
                                                 value);
    if (TZSprite* block = getBlock(tag)) {
        focusColorBlocksBlockSprite(block);
    }
}

TZSprite* MyColorPad::getOrCreateColorBlocksDot() {
    TZSprite* dot = getBlockDot();
    if (!dot && m_blockLayer) {
        dot = TZSprite::create(kDotImage);
        if (!dot) {
            eng::log("MyColorPad: dot image %s missing", kDotImage);
            return nullptr;
        }
        dot->setScale(kDotScale);
        // The dot is a child of the layer, so it scrolls with the blocks. It cannot join the
        // batch, which draws from the block image only, and its z order puts it above them.
        m_blockLayer->addChild(dot, kDotZOrder, kTagBlockDot);
    }
    return dot;
}

// Marks the block and scrolls the list at once, without animation. The content length is read
// here, so any new layout must be set before the call.
void MyColorPad::focusColorBlocksBlockSprite(TZSprite* block) {
    TZSprite* dot = getOrCreateColorBlocksDot();
    if (!dot || !m_blockList) {
        return;
    }
    // The block's position counts in the batch and the dot's in the layer. They agree because the
    // batch is left at the layer's origin, unscaled.
    dot->setPosition(block->getPosition());
    // The dot is white: dark on light blocks so it shows on every colour.
    dot->setColor(ColorPadMath::hexTextColor(block->getColor()));
    dot->setVisible(true);
    const float length = m_blockList->getContentLength();
    // The bracket turns the block's y into its height above the bottom of the rows in use. With a
    // length of 1000 and a block at y 1886 that is 1886 - 1386 = 500, so the target is the maximum
    // position - 500 + 322, or 178 below the maximum. A block less than 322 above the bottom gives
    // a target beyond the maximum, and the clamp holds the list at its end.
    const float target = m_blockList->getMaxPosition() -
                         (block->getPositionY() - (kFullBlockHeight - length)) + kHalfView;
    m_blockList->stopActionByTag(TZScrollLayer::kScrollActionTag);
    m_blockList->setPositionY(
        std::clamp(target, m_blockList->getMinPosition(), m_blockList->getMaxPosition()));
}

// Uses getBlockDot, so hiding never creates a dot.
void MyColorPad::hideBlockDot() {
    if (TZSprite* dot = getBlockDot()) {
        dot->setVisible(false);
    }
}

// The boxes are moved before the buttons are made, because createFavoritesButtons measures from
// the right edge of the new-colour box.
void MyColorPad::showTabFavorites() {
    if (!m_blockList) {
        initColorBlocks();
    }
    setOldNewColorControlPos(eng::Point(kFavoritesBoxesX, kBoxesY));
    if (!getControl(kTagAddFavorite)) {
        createFavoritesButtons();
    }
    // Relies on the three button tags being consecutive, 519 to 521.
    for (int tag = kTagAddFavorite; tag <= kTagClearFavorites; ++tag) {
        setControlVisible(tag, true);
    }
    refreshFavorites();
    if (m_blockList) {
        m_blockList->setVisible(true);
    }
}

// Runs once, and the places computed here stay fixed. The buttons stand 40, 90 and 140 points
// right of the new-colour box, level with the old one. A button whose image is missing is left out
// and the others still appear.
void MyColorPad::createFavoritesButtons() {
    const eng::Node* newBox = getControl(kTagNewColor);
    const float y = getControl(kTagOldColor)->getPositionY();
    const float right = newBox->boundingBox().getMaxX();
    const int tags[] = {kTagAddFavorite, kTagDeleteFavorite, kTagClearFavorites};
    const char* images[] = {kAddImage, kDeleteImage, kAddImage};
    for (int i = 0; i < 3; ++i) {
        TZButton* button = TZButton::create(images[i]);
        if (!button) {
            eng::log("MyColorPad: favourites button image %s missing", images[i]);
            continue;
        }
        button->setScale(kFavoritesButtonScale);
        button->setColor(UI_COLOR);
        button->setPosition(right + kFavoritesButtonX[i], y);
        if (tags[i] == kTagClearFavorites) {
            // Clear shares the add button's image; the turn tells the two apart.
            button->setRotation(kClearRotation);
        }
        button->setTouchPriorityInfo(kButtonTouchPriority, true, true, false, false, false);
        button->setOnClick(
            [this](eng::Node* node, eng::Touch* touch) { onFavoritesButtonClick(node, touch); });
        m_content->addChild(button, 0, tags[i]);
    }
}

// Add and delete both act on the colour in the new-colour box, not on a chosen block. Clear only
// asks here: the answer comes to onActionCallback under the same tag.
void MyColorPad::onFavoritesButtonClick(eng::Node* node, eng::Touch* /*touch*/) {
    switch (node->getTag()) {
    case kTagAddFavorite:
    case kTagDeleteFavorite:
        addOrDelFavoritesColor(getNewColor(), node->getTag() == kTagAddFavorite);
        // The favourites are read from the file again, so the list shows what was really saved,
        // even when the write failed.
        refreshFavorites();
        break;
    case kTagClearFavorites:
        TZUtils::showMessageYesNo(
            localized("Clear|Are you sure you want to clear?", "清空|是否确定清空？",
                      "クリア|本当にクリアしてよろしいですか？")
                .c_str(),
            kTagClearFavorites, this, actioncallback_selector(MyColorPad::onActionCallback));
        break;
    default:
        break;
    }
}

// Passes the favourites as a single palette to the layout the Standard tab uses. Focusing again
// puts the dot on a colour just added, or hides it when the last entry of that colour was deleted.
void MyColorPad::refreshFavorites() {
    if (!m_blockList) {
        return;
    }
    const ColorPadMath::BlockLayout layout = ColorPadMath::layoutBlocks({getFavoritesColors()});
    showBlockLayout(layout.blocks, layout.rows);
    focusColorBlocksAsNormalColor();
}
