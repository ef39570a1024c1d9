/*
 * Keeps two newest-first lists for the open picture, recent colours and recent fills, each capped
 * at historyColorCount entries. A colour pick enters through changeSelectedColor, which updates
 * the colour list, its swatches and the active tool. Only the colours are written to the user
 * defaults; on load the fill list is rebuilt from them. historyColorCount must be set before
 * loading, because it fixes how many slots are read.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_utils.h"
#include "coloring/core/coloring_tool_seams.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/tz_sprite.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"

#include <algorithm>
#include <string>

namespace {

constexpr eng::Color3B kWhite{255, 255, 255};

// Picture 12 with index 3 gives 1203. Indexes stay below 100, so the slots of two pictures do not
// overlap.
std::string historyColorKey(int picture, int index) {
    return ColoringScene::kHistoryColorKey + std::to_string(picture * 100 + index);
}

// A list newest first keeps its `count` newest entries.
template <class Entry> void dropOldest(std::vector<Entry>& list, int count) {
    // A negative count is treated as 0, since casting it directly would give a huge limit and drop
    // nothing.
    if (list.size() > static_cast<size_t>(std::max(count, 0))) {
        list.resize(static_cast<size_t>(std::max(count, 0)));
    }
}

} // namespace

void ColoringScene::changeSelectedColor(const eng::Color3B& colour, bool) {
    // A callback that returns false keeps the colour for itself: selection, history and tool stay
    // as they were.
    if (colorPadBigColorChangedCallback && !colorPadBigColorChangedCallback(colour)) {
        return;
    }
    if (colour == selectedColor) {
        return;
    }
    // Has to be set before the history call, which inserts selectedColor rather than taking the
    // colour as an argument.
    selectedColor = colour;
    addPenHistoryColor();
    const int base = historyColorCount;
    if (toolMode == kToolPen) {
        if (TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr) {
            pen->setPenColor(colour);
        }
    } else if (toolMode == kToolFill) {
        // Fill types are numbered from the history size. With 4 recent colours, types 6 and 7 are
        // kept and any other becomes 5; with 10, types 12 and 13 are kept and the rest become 11.
        enterFillMode(fillType == base + 2 || fillType == base + 3 ? fillType : base + 1, 0, false);
    } else {
        FillHistoryItem entry;
        entry.kind = FillHistoryItem::kColour;
        entry.first = colour;
        addHistoryFill(entry);
    }
}

void ColoringScene::addPenHistoryColor() {
    // A colour already in the list keeps its place instead of moving to the front. The refresh
    // still runs, because the selected mark has to move to it.
    if (std::find(historyColors.begin(), historyColors.end(), selectedColor) ==
        historyColors.end()) {
        historyColors.insert(historyColors.begin(), selectedColor);
        dropOldest(historyColors, historyColorCount);
    }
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
        if (colour == selectedColor) {
            item->loadSpriteTextureAddSuffix("_", colour == kWhite ? "selectedgray" : "selected",
                                             false);
        } else {
            // Takes the mark off the swatch that was selected before, so the loop needs no record
            // of which one that was.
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
    // Slots past the end of a short list show as white, so the toolbar loop can ask for
    // historyColorCount entries without checking the size.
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
        const std::string value = store->getStringForKey(historyColorKey(s_coloringNo, i));
        if (value.empty()) {
            historyColors.push_back(getColorPlistColor(0, -1));
        } else {
            historyColors.push_back(TZUtils::parseColorString(value));
            stored = true;
        }
    }
    // Happens when historyColorCount is 0; front() on an empty vector would be undefined.
    if (historyColors.empty()) {
        return;
    }
    // One stored slot is enough to take the selection from the first entry. With none stored, the
    // selection made at construction, black for a painting, becomes the first entry instead.
    if (stored) {
        selectedColor = historyColors.front();
    } else {
        historyColors.front() = selectedColor;
    }
    // Entries are appended directly, without the duplicate test of addHistoryFill, so repeated
    // palette colours stay repeated and both lists keep the same order and length.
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
    const size_t count = std::min(historyColors.size(), static_cast<size_t>(historyColorCount));
    for (size_t i = 0; i < count; ++i) {
        store->setStringForKey(historyColorKey(s_coloringNo, static_cast<int>(i)),
                               TZUtils::makeColorString(historyColors[i]));
    }
    if (!store->flush()) {
        eng::log("saveHistoryColorsToFile: the user defaults cannot be written");
    }
}
