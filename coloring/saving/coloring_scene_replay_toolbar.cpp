/*
 * Builds and runs the toolbar shown during a replay, with its buttons, its progress slider and the
 * hand that follows the strokes. Taps go through one handler that picks the action by the item's
 * tag, while answers to menus, questions and screen recording come back later through
 * onReplayingActionCallback. Pausing, waiting for a resource and recording share the flags
 * replayPaused, replayRunning and replayWaitingResource, and whoever pauses for a question has to
 * resume when the answer comes. The record and speed items keep their present state in their user
 * tag. Saving the replay's current state as a new picture comes last.
 */
#include "coloring/coloring_scene.h"

#include "app/base/app_globals.h"
#include "app/shell/app_hooks.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_files.h"
#include "layers/coloring_canvas_drawing.h"
#include "toolkit/bars/common_toolkit.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using Files = SavedPictureFiles;

constexpr int kColoringSceneNo = 3;
// The toolbar's slide, so that a new one replaces it without stopping the progress display.
constexpr int kToolbarSlideAction = 1;
constexpr float kSpinnerScale = 0.5f;
// One step turns the spinner by 90 degrees in half a second, so a full turn takes two seconds.
constexpr float kSpinnerTurnSeconds = 0.5f;
constexpr float kSpinnerTurnDegrees = 90;
constexpr int kSpinnerZ = 1000;
constexpr int kHandZ = 999;
constexpr float kSaveQuestionDelay = 0.1f;
// With fewer records played than this, the question about saving is not asked at all.
constexpr int kMinPlayedToSave = 2;
constexpr float kSliderScale = 0.5f;
constexpr float kSliderGap = 10;
constexpr float kItemsAboveMiddle = 3;
constexpr const char* kHandDefault = "replayHand";

// One step of the speed item: its number, seconds per record and the stroke canvas's draw-once.
struct ReplaySpeedStep {
    // The number serves as the item's user tag and also picks its image: 4 shows speed4.png.
    int speed;
    float seconds;
    bool drawOnce;
};
// The item steps through these in order and starts over after the last. In the first four the
// seconds are 0.05 divided by the number, so 4 gives 0.0125, or 80 records a second.
constexpr ReplaySpeedStep kSpeeds[] = {
    {1, 0.05f, false},   {2, 0.025f, false}, {4, 0.0125f, true},
    {8, 0.00625f, true}, {100, 1.0f, true},
};

// The texts are passed as English, Chinese, Japanese, but the Chinese flag is tested first and
// wins if both flags are set.
const char* localised(const char* english, const char* chinese, const char* japanese) {
    return s_isChina ? chinese : s_isJap ? japanese : english;
}

eng::UserDefault* settings() {
    return eng::UserDefault::getInstance();
}

} // namespace

// Builds the toolbar once; a second call returns at the start. It is left hidden and disabled, so
// it has to be enabled and shown by later calls.
void ColoringScene::initReplayingToolbar() {
    if (replayToolbar || !uiRenderLayer) {
        return;
    }
    replayToolbar = TZLayer::create();
    if (!replayToolbar) {
        return;
    }
    replayToolbar->setTag(kReplayToolbarTag);
    uiRenderLayer->addChild(replayToolbar, kReplayToolbarZ);
    float barHeight = 0;
    if (TZSprite* bar = CommonToolkit::createBottomToolbarBgSprite()) {
        // The toolbar's own position carries the safe-area inset.
        bar->setPositionY(0);
        bar->setTag(kReplayToolbarBarTag);
        replayToolbar->addChild(bar, -1);
        barHeight = bar->getContentSize().height;
    }
    // All items share this height. For a bar 80 high it is 80 / 2 - 3 = 37.
    const float y = barHeight / 2 - kItemsAboveMiddle;
    addReplayingToolbarItems({{kBackItemTag, "imgs/home/back-hd.png"},
                              {kReplayResetItemTag, "imgs/common/reset.png"},
                              {kReplayRecordItemTag, kReplayRecordImage}},
                             true, y);
    addReplayingToolbarItems({{kReplayMoreItemTag, "imgs/common/more.png"},
                              {kReplayPauseItemTag, kReplayPauseImage},
                              {kReplaySpeedItemTag, "imgs/common/speed2.png"}},
                             false, y);
    if (TZSprite* speed = replayToolbarItem(kReplaySpeedItemTag)) {
        // Has to match the image loaded above, speed2.png, because the next step is looked up from
        // this number: the first tap then goes to 4.
        speed->setUserTag(2);
    }
    // Recording is offered only when no separate data file is being replayed and the device
    // supports it. Otherwise the item stays in its place, dimmed, and setReplayingToolbarEnabled
    // keeps it off.
    replayCanRecordScreen = replayingDataFile.empty() && TZUtils::isScreenRecordAvailable();
    if (TZSprite* record = replayToolbarItem(kReplayRecordItemTag)) {
        record->setUserTag(kReplayRecordIdle);
        if (!replayCanRecordScreen) {
            record->setOpacity(kReplayRecordUnavailableOpacity);
        }
    }
    // Comes after the items because the slider is fitted into the space between them.
    addReplayingProgressSlider(y);

    // The shown position is saved before the bar is moved away to its hidden height;
    // showReplayingToolbar slides back to the saved one.
    replayToolbar->setPosition(0, TZUtils::getSafeAreaInset().origin.y);
    replayToolbar->saveCurrentPosition();
    replayToolbar->setPositionY(kReplayToolbarHiddenY);
    replayToolbar->setVisible(false);
    replayToolbarShown = false;
    setReplayingToolbarEnabled(false);

    // Refreshes the progress at a fixed interval for as long as the toolbar lives. Stopping all of
    // the toolbar's actions would end this too, which is why the slide is stopped by its tag.
    replayToolbar->runAction(eng::RepeatForever::create(eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kReplayProgressSeconds),
        eng::CallFunc::create([this] { updateReplayingProgress(); }))));
}

// Places one group from the screen's edge inwards, the first item outermost. The anchor lies on
// the outer side, so items of different widths still begin at the same gap from the edge.
void ColoringScene::addReplayingToolbarItems(const std::vector<std::pair<int, const char*>>& items,
                                             bool left, float y) {
    float x = left ? visibleRect.getMinX() + kReplayToolbarEdgeGap
                   : visibleRect.getMaxX() - kReplayToolbarEdgeGap;
    for (const auto& [tag, file] : items) {
        if (TZSprite* item = TZSprite::create(file)) {
            item->setAnchorPoint({left ? 0.0f : 1.0f, 0.5f});
            item->setPosition(x, y);
            item->setTag(tag);
            item->touchPriority = kReplayToolbarPriority;
            item->swallowTouches = true;
            item->setOnClick([this](eng::Node* node, eng::Touch* touch) {
                onReplayingControlButtonClick(node, touch);
            });
            replayToolbar->addChild(item);
        }
        // The step is taken even if the image could not be loaded, so the remaining items keep
        // their usual places.
        x += left ? kReplayToolbarItemSpacing : -kReplayToolbarItemSpacing;
    }
}

void ColoringScene::addReplayingProgressSlider(float y) {
    replayProgressSlider =
        MySlider::create("imgs/common/slider_light2.png", "imgs/common/slider_gray.png",
                         "imgs/common/slider_white.png", "%d%%", 0, 100);
    if (!replayProgressSlider) {
        return;
    }
    // If the item is missing, an empty box at the screen's edge takes its place, so the slider
    // simply gets more room.
    const eng::Rect records = [this] {
        TZSprite* record = replayToolbarItem(kReplayRecordItemTag);
        return record ? record->boundingBox() : eng::Rect(visibleRect.getMinX(), 0, 0, 0);
    }();
    const eng::Rect speeds = [this] {
        TZSprite* speed = replayToolbarItem(kReplaySpeedItemTag);
        return speed ? speed->boundingBox() : eng::Rect(visibleRect.getMaxX(), 0, 0, 0);
    }();
    const float from = records.getMaxX();
    const float to = speeds.getMinX();
    const float width = replayProgressSlider->getContentSize().width;
    float scale = kSliderScale;
    // The half-size slider is shrunk when it would come closer than the gap to its neighbours.
    // With a width of 600 between 200 and 480 it would need 300 of 280, so the scale becomes (280
    // - 20) / 600, about 0.43. A negative result is cut to 0, and a width of 0 is never divided
    // by.
    if ((to - from - width * scale) / 2 < kSliderGap && width > 0) {
        scale = std::max(0.0f, (to - from - 2 * kSliderGap) / width);
    }
    replayProgressSlider->setScale(scale);
    replayProgressSlider->setPosition((from + to) / 2, y);
    replayProgressSlider->setValue(0, false);
    if (TZSprite* knob = replayProgressSlider->getSliderButton()) {
        // The knob takes no touches: the slider only shows how far the replay is and cannot be
        // used to move within it.
        knob->setEnabled(false, false);
    }
    replayToolbar->addChild(replayProgressSlider);
}

// Gives null if the toolbar, the item or its sprite type is missing, and an item whose image
// failed to load is missing too, so callers test the result.
TZSprite* ColoringScene::replayToolbarItem(int tag) const {
    return replayToolbar ? dynamic_cast<TZSprite*>(replayToolbar->getChildByTag(tag)) : nullptr;
}

void ColoringScene::setReplayingToolbarEnabled(bool enabled) {
    if (!replayToolbar) {
        return;
    }
    replayToolbar->setEnabled(enabled, false);
    for (int tag : {kBackItemTag, kReplayResetItemTag, kReplayRecordItemTag, kReplayMoreItemTag,
                    kReplayPauseItemTag, kReplaySpeedItemTag}) {
        TZSprite* item = replayToolbarItem(tag);
        if (!item) {
            continue;
        }
        // The record item stays off even when the rest is enabled, if recording is unavailable or
        // if a start has been asked for and not yet answered.
        const bool recordBlocked =
            tag == kReplayRecordItemTag &&
            (!replayCanRecordScreen || item->getUserTag() == kReplayRecordStarting);
        item->setEnabled(enabled && !recordBlocked, false);
    }
}

bool ColoringScene::isReplayingToolbarEnabled() const {
    return replayToolbar && replayToolbar->isEnabled();
}

// Shows played records against the total: 30 of 120 gives 0.25. Once everything is played, the
// pause, speed and record items vanish, having nothing left to act on.
void ColoringScene::updateReplayingProgress() {
    // A replay without records has nothing left to play.
    const float fraction = replayTotalCount > 0 ? static_cast<float>(replayPlayedCount) /
                                                      static_cast<float>(replayTotalCount)
                                                : 1.0f;
    if (replayProgressSlider) {
        replayProgressSlider->setPercentage(fraction, false);
    }
    for (int tag : {kReplayPauseItemTag, kReplaySpeedItemTag, kReplayRecordItemTag}) {
        if (TZSprite* item = replayToolbarItem(tag)) {
            item->setVisible(fraction < 1);
        }
    }
}

// Calling this on a paused replay does nothing. The button then shows the play image, the action
// that a tap would take next.
void ColoringScene::pauseReplaying() {
    if (replayPaused) {
        return;
    }
    replayPaused = true;
    replayRunning = false;
    if (TZSprite* item = replayToolbarItem(kReplayPauseItemTag)) {
        item->loadSpriteTexture(kReplayPlayImage, false);
    }
}

void ColoringScene::resumeReplaying() {
    // A replay waiting for a resource cannot be resumed from outside; pauseReplayingWaitResource
    // clears the waiting flag first.
    if (!replayPaused || replayWaitingResource) {
        return;
    }
    replayPaused = false;
    replayRunning = true;
    if (TZSprite* item = replayToolbarItem(kReplayPauseItemTag)) {
        item->loadSpriteTexture(kReplayPauseImage, false);
    }
}

void ColoringScene::pauseReplayingWaitResource(bool wait) {
    // Repeated calls must stop here. A second wait would save the enabled states of items that are
    // already off, and these would then stay off after the wait.
    if (wait == replayWaitingResource) {
        return;
    }
    if (!wait) {
        // The flag has to fall before resumeReplaying, which refuses to run while it is set.
        replayWaitingResource = false;
        resumeReplaying();
        for (int tag :
             {kReplayRecordItemTag, kReplayMoreItemTag, kReplayPauseItemTag, kReplaySpeedItemTag}) {
            if (TZSprite* item = replayToolbarItem(tag)) {
                item->setEnabled(item->getSavedEnabled(), false);
            }
        }
        if (replayWaitSpinner) {
            // The endless turn is stopped along with hiding, as the spinner is kept for the next
            // wait and would otherwise run two turns at once.
            replayWaitSpinner->stopAllActions();
            replayWaitSpinner->setVisible(false);
        }
        return;
    }
    if (!replayWaitSpinner) {
        replayWaitSpinner = eng::Sprite::create("imgs/coloring/loading.png");
        if (replayWaitSpinner) {
            replayWaitSpinner->setTag(kReplayWaitSpinnerTag);
            replayWaitSpinner->setScale(kSpinnerScale);
            replayWaitSpinner->setPosition(winSize.width / 2, winSize.height / 2);
            addChild(replayWaitSpinner, kSpinnerZ);
        }
    }
    if (replayWaitSpinner) {
        replayWaitSpinner->setVisible(true);
        replayWaitSpinner->runAction(eng::RepeatForever::create(
            eng::RotateBy::create(kSpinnerTurnSeconds, kSpinnerTurnDegrees)));
    }
    pauseReplaying();
    replayWaitingResource = true;
    // Back and reset are left out of the list, so the user can still leave or start again while a
    // resource is on its way.
    for (int tag :
         {kReplayRecordItemTag, kReplayMoreItemTag, kReplayPauseItemTag, kReplaySpeedItemTag}) {
        if (TZSprite* item = replayToolbarItem(tag)) {
            item->saveCurrentEnabled(false);
            item->setEnabled(false, false);
        }
    }
}

// Showing a hand that is already there and hiding one that is not are both harmless. The hand is a
// child of coloringLayer, so it moves and scales with the canvas.
void ColoringScene::showReplayingHand(bool show) {
    if (!show) {
        if (replayHand) {
            replayHand->removeFromParentAndCleanup(true);
            replayHand = nullptr;
        }
        return;
    }
    if (replayHand || !coloringLayer) {
        return;
    }
    eng::Sprite* hand = eng::Sprite::create(kReplayHandImage);
    if (!hand) {
        eng::log("showReplayingHand: cannot load %s", kReplayHandImage);
        return;
    }
    // The fingertip is the image's top-left corner.
    hand->setAnchorPoint({0, 1});
    hand->setScale(canvasScale / 2);
    hand->setPosition(canvasSize.width / 2, canvasSize.height / 2);
    coloringLayer->addChild(hand, kHandZ);
    replayHand = hand;
}

void ColoringScene::showReplayingToolbar(bool show, bool animated) {
    if (!replayToolbar) {
        return;
    }
    if (!animated) {
        // A slide still running is ended first; one that was hiding the bar would otherwise hide
        // it again after this call had shown it.
        replayToolbar->stopActionByTag(kToolbarSlideAction);
        replayToolbar->setVisible(show);
        replayToolbarShown = show;
        return;
    }
    // Goes by the flag and not by the node's visibility, because a bar sliding out is still
    // visible although it already counts as hidden.
    if (show == replayToolbarShown) {
        return;
    }
    replayToolbarShown = show;
    replayToolbar->stopActionByTag(kToolbarSlideAction);
    const eng::Point saved = replayToolbar->getSavedPosition();
    eng::Action* slide = nullptr;
    if (show) {
        replayToolbar->setVisible(true);
        slide = eng::MoveTo::create(kReplayToolbarSlideSeconds, saved);
    } else {
        // The bar moves down from its saved place and is hidden only after the move, so that the
        // slide can be seen. Showing works the other way round, visible first and then moved.
        slide = eng::Sequence::createWithTwoActions(
            eng::MoveTo::create(kReplayToolbarSlideSeconds,
                                {saved.x, saved.y - kReplayToolbarSlideDistance}),
            eng::Hide::create());
    }
    slide->setTag(kToolbarSlideAction);
    replayToolbar->runAction(slide);
}

// A tap on the picture turns the toolbar on or off, but does nothing while the toolbar is
// disabled.
void ColoringScene::onReplayingLayerClick(eng::Touch*) {
    if (isReplayingToolbarEnabled()) {
        showReplayingToolbar(!replayToolbarShown, true);
    }
}

// Clears the screen of ads and toolbar and centres the whole canvas before recording is asked for.
// Whether it really started is learned later, in onReplayingActionCallback.
void ColoringScene::startScreenRecord() {
    TZUtils::hideAds();
    showReplayingToolbar(false, false);
    if (coloringLayer && canvasSize.width > 0 && canvasSize.height > 0) {
        coloringLayer->stopAllActions();
        // The anchor is set to the middle before the position, so that the middle of the canvas
        // lands in the middle of the window.
        TZUtils::setNodeAnchorPoint(coloringLayer, {0.5f, 0.5f});
        coloringLayer->setPosition(winSize.width / 2, winSize.height / 2);
        // The smaller ratio makes the whole canvas fit: 800 by 600 visible and 1000 by 1000 canvas
        // give min(0.8, 0.6) = 0.6.
        coloringLayer->setScale(std::min(visibleRect.size.width / canvasSize.width,
                                         visibleRect.size.height / canvasSize.height));
        onCanvasZoomEnded();
    }
    TZUtils::startScreenRecord(kReplayRecordItemTag, this,
                               actioncallback_selector(ColoringScene::onReplayingActionCallback));
}

// Returns true if a recording was running or being started, and has then also brought the toolbar
// back. When idle it changes nothing and returns false, which onDoReplayingCompleted uses to show
// the toolbar itself.
bool ColoringScene::stopScreenRecord(bool flag) {
    TZSprite* item = replayToolbarItem(kReplayRecordItemTag);
    if (!item || item->getUserTag() == kReplayRecordIdle) {
        return false;
    }
    TZUtils::stopScreenRecord(flag);
    item->loadSpriteTexture(kReplayRecordImage, false);
    item->setUserTag(kReplayRecordIdle);
    showReplayingToolbar(true, true);
    zoomColoringLayerToMin();
    return true;
}

void ColoringScene::onDoReplayingCompleted() {
    showReplayingHand(false);
    // A recording that reaches the end is kept, as when the user stops it.
    if (!stopScreenRecord(false)) {
        showReplayingToolbar(true, true);
    }
}

// At any other scale the drawn picture is larger or smaller than the coordinates in its records,
// and the records are saved unscaled, so picture and records of the copy would not agree.
bool ColoringScene::canSaveReplayingToNewArchive() const {
    return replayingDataFile.empty() && replayScale == 1;
}

void ColoringScene::onReplayingControlButtonClick(eng::Node* node, void*) {
    auto* item = dynamic_cast<TZSprite*>(node);
    if (!item) {
        return;
    }
    switch (item->getTag()) {
    case kBackItemTag:
        gotoBackScene();
        break;
    case kReplayResetItemTag:
        // A running recording is ended before the scene goes away. The two statics then carry the
        // replay over to the new scene, which starts it from the beginning.
        stopScreenRecord(true);
        s_isReplaying = true;
        s_replayingDataFile = replayingDataFile;
        Loading::gotoScene(kColoringSceneNo);
        break;
    case kReplaySpeedItemTag:
        onReplayingSpeedClick(item);
        break;
    case kReplayPauseItemTag:
        onReplayingPauseClick(item);
        break;
    case kReplayRecordItemTag:
        onReplayingRecordClick(item);
        break;
    case kReplayMoreItemTag:
        showReplayingMoreMenu();
        break;
    default:
        break;
    }
}

void ColoringScene::onReplayingSpeedClick(TZSprite* item) {
    const int speed = static_cast<int>(item->getUserTag());
    const auto* current =
        std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                     [speed](const ReplaySpeedStep& step) { return step.speed == speed; });
    // The step after the last, and also a user tag that is not in the table, leads to the first
    // step: 2 goes to 4, 100 to 1.
    const ReplaySpeedStep& next = (current == std::end(kSpeeds) || current + 1 == std::end(kSpeeds))
                                      ? kSpeeds[0]
                                      : *(current + 1);
    setReplaySpeed(next.seconds, next.drawOnce);
    item->setUserTag(static_cast<float>(next.speed));
    item->loadSpriteTexture(TZUtils::stringFormat("imgs/common/speed%d.png", next.speed), false);
}

void ColoringScene::onReplayingPauseClick(TZSprite*) {
    // An action under this tag is cancelled and the replay set to paused, so that the next tap
    // takes the branch below and resumes.
    if (getActionByTag(kReplayRunningActionTag)) {
        stopActionByTag(kReplayRunningActionTag);
        pauseReplaying();
        return;
    }
    if (replayPaused) {
        resumeReplaying();
    } else {
        pauseReplaying();
    }
}

// The item goes from idle to starting to on. A tap while starting fits neither branch and is
// ignored.
void ColoringScene::onReplayingRecordClick(TZSprite* item) {
    const int state = static_cast<int>(item->getUserTag());
    if (state == kReplayRecordOn) {
        stopScreenRecord(false);
        pauseReplaying();
    } else if (state == kReplayRecordIdle) {
        // The state is set and the replay paused before the start is requested, so that no stroke
        // is played until the answer is in. The callback resumes the replay whether or not the
        // recording began.
        stopActionByTag(kReplayRunningActionTag);
        item->setUserTag(kReplayRecordStarting);
        item->setEnabled(false, false);
        pauseReplaying();
        startScreenRecord();
    }
}

// The text is split at the bars into a title and items. Hand is item 1 and save item 2, the
// numbers the callback tests, so the order here and there must agree.
void ColoringScene::showReplayingMoreMenu() {
    std::string menu = localised("Other Features|Show hand icon", "其他功能|显示手形图标",
                                 "その他の機能|手のアイコンを表示");
    // The tick is appended before the save item is added, as it has to stand at the end of the
    // hand item.
    if (settings()->getBoolForKey(kHandDefault, false)) {
        menu += " (✓)";
    }
    if (canSaveReplayingToNewArchive()) {
        menu += std::string("|") +
                localised("Save as a new archive", "另存为新存档", "新しいアーカイブとして保存");
    }
    TZUtils::showMessageButtonItems(
        menu.c_str(), kReplayMoreItemTag, this,
        actioncallback_selector(ColoringScene::onReplayingActionCallback));
}

void ColoringScene::onReplayingActionCallback(int tag, const char* answer) {
    // A null answer becomes an empty string, which counts as a failed start for recording, as no
    // choice in the menu and as no for the save question.
    const std::string reply = answer ? answer : "";
    if (tag == kReplayRecordItemTag) {
        TZSprite* item = replayToolbarItem(kReplayRecordItemTag);
        if (item) {
            item->setEnabled(true, false);
        }
        if (reply == "1") {
            TZUtils::umengEvent1("RecordScreen", "Started");
            if (item) {
                item->setUserTag(kReplayRecordOn);
                // "record.png" becomes "recording.png".
                item->loadSpriteTextureAddSuffix("", "ing", false);
            }
        } else {
            TZUtils::umengEvent1("RecordScreen", "Failed");
            // Puts the item back to idle with its normal image and shows the toolbar again, which
            // startScreenRecord had hidden.
            stopScreenRecord(true);
        }
        resumeReplaying();
    } else if (tag == kReplayMoreItemTag) {
        // atoi gives 0 for an empty or non-numeric reply, so closing the menu without a choice
        // does nothing.
        const int chosen = std::atoi(reply.c_str());
        if (chosen == 1) {
            // The setting is turned over and written out at once, so it holds for later replays
            // too.
            const bool show = !settings()->getBoolForKey(kHandDefault, false);
            settings()->setBoolForKey(kHandDefault, show);
            settings()->flush();
            showReplayingHand(show);
        } else if (chosen == 2 && canSaveReplayingToNewArchive()) {
            // The question is put by an action a tenth of a second later and not from inside the
            // menu's own callback.
            runAction(eng::Sequence::createWithTwoActions(
                eng::DelayTime::create(kSaveQuestionDelay),
                eng::CallFunc::create([this] { askSaveReplayingStatus(); })));
        }
    } else if (tag == kReplaySaveQuestionTag) {
        if (reply == "Y") {
            if (saveReplayingStatusToNewFile()) {
                TZUtils::showMessage(
                    localised("Save|Successful!", "保存|成功！", "保存|成功しました！"));
            } else {
                TZUtils::showMessage(
                    localised("Error|Save failed, Please try again.", "错误|保存失败，请重试。",
                              "エラー|保存に失敗しました。もう一度お試しください。"));
            }
        }
        // Matches the pause in askSaveReplayingStatus and runs for every reply, so declining also
        // lets the replay go on.
        resumeReplaying();
    }
}

void ColoringScene::askSaveReplayingStatus() {
    if (replayPlayedCount < kMinPlayedToSave) {
        return;
    }
    pauseReplaying();
    TZUtils::showMessageYesNo(localised("Save|Save the current status as a new archive?",
                                        "保存|将当前状态另存为新存档？",
                                        "保存|現在の状態を新しいアーカイブとして保存しますか？"),
                              kReplaySaveQuestionTag, this,
                              actioncallback_selector(ColoringScene::onReplayingActionCallback));
}

// Clones the picture under a new number, then writes the records played so far and the present
// layers over the clone. Success is reported only if both writes worked; otherwise the clone is
// deleted, so no half-written picture remains.
bool ColoringScene::saveReplayingStatusToNewFile() {
    TZUtils::showWaitting("", localised("Saving...", "保存中...", "保存中..."), 0.5f);
    const int number = replayingDataFile.empty() ? AppHooks::clonePicture(s_coloringNo) : -1;
    bool saved = false;
    if (number == s_coloringNo) {
        // Deleting a failed copy would then delete the picture itself.
        eng::log("saveReplayingStatusToNewFile: the clone of %d answered its own number", number);
    } else if (number >= 0) {
        // Marks where the saved part of the records ends, by default the player's cursor, so that
        // the records agree with what is on the canvas.
        const ReplayOne* until = replayCursor;
        if (isLayerEditing()) {
            // An open selection session is left out whole.
            ReplayOne* from = replayCursor ? replayCursor->prev : replayingData.last();
            // The search runs backwards from the record before the cursor, or from the last record
            // if the cursor is null. If no begin is found, the end stays at the cursor.
            if (ReplayOne* begin =
                    replayingData.findPrevCmd(from, ReplayCmdBeginSelectArea, nullptr, 0)) {
                until = begin;
            }
        }
        saved = ReplayData::savePartOfDataToFile(&replayingData, until,
                                                 Files::savedPath("", number, Files::kReplay));
        if (saved) {
            // Marks every layer as changed, so that the status save does not pass over one that it
            // takes to be already written.
            setAllCanvasDirty();
            // The hand lies in the same layer as the picture, so it is hidden during the save and
            // then put back to the visibility it had.
            const bool handShown = replayHand && replayHand->isVisible();
            if (replayHand) {
                replayHand->setVisible(false);
            }
            saved = _saveColoringSceneStatusToFile(number, false);
            if (replayHand) {
                replayHand->setVisible(handShown);
            }
        }
        if (!saved) {
            eng::log("saveReplayingStatusToNewFile: the copy %d could not be written", number);
            deleteColoringSceneStatusFile(number, false, true);
        }
    }
    // Reached on every path, since failures above set the result and do not return early; the
    // waiting notice cannot stay up.
    TZUtils::hideWaitting();
    return saved;
}
