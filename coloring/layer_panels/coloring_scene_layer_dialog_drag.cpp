/*
 * Holding a layer row turns the touch into a drag of a thin marker that shows where the layer will
 * land. Touch-down starts a delayed action; when it fires, the row is selected and the marker
 * joins the list. Finger moves then place the marker anew and start or stop scrolling, and the
 * release takes the drop index from the marker and moves first the layer, then its row. The
 * marker's presence in the list is what tells the handlers that a drag is running. Rows run
 * opposite to layer indices: the top row is the last layer.
 */
#include "coloring/coloring_scene.h"

#include "app/utils/tz_actions.h"
#include "coloring/core/coloring_texts.h"
#include "coloring/layer_panels/coloring_canvas_layer_dialog_drag_moving.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"

#include "engine/input/touch.h"
#include "engine/scene/action_interval.h"

#include <algorithm>
#include <cmath>

namespace {

const eng::Color4B kMarkerColour{255, 0, 0, 255};
constexpr float kMarkerHeight = 3;
constexpr float kMarkerExtraWidth = 8;
// The marker's left end, centred under the row backgrounds.
constexpr float kMarkerX = 4;
constexpr float kPressScale = 0.95f;
constexpr float kPressSeconds = 0.1f;
constexpr float kScrollRefreshSeconds = 0.1f;

} // namespace

ColoringCanvasLayerDialogDragMoving* ColoringScene::canvasLayerDragMarker(TZVScrollLayer* list) {
    return list ? dynamic_cast<ColoringCanvasLayerDialogDragMoving*>(
                      list->getChildByTag(kLayerDialogDragMarkerTag))
                : nullptr;
}

bool ColoringScene::onCanvasLayerItemTouchAbleBefore(eng::Node* row, eng::Touch* touch) {
    if (!isTouchInCanvasLayerList(touch)) {
        return false;
    }
    // Noted at touch-down already, because the long press can fire without a single move event and
    // still has to place the marker.
    layerDialogTouchPoint = touch->getLocation();
    auto* pressed = static_cast<TZLayer*>(row);
    eng::FiniteTimeAction* press = eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kLayerDialogLongPressSeconds),
        CallLambda::create([this, pressed] { onCanvasLayerItemLongPress(pressed); }));
    press->setTag(kLayerDialogLongPressActionTag);
    // A wait left over from an earlier touch on this row is dropped first, so that two long
    // presses cannot be pending at once.
    row->stopActionByTag(kLayerDialogLongPressActionTag);
    row->runAction(press);
    return true;
}

void ColoringScene::onCanvasLayerItemLongPress(TZLayer* row) {
    TZVScrollLayer* list = canvasLayerList(layerDialog);
    // The wait is not cancelled by a finger that starts to move, so the row is asked again whether
    // it is still held and could still be a click.
    if (!list || !row->isTouching() || !row->isMaybeClick()) {
        return;
    }
    const int index = canvasLayerIndexOfRow(row);
    if (!isCanvasLayerIndex(index)) {
        return;
    }
    // The drag works on the current layer: both the drop index and the release read
    // currentLayerIndex. Selecting can also scroll the list, so it has to come before the marker
    // is placed.
    if (index != currentLayerIndex) {
        onCanvasLayerItemClick(row, nullptr);
    }
    const CanvasLayerType type = layers[static_cast<size_t>(index)].type;
    if (type != CanvasLayerTypeCustom && !(type == CanvasLayerTypeDefault && isPainting)) {
        showTipInfo(inInterfaceLanguage("Disabled", "不可用", "使えない"), -1, eng::kBlack3B,
                    eng::kWhite3B, 1000, 1.5f, true);
        return;
    }
    list->pauseScroll();
    row->clickAble = false;
    row->moveAble = true;
    // Saved before the anchor changes, because the end of the pulse puts both the anchor and the
    // position back.
    row->saveCurrentPosition();
    // The press pulses from the middle of the row's bottom edge; the row's origin is on its
    // middle line.
    row->setAnchorPoint(eng::Point(0.5f, -0.5f));
    row->runAction(
        eng::Sequence::create({eng::ScaleTo::create(kPressSeconds, kPressScale),
                               eng::ScaleTo::create(kPressSeconds, 1), CallLambda::create([row] {
                                   row->setAnchorPoint(eng::Point(0, 0));
                                   row->restoreSavedPosition(0);
                               })}));
    ColoringCanvasLayerDialogDragMoving* marker = ColoringCanvasLayerDialogDragMoving::create(
        kMarkerColour, row->getContentSize().width + kMarkerExtraWidth, kMarkerHeight);
    if (!marker) {
        return;
    }
    // The marker is looked up by its tag, so one left from before must go or it could be found
    // instead of the new one.
    list->removeChildByTag(kLayerDialogDragMarkerTag, true);
    list->addChild(marker, kLayerDialogDragMarkerZ, kLayerDialogDragMarkerTag);
    refreshCanvasLayerDragMoving(list, list->convertToNodeSpace(layerDialogTouchPoint).y);
}

// Walks the rows from the top and takes the first whose middle lies below y. With three rows of
// 100 and the top at 300, the middles are 250, 150 and 50; y = 180 picks row 1, and the marker
// goes to that row's upper edge at 200.
void ColoringScene::refreshCanvasLayerDragMoving(TZVScrollLayer* list, float y) {
    ColoringCanvasLayerDialogDragMoving* marker = canvasLayerDragMarker(list);
    if (!marker) {
        return;
    }
    const int count = list->getItemCount();
    const int layerCount = static_cast<int>(layers.size());
    float top = list->getScrollRect().getMaxY();
    // The row a drop goes above: never the first one, so nothing lands above the top row.
    int insertion = -1;
    std::vector<float> tops;
    for (int position = 0; position < count; ++position) {
        const float height = list->getItem(position)->cellHeight;
        tops.push_back(top);
        if (insertion < 0 && top - height / 2 < y) {
            insertion = std::max(position, 1);
        }
        top -= height;
    }
    if (insertion < 0 && isPhotoPaint) {
        // Nothing goes below the photo.
        insertion = std::max(count - 1, 1);
    }
    // Reached when y is below the last row's middle, or when a list of one row has its insertion
    // raised to 1. The marker then sits under the last row and the layer goes to the bottom, index
    // 0.
    if (insertion < 0 || insertion >= count) {
        marker->setPosition(kMarkerX, top);
        marker->dropIndex = 0;
        return;
    }
    marker->setPosition(kMarkerX, tops[static_cast<size_t>(insertion)]);
    int drop = layerCount - 1 - insertion;
    // The drop index is where the layer ends up after it has left its old place. With three layers
    // and insertion 1, drop starts as 1: layer 0 coming from below takes index 1, while layer 2
    // coming from above stays over layer 1 and so keeps index 2.
    if (drop < currentLayerIndex) {
        ++drop;
    }
    marker->dropIndex = drop;
}

bool ColoringScene::onCanvasLayerItemWillMoveTo(eng::Node*, TZMoveEvent* event) {
    TZVScrollLayer* list = canvasLayerList(layerDialog);
    if (!list || !canvasLayerDragMarker(list) || !event->touch) {
        return false;
    }
    layerDialogTouchPoint = event->touch->getLocation();
    refreshCanvasLayerDragMoving(list, list->convertToNodeSpace(layerDialogTouchPoint).y);
    const eng::Rect rect = canvasLayerListRect();
    const float y = layerDialog->convertToNodeSpace(layerDialogTouchPoint).y;
    // Cutting to whole tens keeps the speed equal over small finger moves, so a running scroll is
    // not restarted each time. 25 points beyond the edge give 300 + 100 * 2 = 500.
    const auto speedFor = [](float beyond) {
        return kLayerDialogScrollBaseSpeed +
               kLayerDialogScrollSpeedPerTen * static_cast<float>(static_cast<int>(beyond) / 10);
    };
    if (y < rect.getMinY()) {
        scrollCanvasLayerListWhileDragging(list, true, speedFor(rect.getMinY() - y));
    } else if (y > rect.getMaxY()) {
        scrollCanvasLayerListWhileDragging(list, false, speedFor(y - rect.getMaxY()));
    } else {
        stopCanvasLayerListScrolling(list);
    }
    return false;
}

void ColoringScene::scrollCanvasLayerListWhileDragging(TZVScrollLayer* list, bool down,
                                                       float speed) {
    // Used without a null test below: the caller has already made sure that a drag is running.
    ColoringCanvasLayerDialogDragMoving* marker = canvasLayerDragMarker(list);
    const int tag = down ? kLayerDialogScrollDownActionTag : kLayerDialogScrollUpActionTag;
    list->stopActionByTag(down ? kLayerDialogScrollUpActionTag : kLayerDialogScrollDownActionTag);
    if (list->getActionByTag(tag) && marker->scrollSpeed == speed) {
        return;
    }
    list->stopActionByTag(tag);
    marker->scrollSpeed = 0;
    const float end = down ? list->getMaxPosition() : list->getMinPosition();
    const float distance = std::fabs(end - list->getScrollPosition());
    if (distance <= 0) {
        return;
    }
    marker->scrollSpeed = speed;
    // 225 points at speed 500 take 0.45 s, refreshed 4 times at 0.1 s. A scroll shorter than 0.1 s
    // uses its whole length as the step and refreshes once.
    const float seconds = distance / speed;
    const float step = std::min(seconds, kScrollRefreshSeconds);
    const unsigned steps = std::max(1u, static_cast<unsigned>(seconds / step));
    // A finger resting beyond the edge sends no moves, so the scroll itself loads the rows coming
    // into view and converts the stored touch point again, since the list has shifted under it.
    eng::FiniteTimeAction* refresh = eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(step), CallLambda::create([this, list] {
            list->refreshLazyLoadPage(list->getScrollPosition());
            refreshCanvasLayerDragMoving(list, list->convertToNodeSpace(layerDialogTouchPoint).y);
        }));
    eng::FiniteTimeAction* scroll = eng::Spawn::createWithTwoActions(
        eng::MoveTo::create(seconds, eng::Point(list->getPositionX(), end)),
        eng::Repeat::create(refresh, steps));
    scroll->setTag(tag);
    list->runAction(scroll);
}

void ColoringScene::stopCanvasLayerListScrolling(TZVScrollLayer* list) {
    list->stopActionByTag(kLayerDialogScrollDownActionTag);
    list->stopActionByTag(kLayerDialogScrollUpActionTag);
    if (ColoringCanvasLayerDialogDragMoving* marker = canvasLayerDragMarker(list)) {
        marker->scrollSpeed = 0;
    }
}

void ColoringScene::onCanvasLayerItemTouchEnded(eng::Node* node, TZMoveEvent*) {
    // Comes before any early return, so that a short touch cannot turn into a drag after the
    // finger is gone.
    node->stopActionByTag(kLayerDialogLongPressActionTag);
    TZVScrollLayer* list = canvasLayerList(layerDialog);
    if (!list) {
        return;
    }
    stopCanvasLayerListScrolling(list);
    ColoringCanvasLayerDialogDragMoving* marker = canvasLayerDragMarker(list);
    if (!marker) {
        return;
    }
    auto* row = static_cast<TZLayer*>(node);
    list->resumeScroll();
    row->clickAble = true;
    row->moveAble = false;
    const int from = currentLayerIndex;
    // Read before the marker is removed, as the removal may free it.
    const int drop = marker->dropIndex;
    marker->removeFromParent();
    if (!isCanvasLayerIndex(from)) {
        return;
    }
    // A walk stopped by a refused step leaves the layer short of the drop: its row follows the
    // layer to where it went.
    const eng::Node* canvas = layers[static_cast<size_t>(from)].canvas;
    if (!moveCanvasLayerTo(from, drop, true)) {
        return;
    }
    int to = from;
    for (int index = 0; index < static_cast<int>(layers.size()); ++index) {
        if (layers[static_cast<size_t>(index)].canvas == canvas) {
            to = index;
        }
    }
    moveCanvasLayerItemTo(layerDialog, from, to);
}
