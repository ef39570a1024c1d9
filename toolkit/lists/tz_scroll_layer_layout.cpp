// TZScrollLayer: construction, laying out the items, selection, rectangles and handlers.
#include "toolkit/lists/tz_scroll_layer.h"

#include "engine/core/array.h"
#include "engine/input/touch.h"
#include "engine/render/layer_gradient.h"
#include "engine/render/sprite_batch_node.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/tz_track_bar.h"

// Dragging starts out horizontal. The list itself takes no clicks: initWithItems connects them on
// the items instead.
TZScrollLayer::TZScrollLayer() {
    moveAble = true;
    moveAbleX = true;
    moveAbleY = false;
    clickAble = false;
    swallowTouches = true;
    relativeMove = true;
    effectOnMove = false;
}

TZScrollLayer::~TZScrollLayer() {
    eng::safeRelease(items);
    eng::safeRelease(pageChangedTrackbar);
    eng::safeRelease(scrollButtonLeft);
    eng::safeRelease(scrollButtonRight);
    releaseExtras();
}

// Kept apart from the destructor because initWithItems also drops these references when it removes
// the children.
void TZScrollLayer::releaseExtras() {
    eng::safeRelease(background);
    eng::safeRelease(backgroundColorLayer);
}

void TZScrollLayer::onEnter() {
    TZLayer::onEnter();
    // Shows the page without animation, and only if none has been shown since the last
    // initWithItems.
    loadFirstPageOnce(true, false);
}

void TZScrollLayer::onExit() {
    TZLayer::onExit();
}

void TZScrollLayer::setVisible(bool visible) {
    TZLayer::setVisible(visible);
    // The buttons can hang under another parent, so hiding the layer alone would not hide them.
    setScrollButtonVisible(visible);
}

// Derives both flags from the list's direction, so pauseScroll can clear them without saving the
// old values.
void TZScrollLayer::restoreAxisFlags() {
    moveAbleX = isHScrollbox();
    moveAbleY = !isHScrollbox();
}

// Rebuilds the whole list: it drops the old items and children, lays the new cells end to end
// along the scroll axis and resets selection and paging. A null array leaves an empty list. A null
// clickTarget keeps the shared callbackTarget, but clickSelector is stored even when null.
void TZScrollLayer::initWithItems(eng::Array* newItems, const eng::Rect& scroll,
                                  const eng::Rect* touch, bool lazyLoad, eng::Object* clickTarget,
                                  SEL_TZHandler clickSelector, uint8_t pressedOpacity,
                                  const eng::Color3B& pressedColor, bool itemsClickAble,
                                  bool cellTouchRects, bool clip, float gap, bool itemsWaitDrag,
                                  const char* batchImage) {
    // Held first: the new array may be the current one.
    if (newItems) {
        newItems->retain();
    }
    scrollRect = scroll;
    touchRect = touch ? *touch : scroll;
    lazyLoadEnabled = lazyLoad;
    if (clickTarget) {
        callbackTarget = clickTarget;
    }
    onClickSelector = clickSelector;
    itemWaitDrag = itemsWaitDrag;
    selectedItem = -1;
    preSelectedItem = -2;
    setCustomizeTouchRect(touchRect, true);
    // A negative gap counts as none.
    itemGap = gap > 0 ? gap : 0;

    // Full opacity with pure white would change nothing, so that combination means no pressed look
    // and leads to noClickMoveEffect below.
    const bool pressedLook = !(pressedOpacity == 255 && pressedColor.r == 255 &&
                               pressedColor.g == 255 && pressedColor.b == 255);
    const bool clickable = itemsClickAble || selectOnClick;

    eng::safeRelease(items);
    removeAllChildrenWithCleanup(true);
    // Whatever was a child of the list is gone with the old items.
    releaseExtras();
    // The loop below adds to these totals, so they must start from zero.
    contentWidth = 0;
    contentHeight = 0;
    if (!newItems) {
        computePageCount();
        return;
    }

    eng::Node* parent = this;
    // If the batch node cannot be created, the items go straight into the layer.
    if (batchImage) {
        if (eng::SpriteBatchNode* batch =
                eng::SpriteBatchNode::create(batchImage, kBatchCapacity)) {
            addChild(batch);
            parent = batch;
        }
    }
    if (clip) {
        setClipArea(scrollRect, true);
    }

    const bool horizontal = isHScrollbox();
    // This is the leading edge of the next cell: the left edge going right, or the top edge going
    // down.
    float running = horizontal ? scrollRect.origin.x : scrollRect.getMaxY();
    if (horizontal) {
        contentHeight = scrollRect.size.height;
    } else {
        contentWidth = scrollRect.size.width;
    }
    const unsigned count = newItems->count();
    for (unsigned i = 0; i < count; ++i) {
        auto* item = static_cast<TZScrollItem*>(newItems->objectAtIndex(i));
        TZBase* base = item->getContentTZBase();
        eng::Node* node = base->nodeInstance();
        node->setTag(static_cast<int>(i));
        float offset = 0;
        if (horizontal) {
            // With a gap the anchor is moved to the cell's leading edge. Without one the anchor
            // stays and the node is shifted by its share of the cell: a width of 100, an anchor of
            // 0.5 and an edge at 200 put the node at 250.
            if (itemGap > 0) {
                node->setAnchorPoint(eng::Point(0, node->getAnchorPoint().y));
            } else {
                offset = item->cellWidth * node->getAnchorPoint().x;
            }
            node->setPosition(running + offset, node->getPositionY());
            contentWidth += item->cellWidth;
            running += item->cellWidth + itemGap;
        } else {
            if (itemGap > 0) {
                node->setAnchorPoint(eng::Point(node->getAnchorPoint().x, 1));
            }
            // The anchor is measured from the bottom but the cell hangs from its top, hence 1
            // minus the anchor. With the edge at 500, a height of 80 and an anchor of 0.5, the
            // node sits at 460 and the cell spans 500 to 420.
            node->setPosition(node->getPositionX(),
                              running - item->cellHeight * (1 - node->getAnchorPoint().y));
            contentHeight += item->cellHeight;
            running -= item->cellHeight + itemGap;
        }
        // Gaps count only between cells, so three cells of 100 with a gap of 10 make 320.
        if (i + 1 < count) {
            (horizontal ? contentWidth : contentHeight) += itemGap;
        }

        if (clickable) {
            // The item must not keep the touch to itself, because the list needs the same touch
            // for dragging.
            base->swallowTouches = false;
            base->touchPriority = touchPriority - 1;
            base->clickAble = true;
            if (pressedLook) {
                base->pressedOpacity = pressedOpacity;
                base->pressedColor = pressedColor;
            } else {
                base->noClickMoveEffect();
            }
            // Clicks pass through onItemClick first, which checks the touch area before calling
            // the user's handler.
            base->setOnClick(this, tzhandler_selector(TZScrollLayer::onItemClick));
        }
        // The suffix is applied only here, so setSpriteItemSelectedSuffix has to be called before
        // the items are set.
        if (itemSelectedSuffix) {
            base->setSelectedSpriteSuffix(itemSelectedSuffix->c_str(),
                                          itemSelectedFile ? itemSelectedFile->c_str() : nullptr,
                                          false);
        }
        if (cellTouchRects && base->tzInstanceType() == TZBase::kTZInstanceLayer) {
            if (horizontal) {
                // The rectangle is relative to the node, so the node's position is subtracted.
                // Along the scroll axis it covers just the cell, and across it the list's full
                // touch area. In the example above the cell's left edge is at -50.
                base->setCustomizeTouchRect(eng::Rect(-offset,
                                                      touchRect.origin.y - node->getPositionY(),
                                                      item->cellWidth, touchRect.size.height),
                                            true);
            } else {
                base->setCustomizeTouchRect(
                    eng::Rect(touchRect.origin.x - node->getPositionX(),
                              -item->cellHeight * (1 - node->getAnchorPoint().y),
                              touchRect.size.width, item->cellHeight),
                    true);
            }
        }
        // The node may still belong to another parent, such as an earlier batch node. It is
        // detached without cleanup, because it is about to be added again.
        if (node->getParent()) {
            node->removeFromParentAndCleanup(false);
        }
        parent->addChild(node);
    }
    // The reference taken at the top passes to the field here, so no further retain is needed.
    items = newItems;
    computePageCount();
    // Lets loadFirstPageOnce show the new list's first page.
    firstPageLoaded = false;
    currentPage = 0;
    previousPage = 0;
}

// Returns null for an empty list or an index out of range, which lets setSelectedItem accept -1 to
// clear the selection.
TZScrollItem* TZScrollLayer::getItem(int index) const {
    if (!items || index < 0 || index >= static_cast<int>(items->count())) {
        return nullptr;
    }
    return static_cast<TZScrollItem*>(items->objectAtIndex(static_cast<unsigned>(index)));
}

int TZScrollLayer::getItemCount() const {
    return items ? static_cast<int>(items->count()) : 0;
}

void TZScrollLayer::setSelectedItem(int index) {
    if (TZScrollItem* old = getItem(selectedItem)) {
        old->getContentTZBase()->setIsSelected(false, true);
    }
    // Selecting the same index again makes both fields equal, and the item is deselected and then
    // selected once more.
    preSelectedItem = selectedItem;
    selectedItem = index;
    if (TZScrollItem* item = getItem(index)) {
        item->getContentTZBase()->setIsSelected(true, true);
    }
}

// Also resets the touch area to the new view, so a separate touch area must be set afterwards. The
// list then settles into its new range, or onto its current page in page mode.
void TZScrollLayer::setScrollRect(const eng::Rect& rect) {
    scrollRect = rect;
    touchRect = rect;
    if (isClipAreaEnabled()) {
        setClipArea(rect, true);
    }
    setCustomizeTouchRect(touchRect, true);
    updateScrollPosition(0, 0);
}

// Changes only where touches count. The view and the paging that depends on it stay as they are.
void TZScrollLayer::setTouchRect(const eng::Rect& rect) {
    touchRect = rect;
    setCustomizeTouchRect(rect, false);
}

// Turning this off also stops dragging, makes showPage jump and wrap at the ends, and turns
// updateScrollPosition into a no-op.
void TZScrollLayer::setIsPageScrollAni(bool animated) {
    isPageScrollAni = animated;
    moveAble = animated;
}

void TZScrollLayer::setSpriteItemSelectedSuffix(const char* suffix, const char* file) {
    // Null is stored as no value, which differs from an empty string: only with no value does
    // initWithItems leave the items' suffix alone.
    itemSelectedSuffix = suffix ? std::optional<std::string>(suffix) : std::nullopt;
    itemSelectedFile = file ? std::optional<std::string>(file) : std::nullopt;
}

void TZScrollLayer::setOnClick(const TZTouchHandler& handler) {
    m_onClick = handler;
}

// The target is shared by all the selector-style events, so passing a new one redirects the others
// too. Null keeps the current target. A handler set through the other overload still goes first.
void TZScrollLayer::setOnClick(eng::Object* target, SEL_TZHandler selector) {
    if (target) {
        callbackTarget = target;
    }
    onClickSelector = selector;
}

void TZScrollLayer::setOnPageChange(const TZPageChangeHandler& handler) {
    m_onPageChange = handler;
}

void TZScrollLayer::setOnPageChange(eng::Object* target, SEL_TZPageChange selector) {
    if (target) {
        callbackTarget = target;
    }
    onPageChangeSelector = selector;
}

void TZScrollLayer::setOnScrollStoped(const TZScrollStopedHandler& handler) {
    m_onScrollStoped = handler;
}

// Replaces the shared target as well when one is given, and is used only while no handler object
// is set.
void TZScrollLayer::setOnScrollStoped(eng::Object* target, SEL_TZScrollStoped selector) {
    if (target) {
        callbackTarget = target;
    }
    onScrollStopedSelector = selector;
}

void TZScrollLayer::setPageChangedTrackbar(TZTrackBar* trackbar) {
    eng::assignRetained(pageChangedTrackbar, trackbar);
    updateTrackbar();
}

void TZScrollLayer::updateTrackbar() {
    if (!pageChangedTrackbar) {
        return;
    }
    pageChangedTrackbar->setCount(static_cast<int>(pageCount));
    pageChangedTrackbar->setSelectIndex(static_cast<int>(currentPage));
    // With one page or none there is nothing to indicate, so the bar is hidden.
    pageChangedTrackbar->setVisible(pageCount > 1);
}

// Runs when a scroll action finishes, and directly when the list jumps or is already in place. The
// handler object wins over the selector.
void TZScrollLayer::doEventScrollStoped() {
    if (m_onScrollStoped) {
        m_onScrollStoped(this);
    } else if (callbackTarget && onScrollStopedSelector) {
        (callbackTarget->*onScrollStopedSelector)(this);
    }
}

void TZScrollLayer::onItemClick(eng::Node* node, void* data) {
    auto* touch = static_cast<eng::Touch*>(data);
    eng::Point point = touch->getLocation();
    if (getParent()) {
        // touchRect is in the parent's coordinates, so the touch is converted before the test. The
        // test ignores items that have scrolled out of the touch area.
        point = getParent()->convertToNodeSpace(point);
    }
    if (!touchRect.containsPoint(point)) {
        return;
    }
    // The selection changes before the handler runs, so the handler can read the new selection.
    if (selectOnClick) {
        setSelectedItem(node->getTag());
    }
    if (m_onClick) {
        m_onClick(node, touch);
    } else if (callbackTarget && onClickSelector) {
        (callbackTarget->*onClickSelector)(node, touch);
    }
}

void TZScrollLayer::runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                                    bool stopFirst) {
    TZLayer::runActionFadeIn(duration, delay, evenIfHidden, depth, stopFirst);
    // First works out which buttons belong at this position. Those are then hidden and faded in,
    // while the others stay hidden.
    scrollButtonVisible(getScrollPosition());
    for (TZSprite* button : {scrollButtonLeft, scrollButtonRight}) {
        if (button && button->isVisible()) {
            button->setVisible(false);
            button->runActionFadeIn(duration, delay, true, 0, false);
        }
    }
}

void TZScrollLayer::runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                                     bool stopFirst) {
    TZLayer::runActionFadeOut(duration, delay, hideAtEnd, depth, stopFirst);
    for (TZSprite* button : {scrollButtonLeft, scrollButtonRight}) {
        if (button && button->isVisible()) {
            // An unfinished fade-in would compete with the fade-out, so it is stopped first. The
            // buttons are hidden at the end whatever hideAtEnd says.
            button->stopAllActions();
            button->runActionFadeOut(duration, delay, true, 0, false);
        }
    }
}
