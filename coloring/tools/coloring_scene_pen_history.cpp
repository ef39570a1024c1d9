/*
 * Keeps a short list of recent pens and the strip of buttons that shows it. An entry is a pen
 * number, negative when pinned, and its index is the tag of its button, so a change of the list
 * shows only after the strip is refreshed. showPenHistoryToolbar builds the strip on first use and
 * sets the buttons from the list and the current pen. Holding a button toggles its pin through a
 * delayed action that the release cancels. During a replay, loading, adding and showing do
 * nothing.
 */
#include "coloring/coloring_scene.h"

#include "coloring/core/coloring_texts.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Used slot by slot: when nothing usable is stored for a slot, the pen at the same index here
// takes its place.
constexpr int kDefaultPenHistory[ColoringScene::kPenHistoryCount] = {1, 17, 2};
// Button positions and steps are set in the strip's own units, so they come out half as large on
// the screen.
constexpr float kStripScale = 0.5f;
constexpr float kStripGapAboveToolbar = 60;
constexpr uint8_t kButtonPressedOpacity = 100;
constexpr float kPinPulseScale = 1.2f;
constexpr float kPinPulseSeconds = 0.1f;
// Where the pen settings pop-up opens from the settings button, in world points.
const eng::Point kSettingsPopupOffset{-20, 22};

// The sign only marks a pin, so an entry of -17 is tested as pen 17.
bool isOfferedPen(int entry) {
    const int pen = std::abs(entry);
    return pen >= ColoringScene::kFirstPenId && pen <= ColoringScene::kLastPenId;
}

TZButton* makeStripButton(eng::Node* batch, const char* frame, int tag, float y) {
    TZButton* button = TZButton::createWithSpriteFrameName(frame);
    // With its frame missing the button is still made, so its tag can be found and the others keep
    // their places.
    if (!button) {
        eng::log("recent pens: the frame %s is missing", frame);
        button = TZButton::create();
    }
    // Anchored at its bottom right corner with x 0, the button reaches left from the strip's
    // origin, which stands at the right edge of the visible area.
    button->setAnchorPoint({1, 0});
    button->setPosition({0, y});
    button->setTouchPriorityInfo(ColoringScene::kPenHistoryButtonPriority, true, true, false, false,
                                 false);
    button->pressedOpacity = kButtonPressedOpacity;
    batch->addChild(button, 0, tag);
    return button;
}

} // namespace

void ColoringScene::loadPenHistory() {
    // A list that has entries is not read again, so pens added or pinned since then are not
    // overwritten by the stored ones.
    if (isReplaying || !penHistory.empty()) {
        return;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (int i = 0; i < kPenHistoryCount; ++i) {
        const int entry =
            store->getIntegerForKey(kPenHistoryKey + std::to_string(i), kDefaultPenHistory[i]);
        // Either branch adds exactly one entry, so the list always leaves this loop with
        // kPenHistoryCount more entries, and stored keys and buttons match by index.
        if (isOfferedPen(entry)) {
            penHistory.push_back(entry);
        } else {
            eng::log("loadPenHistory: stored entry %d names no pen (%d); pen %d instead", i, entry,
                     kDefaultPenHistory[i]);
            penHistory.push_back(kDefaultPenHistory[i]);
        }
    }
}

// Keeps the list in order of use, the oldest entry first, without changing its length.
void ColoringScene::addPenHistory(int pen) {
    if (isReplaying) {
        return;
    }
    loadPenHistory();
    const auto same = std::find_if(penHistory.begin(), penHistory.end(),
                                   [pen](int e) { return std::abs(e) == pen; });
    if (same != penHistory.end()) {
        // The entry is copied with its sign before the erase invalidates the iterator, so a pin
        // survives the move: adding 17 to 1, -17, 2 gives 1, 2, -17.
        const int entry = *same;
        penHistory.erase(same);
        penHistory.push_back(entry);
        return;
    }
    // The first entry that is not negative is the pen unused for longest among the unpinned.
    // Adding 5 to 1, -17, 2 drops the 1 and gives -17, 2, 5.
    const auto unpinned =
        std::find_if(penHistory.begin(), penHistory.end(), [](int e) { return e >= 0; });
    // When each entry is pinned, the new pen is left out.
    if (unpinned == penHistory.end()) {
        return;
    }
    penHistory.erase(unpinned);
    penHistory.push_back(pen);
}

void ColoringScene::savePenHistory() {
    // The list is empty when it was never loaded, and the stored entries are then left as they
    // are.
    if (penHistory.empty()) {
        return;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (size_t i = 0; i < penHistory.size(); ++i) {
        // The signed value is stored, so the pins come back with the next load.
        store->setIntegerForKey(kPenHistoryKey + std::to_string(i), penHistory[i]);
    }
    if (!store->flush()) {
        eng::log("savePenHistory: the user defaults cannot be written");
    }
}

int ColoringScene::getPenDisplayNumber(int pen) {
    // Pen 16 shows as 0 and the pens after it move down by one to close the gap: 15 stays 15, 17
    // shows 16 and 19 shows 18.
    return pen == 16 ? 0 : pen > 16 ? pen - 1 : pen;
}

void ColoringScene::showPenHistoryToolbar(bool show) {
    if (isReplaying) {
        return;
    }
    // Has to come before the strip is built, because its buttons are made and numbered by the
    // length of the list.
    loadPenHistory();
    if (!show) {
        if (penHistoryToolbar) {
            penHistoryToolbar->setVisible(false);
        }
        return;
    }
    if (!penHistoryToolbar) {
        createPenHistoryToolbar();
        // Building can fail and leave the pointer null; the next call to show the strip then tries
        // again.
        if (!penHistoryToolbar) {
            return;
        }
    }
    auto* batch = penHistoryToolbar->getChildByTag(kPenHistoryBatchTag);
    for (size_t i = 0; i < penHistory.size(); ++i) {
        auto* button = dynamic_cast<TZButton*>(batch->getChildByTag(static_cast<int>(i)));
        if (!button) {
            continue;
        }
        const int entry = penHistory[i];
        // A pinned pen is drawn as selected. The user tag carries the pen number without its sign,
        // and onPenHistoryBtnClick reads the pen from there.
        button->setIsSelected(entry < 0, false);
        button->setUserTag(static_cast<float>(std::abs(entry)));
        button->setTitleSpriteFrame("fontnum_%c.png",
                                    std::to_string(getPenDisplayNumber(std::abs(entry))),
                                    eng::kBlack3B, 1, 0);
    }
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    auto* size = dynamic_cast<TZButton*>(batch->getChildByTag(kPencilSizeButtonTag));
    auto* opacity = dynamic_cast<TZButton*>(batch->getChildByTag(kPencilOpacityButtonTag));
    auto* settings = batch->getChildByTag(kPenSettingsButtonTag);
    // Without a pen both flags are false, and the tests below then stop before they reach the null
    // pointer.
    const bool sizeShown = pen && pen->isSupportSimulatePencilSize();
    const bool opacityShown = pen && pen->isSupportSimulatePencilOpacity();
    if (size) {
        size->setVisible(sizeShown);
        size->setIsSelected(sizeShown && pen->isDoSimulatePencilSize(), false);
    }
    if (opacity) {
        opacity->setVisible(opacityShown);
        opacity->setIsSelected(opacityShown && pen->isDoSimulatePencilOpacity(), false);
    }
    if (settings) {
        // Starts from the height it has with both effect buttons shown. With three pens and the
        // opacity button hidden it goes from five steps down to four, right above the size button.
        float y = penSettingsButtonY;
        if (!opacityShown) {
            y -= kPenHistoryButtonStep;
        }
        if (!sizeShown) {
            y -= kPenHistoryButtonStep;
        }
        settings->setPositionY(y);
        settings->setVisible(sizeShown || opacityShown);
    }
    penHistoryToolbar->setVisible(true);
}

void ColoringScene::refreshPenHistoryToolbar() {
    // A hidden strip stays hidden; it is brought up to date when it is next shown.
    if (penHistoryToolbar && penHistoryToolbar->isVisible()) {
        showPenHistoryToolbar(true);
    }
}

void ColoringScene::createPenHistoryToolbar() {
    // The frames have to be in the cache before the buttons below look them up by name.
    eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kPenHistorySheet);
    eng::SpriteBatchNode* batch =
        eng::SpriteBatchNode::create(kPenHistoryTexture, kPenHistoryBatchCapacity);
    TZLayer* strip = TZLayer::create();
    if (!batch || !strip) {
        eng::log("recent pens: the strip cannot be made");
        return;
    }
    strip->setAnchorPoint({0, 0});
    // The content size does not include the toolbar's scale, so the height is multiplied by it;
    // without a toolbar the strip is placed as if its height were 0.
    const float toolbarHeight =
        bottomToolbar ? bottomToolbar->getContentSize().height * bottomToolbar->getScaleY() : 0;
    // With a toolbar height of 100 and a saved y of 0 the strip starts at 260.
    strip->setPosition({visibleRect.getMaxX(),
                        2 * toolbarHeight + getBottomToolbarSavedY() + kStripGapAboveToolbar});
    strip->setScale(kStripScale);
    strip->addChild(batch, 0, kPenHistoryBatchTag);

    const int count = static_cast<int>(penHistory.size());
    for (int i = 0; i < count; ++i) {
        // The tag is the index in the list, which showPenHistoryToolbar and togglePenHistoryPin
        // use to pair button and entry.
        TZButton* button = makeStripButton(batch, "btnblanklock.png", i, kPenHistoryButtonStep * i);
        button->setSelectedSpriteSuffix("_", "on", false);
        button->setOnClick(
            [this](eng::Node* node, eng::Touch* touch) { onPenHistoryBtnClick(node, touch); });
        button->setOnTouchAble(
            [this](eng::Node* node, eng::Touch* touch) { onPenHistoryBtnTouchAble(node, touch); });
        button->setOnTouchEnded(
            [this](eng::Node* node, TZMoveEvent* event) { onPenHistoryBtnTouchEnd(node, event); });
    }
    // The effect buttons stand on the steps after the pens: with three pens, size is on step 3,
    // opacity on 4 and settings on 5.
    TZButton* size =
        makeStripButton(batch, "pencil.png", kPencilSizeButtonTag, kPenHistoryButtonStep * count);
    size->setSelectedSpriteSuffix("_", "selected", false);
    size->setOnClick([this](eng::Node*, eng::Touch*) { togglePencilEffect(false); });
    TZButton* opacity = makeStripButton(batch, "pencilopacity.png", kPencilOpacityButtonTag,
                                        kPenHistoryButtonStep * (count + 1));
    opacity->setSelectedSpriteSuffix("_", "selected", false);
    opacity->setOnClick([this](eng::Node*, eng::Touch*) { togglePencilEffect(true); });
    // Kept as a member, because each showing works out the lowered position from this full height.
    penSettingsButtonY = kPenHistoryButtonStep * (count + 2);
    TZButton* settings =
        makeStripButton(batch, "btnpensets.png", kPenSettingsButtonTag, penSettingsButtonY);
    // The button's position is given in its parent's space, so the parent does the conversion to
    // world points.
    settings->setOnClick([this](eng::Node* node, eng::Touch*) {
        showSimulatePencilToolbar(node->getParent()->convertToWorldSpace(node->getPosition()) +
                                  kSettingsPopupOffset);
    });

    eng::Node* parent = uiRenderLayer ? static_cast<eng::Node*>(uiRenderLayer) : this;
    parent->addChild(strip, 0, kPenHistoryToolbarTag);
    // Set last, so the pointer is non-null only when the strip is complete and attached.
    penHistoryToolbar = strip;
}

void ColoringScene::onPenHistoryBtnClick(eng::Node* node, eng::Touch*) {
    auto* button = dynamic_cast<TZButton*>(node);
    if (!button) {
        return;
    }
    const int pen = static_cast<int>(button->getUserTag());
    // Under a tool other than pen or eraser the tap changes nothing.
    if (toolMode == kToolPen) {
        selectPenTool(pen);
    } else if (toolMode == kToolErase) {
        // These three pens are refused while erasing, and the tip is shown before any mode
        // changes.
        if (pen == kBlurToolPenId || pen == kLayerBucketPenId || pen == kHollowPenId) {
            showTipInfo(inInterfaceLanguage("Disabled", "不可用", "使用できません"), 1);
            return;
        }
        enterPenMode(pen);
        // Called after the pen is entered, so that the tap ends in erasing and not in drawing with
        // the picked pen.
        enterEraseMode();
    }
}

void ColoringScene::onPenHistoryBtnTouchAble(eng::Node* node, eng::Touch*) {
    auto* button = dynamic_cast<TZButton*>(node);
    if (!button) {
        return;
    }
    // The pin is toggled only if the finger stays down for the whole delay. The tag set below lets
    // the release find this action and stop it.
    eng::Action* hold = node->runAction(eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kPenHistoryPinSeconds),
        eng::CallFunc::create([this, button] { togglePenHistoryPin(button); })));
    hold->setTag(kPenHistoryPinActionTag);
}

void ColoringScene::onPenHistoryBtnTouchEnd(eng::Node* node, TZMoveEvent*) {
    if (auto* button = dynamic_cast<TZButton*>(node)) {
        // A completed hold has turned clicks off; this turns them on again for the next tap.
        button->clickAble = true;
    }
    // A release before the delay is over cancels the pending pin change.
    node->stopActionByTag(kPenHistoryPinActionTag);
}

void ColoringScene::togglePenHistoryPin(TZButton* button) {
    // The release that follows the hold is no click.
    button->clickAble = false;
    const int index = button->getTag();
    if (index < 0 || index >= static_cast<int>(penHistory.size())) {
        return;
    }
    int& entry = penHistory[static_cast<size_t>(index)];
    // Changes the entry in place, so the order of the list stays as it is. Only memory is changed
    // here; savePenHistory writes the sign to the store.
    entry = -entry;
    button->setIsSelected(entry < 0, false);
    // The finger is still down at this moment, so colour and opacity are put back to full for the
    // pulse to be seen clearly.
    button->setColor(eng::kWhite3B);
    button->setOpacity(255);
    // Grows to 1.2 in 0.1 s and returns to 1 in another 0.1 s.
    button->runAction(
        eng::Sequence::createWithTwoActions(eng::ScaleTo::create(kPinPulseSeconds, kPinPulseScale),
                                            eng::ScaleTo::create(kPinPulseSeconds, 1)));
}

void ColoringScene::togglePencilEffect(bool opacity) {
    TZPen* pen = strokeCanvas ? strokeCanvas->getPen() : nullptr;
    if (!pen || !penHistoryToolbar) {
        return;
    }
    bool on = false;
    if (opacity) {
        pen->setDoSimulatePencilOpacity(!pen->isDoSimulatePencilOpacity());
        // The state is read back from the pen, so the button, the tip and the stored value follow
        // what the pen reports.
        on = pen->isDoSimulatePencilOpacity();
    } else {
        pen->setDoSimulatePencilSize(!pen->isDoSimulatePencilSize());
        on = pen->isDoSimulatePencilSize();
    }
    eng::Node* batch = penHistoryToolbar->getChildByTag(kPenHistoryBatchTag);
    if (auto* button = dynamic_cast<TZButton*>(
            batch ? batch->getChildByTag(opacity ? kPencilOpacityButtonTag : kPencilSizeButtonTag)
                  : nullptr)) {
        button->setIsSelected(on, false);
    }
    // Only switching on is announced; switching off shows on the button alone.
    if (on) {
        showTipInfo(
            opacity
                ? inInterfaceLanguage("Opacity Gradient", "透明度渐变", "不透明度グラデーション")
                : inInterfaceLanguage("Size Gradient", "粗细渐变", "サイズグラデーション"),
            1);
    }
    const std::string key = getCurrentPenSavingKey();
    // Without a key the switch still holds for the current pen, but nothing is written for it.
    if (key.empty()) {
        eng::log("recent pens: no settings key for tool %d; the pencil switch is not stored",
                 toolMode);
        return;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // The two suffixes keep the size and opacity switches apart under the same pen's key.
    store->setBoolForKey(key + (opacity ? "_pencilOpacity" : "_pencil"), on);
    if (!store->flush()) {
        eng::log("recent pens: the user defaults cannot be written");
    }
}
