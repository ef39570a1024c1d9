/*
 * A newly chosen colour passes through changeSelectedColor, which updates the recent lists and
 * then the active tool. Both lists run newest first, hold at most historyColorCount entries and
 * refresh their swatches after an addition. Only the colours are stored per picture; loading them
 * rebuilds the fill list as plain colours. The fill-texture pad works apart from this: a tap only
 * notes the pattern in patternFillType and fillTextureHue, and closing the pad makes it the fill.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/lists/tz_scroll_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/input/touch.h"
#include "engine/io/user_default.h"

#include <algorithm>
#include <string>

namespace {

constexpr eng::Color3B kWhite{255, 255, 255};

// Picture 12, slot 3 gives "hisColor1203". Slots must stay below 100, or they would run into the
// next picture's keys.
std::string historyColorKey(int picture, int index) {
    return ColoringScene::kHistoryColorKey + std::to_string(picture * 100 + index);
}

// A list newest first keeps its `count` newest entries.
template <class Entry> void dropOldest(std::vector<Entry>& list, int count) {
    // A negative count is taken as 0 and empties the list, instead of turning into a huge unsigned
    // size.
    if (list.size() > static_cast<size_t>(std::max(count, 0))) {
        list.resize(static_cast<size_t>(std::max(count, 0)));
    }
}

// The nearest ancestor of that type; null when none.
template <class Ancestor> Ancestor* enclosing(eng::Node* node) {
    // The search starts at the node itself, so a node that already has the type is returned.
    for (; node; node = node->getParent()) {
        if (auto* found = dynamic_cast<Ancestor*>(node)) {
            return found;
        }
    }
    return nullptr;
}

// The first node of that tag in the subtree, depth first.
eng::Node* findByTag(eng::Node* node, int tag) {
    if (!node || !node->getChildren()) {
        return nullptr;
    }
    // Direct children are tried before any deeper level, so a shallow match wins over one nested
    // in an earlier sibling. The starting node's own tag is not tested.
    if (eng::Node* child = node->getChildByTag(tag)) {
        return child;
    }
    for (size_t i = 0; i < node->getChildren()->count(); ++i) {
        if (eng::Node* found =
                findByTag(static_cast<eng::Node*>(node->getChildren()->objectAtIndex(i)), tag)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

void ColoringScene::changeSelectedColor(const eng::Color3B& colour, bool) {
    // The callback is asked before the equality test, so the borrowing panel also hears of a
    // colour the scene already has.
    if (colorPadBigColorChangedCallback && !colorPadBigColorChangedCallback(colour)) {
        return;
    }
    if (colour == selectedColor) {
        return;
    }
    // This must be set before addPenHistoryColor, which reads selectedColor rather than taking an
    // argument.
    selectedColor = colour;
    addPenHistoryColor();
    const int base = historyColorCount;
    if (toolMode == kToolPen) {
        if (TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr) {
            pen->setPenColor(colour);
        }
    } else if (toolMode == kToolFill) {
        // Only the fill types base + 2 and base + 3 survive a colour change; others fall back to
        // base + 1. With a base of 10, type 12 stays 12 and type 40 becomes 11.
        enterFillMode(fillType == base + 2 || fillType == base + 3 ? fillType : base + 1, 0, false);
    } else {
        FillHistoryItem entry;
        entry.kind = FillHistoryItem::kColour;
        entry.first = colour;
        addHistoryFill(entry);
    }
}

void ColoringScene::addPenHistoryColor() {
    // A known colour keeps its place: choosing blue in red, green, blue does not reorder the list.
    if (std::find(historyColors.begin(), historyColors.end(), selectedColor) ==
        historyColors.end()) {
        historyColors.insert(historyColors.begin(), selectedColor);
        dropOldest(historyColors, historyColorCount);
    }
    // This runs for a known colour too, because the selection mark has to move to it.
    refreshPenHistoryColor();
}

void ColoringScene::refreshPenHistoryColor() {
    if (subToolbarName != "pen" || !subToolbar) {
        return;
    }
    for (int i = 0; i < historyColorCount; ++i) {
        TZSprite* item = getSubToolbarItem(i);
        eng::Node* swatch = item ? item->getChildByTag(kRecentColourChildTag) : nullptr;
        if (!swatch) {
            continue;
        }
        const eng::Color3B colour = getHistoryColor(i);
        swatch->setColor(colour);
        // Each slot equal to the selected colour is marked, so repeated colours light up together.
        // Slots beyond the list read as white and are marked while white is selected.
        if (colour == selectedColor) {
            item->loadSpriteTextureAddSuffix("_", colour == kWhite ? "selectedgray" : "selected",
                                             false);
        } else {
            item->loadSpriteTextureRemoveSuffix("_", false);
        }
    }
}

void ColoringScene::addHistoryFill(const FillHistoryItem& item) {
    const bool known = std::any_of(fillHistory.begin(), fillHistory.end(),
                                   [&](const FillHistoryItem& e) { return e.isSameFill(item); });
    if (!known) {
        fillHistory.insert(fillHistory.begin(), item);
        dropOldest(fillHistory, historyColorCount);
    }
    refreshFillHistoryColor();
}

eng::Color3B ColoringScene::getHistoryColor(int index) const {
    return index >= 0 && index < static_cast<int>(historyColors.size())
               ? historyColors[static_cast<size_t>(index)]
               : kWhite;
}

FillHistoryItem ColoringScene::getFillHistoryEntry(int index) const {
    return index >= 0 && index < static_cast<int>(fillHistory.size())
               ? fillHistory[static_cast<size_t>(index)]
               : FillHistoryItem();
}

void ColoringScene::initHistoryColorsFromFile() {
    historyColors.clear();
    fillHistory.clear();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    bool stored = false;
    for (int i = 0; i < historyColorCount; ++i) {
        // s_coloringNo must already name the opened picture, or another picture's colours are
        // loaded.
        const std::string value = store->getStringForKey(historyColorKey(s_coloringNo, i));
        if (value.empty()) {
            historyColors.push_back(getColorPlistColor(0, -1));
        } else {
            historyColors.push_back(TZUtils::parseColorString(value));
            stored = true;
        }
    }
    // front() below needs at least one entry, which a historyColorCount of 0 does not give.
    if (historyColors.empty()) {
        return;
    }
    // With any stored slot the first colour becomes the selected one; for a picture with none, the
    // selected colour takes the first slot. Either way both agree afterwards. The assignment
    // bypasses changeSelectedColor, so no callback runs and no pen is tinted here.
    if (stored) {
        selectedColor = historyColors.front();
    } else {
        historyColors.front() = selectedColor;
    }
    // The fills follow the order of the colours, one plain entry each. Gradients and patterns used
    // earlier do not come back.
    for (const eng::Color3B& colour : historyColors) {
        FillHistoryItem entry;
        entry.kind = FillHistoryItem::kColour;
        entry.first = colour;
        entry.second = colour;
        entry.number = -1;
        fillHistory.push_back(entry);
    }
}

void ColoringScene::saveHistoryColorsToFile() {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // A list shorter than historyColorCount writes only its own slots; higher ones keep their
    // stored values.
    const size_t count = std::min(historyColors.size(), static_cast<size_t>(historyColorCount));
    for (size_t i = 0; i < count; ++i) {
        store->setStringForKey(historyColorKey(s_coloringNo, static_cast<int>(i)),
                               TZUtils::makeColorString(historyColors[i]));
    }
    if (!store->flush()) {
        eng::log("saveHistoryColorsToFile: the user defaults cannot be written");
    }
}

void ColoringScene::onColorPadFillTextureOutsideClick(RQModalDialog* dialog, eng::Touch*) {
    // The back key and an outside touch may both close it; the first one applies.
    if (!dialog || !dialog->isEnabled()) {
        return;
    }
    TZUtils::umengEvent1("FillType", ("Texture-" + std::to_string(patternFillType)).c_str());
    // The borrower is released first, so colours chosen from here on reach the scene.
    setColorPadBigColorChangedCallback(nullptr);
    enterFillMode(patternFillType, static_cast<float>(fillTextureHue), false);
    // The position has to be read while the dialog and its list still exist, before the close
    // below.
    if (eng::Node* list = findByTag(dialog, kFillTexturePadListTag)) {
        fillTexturePadScrollY = list->getPositionY();
    }
    closeColorPadDialog(dialog);
}

void ColoringScene::onColorPadFillTextureClick(eng::Node* icon, eng::Touch* touch) {
    auto* list = enclosing<TZScrollLayer>(icon);
    if (!list || !touch || !list->getParent()) {
        return;
    }
    // An icon scrolled out of the list's window is not tapped.
    if (!list->getScrollRect().containsPoint(list->getParent()->convertTouchToNodeSpace(touch))) {
        return;
    }
    // An icon's tag is its fill type, so an equal tag means the current pattern was tapped again.
    if (icon->getTag() == patternFillType) {
        onColorPadFillTextureOutsideClick(enclosing<RQModalDialog>(icon), touch);
        return;
    }
    eng::Node* pad = list->getParent();
    auto* preview =
        dynamic_cast<TZSpriteShaderHueValue*>(pad->getChildByTag(kFillTexturePreviewTag));
    auto* sprite = dynamic_cast<TZSprite*>(icon);
    eng::Texture2D* texture = sprite ? sprite->getTexture() : nullptr;
    if (sprite && (!texture || texture->getContentSize().width <= 0)) {
        // The icons load their images lazily.
        texture = eng::TextureCache::getInstance()->addImage(sprite->getSpriteFileName());
    }
    if (preview && texture && texture->getContentSize().width > 0) {
        const eng::Size size = texture->getContentSize();
        preview->setTexture(texture);
        // The rectangle and scale depend on the image and are set anew for each pattern: an image
        // 208 wide gets scale 52 / 208 = 0.25.
        preview->setTextureRect({0, 0, size.width, size.height});
        preview->setScale(kFillTexturePreviewWidth / size.width);
        preview->setHueValue(0);
    }
    if (auto* slider = dynamic_cast<MySlider*>(pad->getChildByTag(kFillTextureHueSliderTag))) {
        slider->setValue(0, false);
        slider->setVisible(true);
    }
    // Only the choice is noted here; enterFillMode runs when the pad closes. The hue returns to 0
    // to agree with the preview and the slider.
    patternFillType = icon->getTag();
    fillTextureHue = 0;
}
