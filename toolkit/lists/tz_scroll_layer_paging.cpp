// TZScrollLayer: page arithmetic, showing pages, the release step, lazy loading and pausing.
#include "toolkit/lists/tz_scroll_layer.h"

#include "engine/core/array.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/widgets/tz_track_bar.h"

#include <algorithm>
#include <cmath>

namespace {

// In page mode a drag must be longer than this to turn the page: exactly 100 returns to the
// current one.
constexpr float kPageSwipe = 100;
// A fling must cover more than this distance within the time limit below. Anything else only
// settles.
constexpr float kFlingMinDistance = 30;
constexpr int64_t kFlingMaxMilliseconds = 299;
constexpr float kOvershoot = 50;
constexpr float kOvershootDuration = 0.1f;
constexpr float kFlingDuration = 0.3f;
constexpr float kSettleDuration = 0.2f;
constexpr float kPageDuration = 0.3f;
constexpr float kResumeDelay = 0.1f;
// Fewer of a last page's share than this does not make it a page.
constexpr float kLastPageShare = 0.05f;

enum Ease { kLinear, kSineIn, kSineOut };

} // namespace

// This length is one page along the scroll axis and the basis of all the page arithmetic.
float TZScrollLayer::viewLength() const {
    return isHScrollbox() ? scrollRect.size.width : scrollRect.size.height;
}

float TZScrollLayer::cellLength(const TZScrollItem* item) const {
    return isHScrollbox() ? item->cellWidth : item->cellHeight;
}

// The layer position at which the list's start is in view.
float TZScrollLayer::axisOffset() const {
    return isHScrollbox() ? scrollOffset.x : scrollOffset.y;
}

float TZScrollLayer::getContentLength() const {
    return isHScrollbox() ? contentWidth : contentHeight;
}

float TZScrollLayer::getScrollPosition() const {
    return isHScrollbox() ? getPositionX() : getPositionY();
}

void TZScrollLayer::setScrollPosition(float position) {
    setPosition(pointAt(position));
}

// Keeps the coordinate across the list unchanged, so jumps and animations move only along the
// scroll axis.
eng::Point TZScrollLayer::pointAt(float position) const {
    return isHScrollbox() ? eng::Point(position, getPositionY())
                          : eng::Point(getPositionX(), position);
}

// The count is a whole number kept as a float. For a view of 300, content of 900 gives 3, 1000
// gives 4, and 910 still gives 3 because the extra 0.03 is below the last-page share. A view
// without length gives 0.
void TZScrollLayer::computePageCount() {
    const float view = viewLength();
    if (view <= 0) {
        pageCount = 0;
        return;
    }
    const float q = getContentLength() / view;
    const float whole = std::floor(q);
    pageCount = whole + (q - whole > kLastPageShare ? 1 : 0);
}

// Horizontal lists move to lower x as they advance: with an offset of 0, a view of 300 and content
// of 900, this is -600 and the maximum is 0. Content shorter than the view collapses the range to
// the offset.
float TZScrollLayer::getMinPosition() const {
    const float origin = axisOffset();
    const float beyond = getContentLength() - viewLength();
    return isHScrollbox() ? std::min(origin, origin - beyond) : origin;
}

// The mirror of getMinPosition: vertical lists advance towards higher y, so the same sizes give a
// range of 0 to 600.
float TZScrollLayer::getMaxPosition() const {
    const float origin = axisOffset();
    const float beyond = getContentLength() - viewLength();
    return isHScrollbox() ? origin : std::max(origin, origin + beyond);
}

// The result can be fractional: horizontally, position -450 with a view of 300 is page 1.5. It is
// capped at the last page but not at 0, so a position before the start gives a negative page.
float TZScrollLayer::getPageFromPosition(float position) const {
    const float view = viewLength();
    if (view <= 0) {
        return 0;
    }
    const float origin = axisOffset();
    float page = (isHScrollbox() ? origin - position : position - origin) / view;
    if (page >= pageCount) {
        page = pageCount - 1;
    }
    return page;
}

float TZScrollLayer::pagePosition(float pageOffset) const {
    return isHScrollbox() ? -pageOffset : pageOffset;
}

// Finds the cells that a page touches and the start of the first one, so that pages begin on a
// cell edge. With cells of 120, no gap and a view of 300, page 1 covers 300 to 599: the first cell
// is 2, the last is 4 and the start is 240. An empty list gives -1 for both.
void TZScrollLayer::getPageItems(float page, int& first, int& last, float& pageOffset) {
    first = -1;
    last = -1;
    pageOffset = 0;
    const int count = getItemCount();
    if (count == 0) {
        return;
    }
    const float view = viewLength();
    const float pageStart = page * view;
    // The one-unit margin lets a cell that ends just short of the page edge, through rounding for
    // example, still count as its last.
    const float pageEnd = (page + 1) * view - 1;
    float start = 0;
    float firstStart = 0;
    for (int i = 0; i < count; ++i) {
        const float end = start + cellLength(getItem(i)) + itemGap;
        // A cell that ends exactly at the page start belongs to the page before.
        if (first < 0 && end > pageStart) {
            first = i;
            firstStart = start;
        }
        if (first >= 0 && end >= pageEnd) {
            last = i;
            break;
        }
        start = end;
    }
    if (first < 0) {
        // Past the content: the last cell stands for the page.
        first = count - 1;
        // After the loop the running start is the end of the last cell including its gap, so both
        // are taken off again.
        firstStart = start - cellLength(getItem(first)) - itemGap;
    }
    if (last < 0) {
        last = count - 1;
    }
    // pagePosition negates the value for horizontal lists, so the offset has the opposite sign
    // there. Both axes end up at the offset plus or minus the cell start.
    pageOffset = isHScrollbox() ? firstStart - scrollOffset.x : firstStart + scrollOffset.y;
}

float TZScrollLayer::getCurrentPage() {
    // Page mode reports the page last shown, even during a drag. Otherwise the page follows the
    // position and may be fractional.
    return pageMode ? currentPage : getPageFromPosition(getScrollPosition());
}

void TZScrollLayer::getCurrentPageItemsIndex(int& first, int& last) {
    float offset = 0;
    getPageItems(getCurrentPage(), first, last, offset);
}

TZScrollItem* TZScrollLayer::getCurrentPageFirstItem() {
    int first = -1;
    int last = -1;
    getCurrentPageItemsIndex(first, last);
    return getItem(first);
}

// Loads and shows the cells of this page and its neighbours and hides the rest. At either end, the
// page itself stands in for the neighbour that does not exist.
void TZScrollLayer::lazyLoadPage(float page, bool async) {
    const int count = getItemCount();
    if (count == 0) {
        return;
    }
    int first = -1;
    int last = -1;
    int ignored = -1;
    float offset = 0;
    getPageItems(page > 0 ? page - 1 : page, first, ignored, offset);
    getPageItems(page < pageCount - 1 ? page + 1 : page, ignored, last, offset);
    for (int i = 0; i < count; ++i) {
        TZBase* base = getItem(i)->getContentTZBase();
        if (i >= first && i <= last) {
            base->loadSpriteTexture(async);
            base->nodeInstance()->setVisible(true);
        } else {
            base->nodeInstance()->setVisible(false);
        }
    }
}

void TZScrollLayer::refreshLazyLoadPage(float position) {
    lazyLoadPage(getPageFromPosition(position), true);
}

void TZScrollLayer::runScrollAction(eng::FiniteTimeAction* move) {
    // Only one scroll action may run at a time. The stopped one never reaches its closing
    // callback, so an interrupted move reports no stop.
    stopActionByTag(kScrollActionTag);
    eng::Action* sequence = eng::Sequence::createWithTwoActions(
        move,
        eng::CallFunc::create(this, callfunc_selector(TZScrollLayer::onScrollActionEndCallback)));
    sequence->setTag(kScrollActionTag);
    runAction(sequence);
}

namespace {

eng::FiniteTimeAction* eased(eng::ActionInterval* action, int ease) {
    if (ease == kSineIn) {
        return eng::EaseSineIn::create(action);
    }
    if (ease == kSineOut) {
        return eng::EaseSineOut::create(action);
    }
    // Linear movement needs no wrapper.
    return action;
}

} // namespace

void TZScrollLayer::moveTo(float position, float duration, int ease) {
    runScrollAction(eased(eng::MoveTo::create(duration, pointAt(position)), ease));
}

void TZScrollLayer::onScrollActionEndCallback() {
    doEventScrollStoped();
}

// The step after a drag is released: it turns a page, continues a fling or brings the list back
// into range. Other methods pass (0, 0) to make the list settle after a change. Nothing happens
// while scroll animation is off.
void TZScrollLayer::updateScrollPosition(float distance, int64_t milliseconds) {
    if (!isPageScrollAni) {
        return;
    }
    if (pageMode) {
        // Dragging left or up moves forward, so the sign of the distance depends on the axis.
        const bool forward = isHScrollbox() ? distance < -kPageSwipe : distance > kPageSwipe;
        const bool backward = isHScrollbox() ? distance > kPageSwipe : distance < -kPageSwipe;
        if (forward) {
            showNextPage();
        } else if (backward) {
            showPrevPage();
        } else {
            showCurrPage(true);
        }
        return;
    }

    const float low = getMinPosition();
    const float high = getMaxPosition();
    const float position = getScrollPosition();
    // The lower bound of 1 also protects the division below from zero.
    const bool fling = milliseconds >= 1 && milliseconds <= kFlingMaxMilliseconds &&
                       std::fabs(distance) > kFlingMinDistance;
    float final = position;
    if (fling) {
        // Whole-number division, so shorter drags carry much further: 40 units in 60 ms gives a
        // factor of 3 and a target 120 further on. Above 200 ms the factor is 0 and the target is
        // the present position.
        const int64_t k = 200 / milliseconds;
        const float target = position + distance * static_cast<float>(k);
        final = std::clamp(target, low, high);
        if (lazyLoadEnabled) {
            // Loading starts for the place where the list will end, before the movement gets
            // there.
            lazyLoadPage(getPageFromPosition(final), true);
        }
        if (target >= low && target <= high) {
            moveTo(target, kFlingDuration, kSineOut);
        } else {
            // A fling past the end first overshoots and then returns. With a low end of -600 and a
            // target of -900, the list goes to -650 and back to -600. Under limitScroll an empty
            // delay takes the place of the overshoot, so the sequence keeps its two parts.
            const float beyond = target < low ? low - kOvershoot : high + kOvershoot;
            eng::FiniteTimeAction* first =
                limitScroll
                    ? static_cast<eng::FiniteTimeAction*>(eng::DelayTime::create(0))
                    : eased(eng::MoveTo::create(kOvershootDuration, pointAt(beyond)), kSineIn);
            runScrollAction(eng::Sequence::createWithTwoActions(
                first, eased(eng::MoveTo::create(kFlingDuration, pointAt(final)), kSineOut)));
        }
    } else {
        final = std::clamp(position, low, high);
        if (lazyLoadEnabled) {
            lazyLoadPage(getPageFromPosition(final), true);
        }
        if (final != position) {
            moveTo(final, kSettleDuration, kSineOut);
        } else {
            stopActionByTag(kScrollActionTag);
            // Already in range, so no action will run and the stop must be reported here.
            doEventScrollStoped();
        }
    }
    // Uses the final position, because the layer itself has not arrived yet.
    scrollButtonVisible(final);
}

// All page changes go through here. It fixes the page number, loads its cells, moves or jumps, and
// then reports the change. The trackbar and page-change handler are skipped when the page stays
// the same.
void TZScrollLayer::showPage(float page, bool async, bool animate) {
    const bool clampMode = isPageScrollAni && !pageWrap;
    if (pageCount <= 0) {
        // Nothing to page through: the start of the view.
        currentPage = 0;
        previousPage = 0;
        stopActionByTag(kScrollActionTag);
        setScrollPosition(axisOffset());
        doEventScrollStoped();
        if (isVisible()) {
            scrollButtonVisible(axisOffset());
        }
        firstPageLoaded = true;
        return;
    }
    if (page < 0) {
        // With three pages, page 3 becomes 2 when clamped and 0 when wrapping, and page -1 becomes
        // 0 or 2. This lets the next and previous calls step past the ends freely.
        page = clampMode ? 0 : pageCount - 1;
    } else if (page >= pageCount) {
        page = clampMode ? pageCount - 1 : 0;
    }
    currentPage = page;
    int first = -1;
    int last = -1;
    float offset = 0;
    getPageItems(page, first, last, offset);
    if (lazyLoadEnabled) {
        lazyLoadPage(page, async);
    }
    const float target = pagePosition(offset);
    if (animate && isPageScrollAni) {
        moveTo(target, kPageDuration, kLinear);
    } else {
        stopActionByTag(kScrollActionTag);
        setScrollPosition(target);
        // On a jump the stop event comes before the page-change event. An animated move reports
        // its stop later, when the action ends.
        doEventScrollStoped();
    }
    if (isVisible()) {
        scrollButtonVisible(target);
    }
    // previousPage is updated only after the handler returns, so the handler receives both the old
    // and the new page.
    if (currentPage != previousPage) {
        if (pageChangedTrackbar) {
            pageChangedTrackbar->setSelectIndex(static_cast<int>(currentPage));
        }
        if (m_onPageChange) {
            m_onPageChange(this, static_cast<int>(currentPage), static_cast<int>(previousPage));
        } else if (callbackTarget && onPageChangeSelector) {
            (callbackTarget->*onPageChangeSelector)(this, static_cast<int>(currentPage),
                                                    static_cast<int>(previousPage));
        }
    }
    firstPageLoaded = true;
    previousPage = currentPage;
}

void TZScrollLayer::showCurrPage(bool animate) {
    showPage(currentPage, true, animate);
}

void TZScrollLayer::showNextPage() {
    showPage(currentPage + 1, true, true);
}

void TZScrollLayer::showPrevPage() {
    showPage(currentPage - 1, true, true);
}

void TZScrollLayer::showLast(bool async, bool animate) {
    if (pageMode) {
        showPage(pageCount - 1, async, animate);
        return;
    }
    // Outside page mode the list jumps to its far end. The settle step that follows handles lazy
    // loading, the stop event and the buttons.
    setScrollPosition(isHScrollbox() ? getMinPosition() : getMaxPosition());
    updateScrollPosition(0, 0);
}

void TZScrollLayer::showPageAndHideOther(float page) {
    showPage(page, lazyLoadEnabled, false);
    int first = -1;
    int last = -1;
    float offset = 0;
    // Uses currentPage, not the argument, because showPage may have clamped or wrapped it. Cells
    // outside the page are hidden, but none are made visible here.
    getPageItems(currentPage, first, last, offset);
    for (int i = 0; i < getItemCount(); ++i) {
        if (i < first || i > last) {
            getItem(i)->getContentNode()->setVisible(false);
        }
    }
}

void TZScrollLayer::loadFirstPageOnce(bool async, bool animate) {
    if (!firstPageLoaded) {
        showPage(currentPage, async, animate);
    }
}

// Recomputes the content length from the cell sizes and then settles the list. The nodes are not
// moved. With visibleOnly, hidden items count for neither their length nor a gap, and lazyLoadPage
// also hides items.
void TZScrollLayer::refreshAllScrollItemsSize(bool visibleOnly) {
    float length = 0;
    int counted = 0;
    for (int i = 0; i < getItemCount(); ++i) {
        TZScrollItem* item = getItem(i);
        if (visibleOnly && !item->getContentNode()->isVisible()) {
            continue;
        }
        length += cellLength(item);
        ++counted;
    }
    if (counted > 1) {
        length += static_cast<float>(counted - 1) * itemGap;
    }
    (isHScrollbox() ? contentWidth : contentHeight) = length;
    computePageCount();
    updateScrollPosition(0, 0);
}

void TZScrollLayer::pauseScroll() {
    // A resume still waiting on its timer would otherwise undo this pause.
    unschedule(schedule_selector(TZScrollLayer::onResumeScrollTimer));
    moveAbleX = false;
    moveAbleY = false;
    scrollPaused = true;
}

void TZScrollLayer::resumeScroll() {
    // Dragging returns only after a short delay, and a pauseScroll within that time cancels it.
    scheduleOnce(schedule_selector(TZScrollLayer::onResumeScrollTimer), kResumeDelay);
}

void TZScrollLayer::onResumeScrollTimer(float /*dt*/) {
    scrollPaused = false;
    restoreAxisFlags();
}
