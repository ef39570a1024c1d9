// The scrolling lists without GL: layout, paging, the release step, the rubber band, item
// clicks and drags, pausing, limits and lists built from children. Items are toolkit layers
// whose box is their cell.
#include "tests/scene_harness/scene_harness.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/widgets/tz_track_bar.h"

#include "engine/core/array.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const eng::Color3B kWhite{255, 255, 255};

// Each helper builds a list over a fixed 400-point view, hooks up the event counters and puts the
// list in the scene. A test then moves it with touches, the fake clock and stepped frames. The
// counters belong to the fixture rather than to a list, so a test that builds several lists or
// sets a start position clears them before the part it measures.
class ScrollListTest : public hltest::SceneTest {
protected:
    // A toolkit layer whose box is (0, 0, width, height) from its position.
    static TZLayer* cell(float width, float height) {
        TZLayer* layer = TZLayer::create();
        layer->setAnchorPoint(eng::Point(0, 0));
        layer->setContentSize(eng::Size(width, height));
        return layer;
    }

    // Each length becomes one cell along the scroll axis, with 100 points across it. The item is
    // given the same width and height as its layer, so cells lie edge to edge unless the list adds
    // a gap.
    static eng::Array* cells(const std::vector<float>& lengths, bool horizontal) {
        eng::Array* items = eng::Array::create();
        for (float length : lengths) {
            const float w = horizontal ? length : 100;
            const float h = horizontal ? 100 : length;
            TZLayer* layer = cell(w, h);
            // Across the axis the cells fill the view.
            layer->setPosition(horizontal ? 0 : 100, horizontal ? 100 : 0);
            items->addObject(TZScrollItem::create(layer, w, h));
        }
        return items;
    }

    // A horizontal list over the view (0, 100, 400, 100) of the scene, in the scene.
    TZHScrollLayer* hList(const std::vector<float>& lengths, bool pageMode, float gap = 0,
                          bool clickable = false) {
        TZHScrollLayer* list = TZHScrollLayer::create();
        // Set before the init call, so that the layout is already done in the wanted mode.
        list->pageMode = pageMode;
        list->initWithItems(cells(lengths, true), eng::Rect(0, 100, 400, 100), nullptr, false,
                            nullptr, nullptr, 255, kWhite, clickable, false, false, gap, false,
                            nullptr);
        // Hooked up after the init call, so events raised during the first layout are not counted.
        // Events raised from addChild onwards are.
        watch(list);
        scene()->addChild(list);
        return list;
    }

    // A vertical list over the view (100, 0, 100, 400).
    TZVScrollLayer* vList(const std::vector<float>& lengths, bool pageMode) {
        TZVScrollLayer* list = TZVScrollLayer::create();
        list->pageMode = pageMode;
        list->initWithItems(cells(lengths, false), eng::Rect(100, 0, 100, 400), nullptr, false,
                            nullptr, nullptr, 255, kWhite, false, false, false, 0, false, nullptr);
        watch(list);
        scene()->addChild(list);
        return list;
    }

    // The callbacks capture the fixture, which therefore has to outlive every event of the list.
    // Page changes are kept as (now, before) pairs in the order they arrive.
    void watch(TZScrollLayer* list) {
        list->setOnScrollStoped([this](TZScrollLayer*) { ++m_stops; });
        list->setOnPageChange([this](TZScrollLayer*, int now, int before) {
            m_pageChanges.push_back({now, before});
        });
    }

    // Touch at `from`, `ms` later one move by `by`, released there.
    void drag(eng::Point from, eng::Point by, int64_t ms) {
        touchBegin(0, from.x, from.y);
        // All the time passes before the single move, and the release follows at the same instant,
        // so `ms` is the length of the whole touch. No frame is stepped here, so a scroll started
        // by the release has not advanced when drag returns.
        m_clock.advanceMs(ms);
        touchMove(0, from.x + by.x, from.y + by.y);
        touchEnd(0, from.x + by.x, from.y + by.y);
    }

    // The parentheses pick the count-and-value constructor; braces would be read as a list of two
    // elements.
    static std::vector<float> repeat(int count, float length) {
        return std::vector<float>(static_cast<size_t>(count), length);
    }

    int m_stops = 0;
    std::vector<std::pair<int, int>> m_pageChanges;
};

// One release from position -800 in free mode, far from both ends of a list that runs from 0 to
// -1600, so that neither end affects the result.
struct ReleaseCase {
    float drag;
    int64_t milliseconds;
    // Position after everything has settled. It equals -800 + drag when the release adds nothing:
    // 40 points in 150 ms go on from -760 to -720, while 40 in 300 ms stay at -760.
    float restsAt;
    // Seconds until the scroll-stopped event; 0: at the release.
    float stopsAfter;
};

class ReleaseTableTest : public ScrollListTest,
                         public ::testing::WithParamInterface<ReleaseCase> {};

// Checks the position twice: right after the release, where it must be exactly the finger's
// distance, and after the scroll has ended.
TEST_P(ReleaseTableTest, FlingsAndSettlesInFreeMode) {
    const ReleaseCase& c = GetParam();
    TZHScrollLayer* list = hList(repeat(10, 200), false);
    list->setPositionX(-800);
    // The count starts here, so whatever building and placing the list raised does not matter.
    m_stops = 0;
    drag({200, 150}, {c.drag, 0}, c.milliseconds);
    EXPECT_FLOAT_EQ(list->getPositionX(), -800 + c.drag);
    // Without a fling the stop event comes within the release itself, and no scroll action may be
    // left behind.
    if (c.stopsAfter == 0) {
        EXPECT_EQ(m_stops, 1);
        EXPECT_EQ(list->getActionByTag(TZScrollLayer::kScrollActionTag), nullptr);
    } else {
        EXPECT_EQ(m_stops, 0);
        // Brackets the event: still none two frames before the expected time, exactly one by a
        // frame after it.
        stepSeconds(c.stopsAfter - 2 * kFrame);
        EXPECT_EQ(m_stops, 0);
        stepFrames(3);
        EXPECT_EQ(m_stops, 1);
    }
    EXPECT_NEAR(list->getPositionX(), c.restsAt, 0.01);
}

// The rows sit around the conditions for a fling. 30 points are too few even in 100 ms, 300 ms is
// too slow for 40 points, and a touch of zero duration gives no fling either. The 250 ms row does
// start a scroll and stops 0.3 s later, but it rests where the finger left it.
INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTableTest,
                         ::testing::Values(ReleaseCase{40, 150, -720, 0.3f},
                                           ReleaseCase{40, 250, -760, 0.3f},
                                           ReleaseCase{30, 100, -770, 0},
                                           ReleaseCase{40, 300, -760, 0},
                                           ReleaseCase{40, 0, -760, 0}));

// 40 points in 2 ms aim far past the list's start at 0. The scroll has to peak near 50, around the
// sixth frame, then come back to 0. The overshoot and the way back count as one scroll, with a
// single stop event at the end.
TEST_F(ScrollListTest, AFlingBeyondTheEndOvershootsByFiftyThenSettles) {
    TZHScrollLayer* list = hList(repeat(10, 200), false);
    list->setPositionX(-800);
    m_stops = 0;
    drag({200, 150}, {40, 0}, 2);
    // Lower than any position the list can take, so the first frame always sets the peak.
    float peak = -1e9f;
    int peakFrame = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        stepFrame();
        if (list->getPositionX() > peak) {
            peak = list->getPositionX();
            peakFrame = frame;
        }
        // Up to here the list is still flying or coming back; a stop event now would mean the
        // overshoot was reported as an end of its own.
        if (frame < 24) {
            EXPECT_EQ(m_stops, 0) << frame;
        }
    }
    EXPECT_NEAR(peak, 50, 0.5);
    EXPECT_NEAR(peakFrame, 6, 1);
    EXPECT_FLOAT_EQ(list->getPositionX(), 0);
    EXPECT_EQ(m_stops, 1);
}

// The fling runs as one tagged action. A new touch has to remove it at touch begin, before any
// move, and the list then holds its position under the resting finger.
TEST_F(ScrollListTest, ANewTouchStopsTheRunningFling) {
    TZHScrollLayer* list = hList(repeat(10, 200), false);
    list->setPositionX(-800);
    drag({200, 150}, {-60, 0}, 100);
    stepFrame();
    EXPECT_NE(list->getActionByTag(TZScrollLayer::kScrollActionTag), nullptr);
    EXPECT_EQ(list->getNumberOfRunningActions(), 1u);
    const float stoppedAt = list->getPositionX();
    touchBegin(1, 200, 150);
    EXPECT_EQ(list->getActionByTag(TZScrollLayer::kScrollActionTag), nullptr);
    stepFrames(10);
    EXPECT_FLOAT_EQ(list->getPositionX(), stoppedAt);
    touchEnd(1, 200, 150);
}

// Ten cells of 200 make 2000 points, or five pages of 400. Starting from page 1, a swipe of
// exactly 100 falls back and 101 turns the page, in both directions and on both axes.
TEST_F(ScrollListTest, PageModeTurnsOnMoreThanAHundredPoints) {
    struct Case {
        bool horizontal;
        float swipe;
        float page;
    };
    // A horizontal list turns forward to the left, a vertical one upwards.
    for (const Case& c : {Case{true, -100, 1}, Case{true, -101, 2}, Case{true, 101, 0},
                          Case{false, 100, 1}, Case{false, 101, 2}, Case{false, -101, 0}}) {
        // The cast gives both branches a common type; pointers to the two sibling classes do not
        // convert to each other.
        TZScrollLayer* list = c.horizontal
                                  ? static_cast<TZScrollLayer*>(hList(repeat(10, 200), true))
                                  : vList(repeat(10, 200), true);
        list->showPage(1, false, false);
        const eng::Point start = c.horizontal ? eng::Point(200, 150) : eng::Point(150, 200);
        drag(start, c.horizontal ? eng::Point(c.swipe, 0) : eng::Point(0, c.swipe), 500);
        stepSeconds(0.35);
        EXPECT_FLOAT_EQ(list->getCurrentPage(), c.page) << c.horizontal << " " << c.swipe;
        // The axes have opposite signs: page 2 is at -800 in a horizontal list and at +800 in a
        // vertical one.
        const float expected = (c.horizontal ? -1 : 1) * 400 * c.page;
        EXPECT_FLOAT_EQ(list->getScrollPosition(), expected) << c.horizontal << " " << c.swipe;
        // The next case lays its list over the same area, so this one must be gone before the next
        // touch.
        list->removeFromParent();
    }
}

// A single cell sets the content length in views of 400 points. 3.04 views leave 16 points, 4% of
// a page, which are dropped; 3.06 leave 24 points, 6%, which get a fourth page. Half a view is
// still one page, and zero length has none.
TEST_F(ScrollListTest, PageCountSkipsALastPageOfFivePercentOrLess) {
    struct Case {
        float views;
        float pages;
    };
    for (const Case& c : {Case{3.04f, 3}, Case{3.06f, 4}, Case{3, 3}, Case{0.5f, 1}, Case{0, 0}}) {
        TZHScrollLayer* list = hList({c.views * 400}, true);
        EXPECT_FLOAT_EQ(list->getPageCount(), c.pages) << c.views;
    }
}

// Two cells of 150 fill 300 of the 400 points, so there is nothing to scroll and both limits
// collapse onto the offset. Swipes in both directions, fast and slow, have to come back to it in
// both modes.
TEST_F(ScrollListTest, ContentShorterThanTheViewAlwaysSettlesAtTheOffset) {
    for (bool pageMode : {true, false}) {
        TZHScrollLayer* list = hList({150, 150}, pageMode);
        // The getter returns a reference, and the offset is changed through it. The limits read
        // afterwards have to follow without a new init.
        list->getScrollOffset() = eng::Point(10, 0);
        EXPECT_FLOAT_EQ(list->getMinPosition(), 10);
        EXPECT_FLOAT_EQ(list->getMaxPosition(), 10);
        for (float swipe : {-150.f, 60.f}) {
            for (int64_t ms : {20, 500}) {
                drag({100, 150}, {swipe, 0}, ms);
                stepSeconds(0.5);
                EXPECT_FLOAT_EQ(list->getPositionX(), 10) << pageMode << swipe << ms;
            }
        }
        list->removeFromParent();
    }
}

// Up to 50 points past the end the list follows the finger fully; from there a move counts half.
// The first move reaches 50, and the next 10 points add 5, giving 55.
TEST_F(ScrollListTest, TheRubberBandHalvesAMoveFiftyPointsPastTheEnd) {
    TZHScrollLayer* list = hList(repeat(10, 200), false);
    touchBegin(0, 100, 150);
    touchMove(0, 150, 150);
    EXPECT_FLOAT_EQ(list->getPositionX(), 50);
    touchMove(0, 160, 150);
    EXPECT_FLOAT_EQ(list->getPositionX(), 55);
    touchEnd(0, 160, 150);

    // The vertical list runs from 0 upwards, so pulling down at its first cell goes past the end
    // and the same numbers appear with a minus sign. Its touch starts at y 300, above the
    // horizontal list, which is still in the scene and covers y 100 to 200.
    TZVScrollLayer* vertical = vList(repeat(10, 200), false);
    touchBegin(1, 150, 300);
    touchMove(1, 150, 250);
    touchMove(1, 150, 240);
    EXPECT_FLOAT_EQ(vertical->getPositionY(), -55);
    touchEnd(1, 150, 240);
}

// Five pages, numbered 0 to 4. Without wrapping, -1 becomes 0 and 5 becomes 4; with it, -1 becomes
// 4 and 5 becomes 0.
TEST_F(ScrollListTest, ShowPageClampsOrWraps) {
    struct Case {
        bool wrap;
        float asked;
        float shown;
    };
    for (const Case& c : {Case{false, -1, 0}, Case{false, 5, 4}, Case{true, -1, 4},
                          Case{true, 5, 0}, Case{false, 2, 2}}) {
        TZHScrollLayer* list = hList(repeat(10, 200), true);
        list->pageWrap = c.wrap;
        list->showPage(2, false, false);
        // Drops any change reported on the way to page 2, so that what follows comes from the
        // tested call alone.
        m_pageChanges.clear();
        list->showPage(c.asked, false, false);
        EXPECT_FLOAT_EQ(list->getCurrentPage(), c.shown) << c.wrap << c.asked;
        EXPECT_FLOAT_EQ(list->getPositionX(), -400 * c.shown);
        // Showing the page that is already current must not report a change.
        if (c.shown == 2) {
            EXPECT_TRUE(m_pageChanges.empty());
        } else {
            ASSERT_EQ(m_pageChanges.size(), 1u);
            EXPECT_EQ(m_pageChanges[0], std::make_pair(static_cast<int>(c.shown), 2));
        }
        list->removeFromParent();
    }
}

// An empty list has no page to clamp to, so any request ends on page 0 at the offset. The stop
// event still has to come once, while no page change is reported although page 3 was asked for.
TEST_F(ScrollListTest, ShowPageWithoutPagesRestsAtTheOffset) {
    TZHScrollLayer* list = hList({}, true);
    list->getScrollOffset() = eng::Point(-5, 0);
    m_stops = 0;
    m_pageChanges.clear();
    list->showPage(3, false, true);
    EXPECT_FLOAT_EQ(list->getCurrentPage(), 0);
    EXPECT_FLOAT_EQ(list->getPositionX(), -5);
    EXPECT_EQ(m_stops, 1);
    EXPECT_TRUE(m_pageChanges.empty());
}

// Six cells of 150 do not divide evenly into views of 400. Page 1 would span 400 to 800. Cell 2,
// from 300 to 450, covers its start and cell 5, from 750 to 900, its end. The page therefore
// begins at 300, and showing it moves the list to -300 rather than -400, so that no cell is cut at
// the leading edge.
TEST_F(ScrollListTest, PagesSnapToTheirFirstCell) {
    TZHScrollLayer* list = hList({150, 150, 150, 150, 150, 150}, true);
    int first = -1;
    int last = -1;
    float offset = 0;
    list->getPageItems(1, first, last, offset);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    EXPECT_FLOAT_EQ(offset, 300);
    list->showPage(1, false, false);
    EXPECT_FLOAT_EQ(list->getPositionX(), -300);
}

// The list hangs below a rotated parent, so the release has to take the parent's rotation into
// account. 90 and -270 degrees are the same direction and must both turn the page; 89 must not,
// although the finger moves almost along the list.
TEST_F(ScrollListTest, TheReleaseDistanceFollowsTheAccumulatedRotation) {
    for (float rotation : {90.f, 89.f, -270.f}) {
        eng::Node* holder = eng::Node::create();
        holder->setPosition(384, 512);
        holder->setRotation(rotation);
        scene()->addChild(holder);
        TZHScrollLayer* list = TZHScrollLayer::create();
        // The view is centred on the holder's origin, so a touch at the holder's position hits its
        // middle whatever the rotation.
        list->initWithItems(cells(repeat(10, 200), true), eng::Rect(-200, -50, 400, 100), nullptr,
                            false, nullptr, nullptr, 255, kWhite, false, false, false, 0, false,
                            nullptr);
        holder->addChild(list);
        // Up the screen is forward along the list at exactly 90 degrees only.
        drag({384, 512}, {0, 150}, 500);
        stepSeconds(0.35);
        EXPECT_FLOAT_EQ(list->getCurrentPage(), rotation == 89 ? 0 : 1) << rotation;
        holder->removeFromParent();
    }
}

// The touch rectangle leaves out the first 100 points of the view. The tap at x 50 hits cell 0 but
// lies outside the rectangle, so it neither clicks nor selects. The tap at 250 hits cell 1, and
// the one at 150 hits the reachable part of cell 0.
TEST_F(ScrollListTest, ItemClicksOnlyInsideTheTouchRectangle) {
    TZHScrollLayer* list = TZHScrollLayer::create();
    // Set before the init call, which here passes false for the flag that hList names clickable.
    // Clicks and selection have to work all the same.
    list->selectOnClick = true;
    const eng::Rect touchRect(100, 100, 300, 100);
    list->initWithItems(cells(repeat(4, 200), true), eng::Rect(0, 100, 400, 100), &touchRect, false,
                        nullptr, nullptr, 200, eng::Color3B{100, 100, 100}, false, false, false, 0,
                        false, nullptr);
    std::vector<int> clicked;
    list->setOnClick([&](eng::Node* node, eng::Touch* touch) {
        // A failed ASSERT leaves just this lambda; the tag is then not recorded and the
        // comparisons below fail as well.
        ASSERT_NE(touch, nullptr);
        clicked.push_back(node->getTag());
    });
    scene()->addChild(list);

    tap(50, 150);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(list->getSelectedItem(), -1);
    stepSeconds(0.5);
    tap(250, 150);
    EXPECT_EQ(clicked, std::vector<int>{1});
    EXPECT_EQ(list->getSelectedItem(), 1);
    EXPECT_TRUE(list->getItem(1)->getContentTZBase()->getIsSelected());
    stepSeconds(0.5);
    tap(150, 150);
    // Selecting cell 0 has to remember cell 1 as the previous selection and take the selected
    // state off it.
    EXPECT_EQ(list->getSelectedItem(), 0);
    EXPECT_EQ(list->getPreSelectedItem(), 1);
    EXPECT_FALSE(list->getItem(1)->getContentTZBase()->getIsSelected());
}

// The touch lands on a clickable cell, yet the 60 points have to reach the list. At 500 ms the
// release adds no fling, so the list stays at exactly -60.
TEST_F(ScrollListTest, ADragThatStartsOnAnItemScrollsAndClicksNothing) {
    TZHScrollLayer* list = hList(repeat(10, 200), false, 0, true);
    int clicks = 0;
    list->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    // The item's priority value is one lower than the list's, so the two are never tied for a
    // touch.
    EXPECT_EQ(list->getItem(0)->getContentTZBase()->touchPriority, list->touchPriority - 1);
    drag({250, 150}, {-60, 0}, 500);
    EXPECT_FLOAT_EQ(list->getPositionX(), -60);
    EXPECT_EQ(clicks, 0);
}

// The list is handed nodes it already owns, so the init must take hold of the new items before it
// lets go of the old ones. The pointers collected here are not retained; they stay valid only as
// long as the list keeps the nodes alive.
TEST_F(ScrollListTest, ReinitialisingWithItsOwnNodesKeepsThem) {
    TZHScrollLayer* list = hList(repeat(6, 200), true, 0, true);
    std::vector<eng::Node*> nodes;
    for (int i = 0; i < list->getItemCount(); ++i) {
        nodes.push_back(list->getItem(i)->getContentNode());
    }
    // The same array, then new items around the same nodes in reverse.
    list->initWithItems(list->getItems(), eng::Rect(0, 100, 400, 100), nullptr, false, nullptr,
                        nullptr, 255, kWhite, true, false, false, 0, false, nullptr);
    eng::Array* reversed = eng::Array::create();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        reversed->addObject(TZScrollItem::create(TZBase::convertToTZBase(*it), 100, 100));
    }
    list->initWithItems(reversed, eng::Rect(0, 100, 400, 100), nullptr, false, nullptr, nullptr,
                        255, kWhite, true, false, false, 0, false, nullptr);
    // A frame lets the autorelease pool drain, so a node that nobody holds any more would be gone
    // before the checks.
    stepFrame();
    ASSERT_EQ(list->getItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        eng::Node* node = list->getItem(i)->getContentNode();
        // The order is reversed, so position i holds node 5 - i. Parent, tag and position have to
        // match the new order, with the new cell length of 100 instead of 200.
        EXPECT_EQ(node, nodes[static_cast<size_t>(5 - i)]);
        EXPECT_EQ(node->getParent(), list);
        EXPECT_EQ(node->getTag(), i);
        EXPECT_FLOAT_EQ(node->getPositionX(), 100.f * static_cast<float>(i));
    }
    EXPECT_FLOAT_EQ(list->getContentLength(), 600);
}

TEST_F(ScrollListTest, KeepsCopiesOfTheSelectedLookAndHoldsItsTrackbar) {
    TZHScrollLayer* list = TZHScrollLayer::create();
    {
        // Both strings are overwritten and destroyed before the init call, so a list that had kept
        // the bare pointers could not pass the right text on to its items.
        std::string suffix = "-sel";
        std::string file = "other.png";
        list->setSpriteItemSelectedSuffix(suffix.c_str(), file.c_str());
        suffix.assign("overwritten");
        file.assign("overwritten");
    }
    list->initWithItems(cells(repeat(10, 200), true), eng::Rect(0, 100, 400, 100), nullptr, false,
                        nullptr, nullptr, 255, kWhite, false, false, false, 0, false, nullptr);
    TZBase* first = list->getItem(0)->getContentTZBase();
    ASSERT_TRUE(first->selectedSuffix.has_value());
    EXPECT_EQ(*first->selectedSuffix, "-sel");
    EXPECT_EQ(first->selectedFileName, "other.png");

    // Held by the list alone once the autorelease pool has drained.
    list->setPageChangedTrackbar(TZTrackBar::create());
    scene()->addChild(list);
    stepFrame();
    // Read after a frame, when the list's own hold is what keeps the bar alive. Its count is the
    // number of pages, 2000 / 400 = 5, and its index follows the shown page.
    TZTrackBar* bar = list->getPageChangedTrackbar();
    EXPECT_EQ(bar->getCount(), 5);
    EXPECT_TRUE(bar->isVisible());
    list->showPage(3, false, false);
    EXPECT_EQ(bar->getSelectedIndex(), 3);
    // Gives up that hold, so `bar` must not be used from here on.
    list->setPageChangedTrackbar(nullptr);
    EXPECT_EQ(list->getPageChangedTrackbar(), nullptr);
}

// A resume takes effect with a delay: still paused after 0.05 s, moving again by 0.15 s. A pause
// within that window has to cancel the pending resume, or the list would come free while its owner
// believes it paused.
TEST_F(ScrollListTest, PauseInsideTheResumeWindowStaysPaused) {
    TZHScrollLayer* list = hList(repeat(10, 200), false);
    list->pauseScroll();
    list->resumeScroll();
    stepSeconds(0.05);
    list->pauseScroll();
    // Well past the delay, so a resume that was still pending would have shown by now.
    stepSeconds(0.3);
    EXPECT_TRUE(list->isScrollPaused());
    EXPECT_FALSE(list->moveAbleX);
    drag({200, 150}, {-80, 0}, 500);
    EXPECT_FLOAT_EQ(list->getPositionX(), 0);

    list->resumeScroll();
    stepSeconds(0.05);
    EXPECT_TRUE(list->isScrollPaused());
    stepSeconds(0.1);
    EXPECT_FALSE(list->isScrollPaused());
    // The resume gives back the list's own axis alone.
    EXPECT_TRUE(list->moveAbleX);
    EXPECT_FALSE(list->moveAbleY);
}

// Ten cells and nine gaps make 10 * 200 + 9 * 10 = 2090 points, so the lowest position is 400 -
// 2090 = -1690. If the gaps were left out of the length, the last cell would stay 90 points short
// of the view's right edge.
TEST_F(ScrollListTest, AGapStillScrollsTheLastCellIntoView) {
    TZHScrollLayer* list = hList(repeat(10, 200), false, 10);
    EXPECT_FLOAT_EQ(list->getContentLength(), 2090);
    EXPECT_FLOAT_EQ(list->getMinPosition(), -1690);
    list->showLast(false, false);
    stepSeconds(0.3);
    const eng::Rect last = list->getItem(9)->getContentNode()->boundingBox();
    EXPECT_FLOAT_EQ(list->getPositionX() + last.getMaxX(), 400);
    EXPECT_FLOAT_EQ(list->getItem(1)->getContentNode()->getPositionX(), 210);
}

// The content is 1000 points long and the view 400, so the list can move up by 600.
// getItemScrollPosition2 gives the plain start of a cell, 900 for cell 9, while
// getItemScrollPosition caps it at the reachable 600. An index of -1 gives 0.
TEST_F(ScrollListTest, VerticalItemScrollPositions) {
    TZVScrollLayer* list = vList(repeat(10, 100), false);
    EXPECT_FLOAT_EQ(list->getMaxPosition(), 600);
    EXPECT_FLOAT_EQ(list->getItemScrollPosition2(-1), 0);
    EXPECT_FLOAT_EQ(list->getItemScrollPosition2(0), 0);
    EXPECT_FLOAT_EQ(list->getItemScrollPosition2(3), 300);
    EXPECT_FLOAT_EQ(list->getItemScrollPosition2(9), 900);
    EXPECT_FLOAT_EQ(list->getItemScrollPosition(3), 300);
    EXPECT_FLOAT_EQ(list->getItemScrollPosition(9), 600);
    // The first cell hangs from the view's top.
    EXPECT_FLOAT_EQ(list->getItem(0)->getContentNode()->getPositionY(), 300);
}

// Sends the items' touch events to the list's own handlers, which turn a long hold into a drag.
// The tests then run the init again over the same items with its second-to-last argument true, and
// rely on these handlers surviving it.
class ItemDragTest : public ScrollListTest {
protected:
    // Runs before SetUp, so scene() must already be usable while the fixture is being constructed.
    ItemDragTest() {
        m_list = hList(repeat(10, 200), false, 0, true);
        for (int i = 0; i < m_list->getItemCount(); ++i) {
            TZBase* item = m_list->getItem(i)->getContentTZBase();
            item->setOnTouchAble(m_list, tzhandler_selector(TZScrollLayer::onItemTouchAble));
            item->setOnMoving(m_list, tzhandler_selector(TZScrollLayer::onItemMoving));
            item->setOnTouchEnded(m_list, tzhandler_selector(TZScrollLayer::onItemTouchEnded));
            // The items must not move themselves; whether the list scrolls or an item is dragged
            // is for the list to decide.
            item->moveAbleX = false;
            item->moveAbleY = false;
        }
        // The return value decides whether the drag starts. m_accept is read at the time of the
        // call, so a test can still change it after construction.
        m_list->setOnDragBegan([this](eng::Node*, eng::Touch*) {
            ++m_began;
            return m_accept;
        });
        m_list->setOnDragMoving([this](eng::Node*, TZMoveEvent*) { ++m_moving; });
        m_list->setOnDragEnded([this](eng::Node*, TZMoveEvent*) { ++m_ended; });
    }

    TZHScrollLayer* m_list = nullptr;
    bool m_accept = true;
    int m_began = 0;
    int m_moving = 0;
    int m_ended = 0;
};

TEST_F(ItemDragTest, BeginsAfterAHoldWithinTenPoints) {
    // initWithItems has not asked the items to wait: nothing happens yet.
    touchBegin(0, 250, 150);
    stepSeconds(0.4);
    touchEnd(0, 250, 150);
    EXPECT_EQ(m_began, 0);

    m_list->initWithItems(m_list->getItems(), eng::Rect(0, 100, 400, 100), nullptr, false, nullptr,
                          nullptr, 255, kWhite, true, false, false, 0, true, nullptr);
    touchBegin(0, 250, 150);
    // Eight points stay within the tolerance of ten, so the hold goes on. It has not fired after
    // 0.25 s and has after 0.35 s.
    touchMove(0, 258, 150);
    stepSeconds(0.25);
    EXPECT_EQ(m_began, 0);
    stepSeconds(0.1);
    EXPECT_EQ(m_began, 1);
    EXPECT_TRUE(m_list->isItemDragging());
    // Taken once the drag has begun. From here the finger moves the item, and the list has to keep
    // this position until the release and after it.
    const float rest = m_list->getPositionX();
    touchMove(0, 150, 250);
    EXPECT_FLOAT_EQ(m_list->getPositionX(), rest);
    EXPECT_EQ(m_moving, 1);
    touchEnd(0, 150, 250);
    EXPECT_EQ(m_ended, 1);
    // The end of the drag restores the list's scrolling, again on its own axis alone.
    EXPECT_TRUE(m_list->moveAbleX);
    EXPECT_FALSE(m_list->moveAbleY);
    stepSeconds(0.5);
    EXPECT_FLOAT_EQ(m_list->getPositionX(), rest);
}

// One point beyond the tolerance cancels the hold for good: resting for another half second starts
// no drag. The list scrolls by the whole way since the touch began, 250 to 200, with the first 11
// points included.
TEST_F(ItemDragTest, ElevenPointsAlongTheAxisScrollInstead) {
    m_list->initWithItems(m_list->getItems(), eng::Rect(0, 100, 400, 100), nullptr, false, nullptr,
                          nullptr, 255, kWhite, true, false, false, 0, true, nullptr);
    touchBegin(0, 250, 150);
    touchMove(0, 239, 150);
    stepSeconds(0.5);
    EXPECT_EQ(m_began, 0);
    touchMove(0, 200, 150);
    EXPECT_FLOAT_EQ(m_list->getPositionX(), -50);
    touchEnd(0, 200, 150);
    EXPECT_EQ(m_moving, 0);
    EXPECT_EQ(m_ended, 0);
}

// The handler is asked once, and its refusal leaves the touch to the list. The same finger can go
// on to scroll by the full 50 points, and no end of a drag is reported.
TEST_F(ItemDragTest, TheDragBeganHandlerCanRefuse) {
    m_accept = false;
    m_list->initWithItems(m_list->getItems(), eng::Rect(0, 100, 400, 100), nullptr, false, nullptr,
                          nullptr, 255, kWhite, true, false, false, 0, true, nullptr);
    touchBegin(0, 250, 150);
    stepSeconds(0.35);
    EXPECT_EQ(m_began, 1);
    EXPECT_FALSE(m_list->isItemDragging());
    touchMove(0, 200, 150);
    EXPECT_FLOAT_EQ(m_list->getPositionX(), -50);
    touchEnd(0, 200, 150);
    EXPECT_EQ(m_ended, 0);
}

// The limit replaces the rubber band: 100 points past the start stop at 20, and 200 past the end
// at -1620. Both ends then settle back to the normal range of 0 to -1600.
TEST_F(ScrollListTest, LimitScrollStopsTwentyPastEitherEndWithoutOvershoot) {
    TZHScrollLayer* list = hList(repeat(10, 200), false);
    list->setLimitScroll(true, 20, 20);
    touchBegin(0, 100, 150);
    touchMove(0, 200, 150);
    EXPECT_FLOAT_EQ(list->getPositionX(), 20);
    m_clock.advanceMs(500);
    touchEnd(0, 200, 150);
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(list->getPositionX(), 0);

    list->setPositionX(-1600);
    touchBegin(0, 300, 150);
    touchMove(0, 100, 150);
    EXPECT_FLOAT_EQ(list->getPositionX(), -1620);
    // A fast release, which would otherwise overshoot. The lowest position over the next 30 frames
    // shows that it never passes the limit.
    m_clock.advanceMs(20);
    touchEnd(0, 100, 150);
    float lowest = 0;
    for (int i = 0; i < 30; ++i) {
        stepFrame();
        lowest = std::min(lowest, list->getPositionX());
    }
    EXPECT_GE(lowest, -1620);
    EXPECT_FLOAT_EQ(list->getPositionX(), -1600);

    list->setLimitScroll(false, 0, 0);
    EXPECT_EQ(list->getCustomizeMoveAbleRect(), eng::Rect());
}

// Children of 100 points start at 0, 200 and 400, so the gaps between them have their middles at
// 150 and 350. Cells reach from one middle to the next and the outer ones end with their child,
// giving 150, 200 and 150, or 500 in all. The vertical case mirrors this from the top: 600 to 450,
// 450 to 250 and 250 to 100.
TEST_F(ScrollListTest, ListsFromChildrenCellToTheMidGaps) {
    struct Case {
        bool horizontal;
        std::vector<float> at;
    };
    for (const Case& c : {Case{true, {400, 0, 200}}, Case{false, {100, 500, 300}}}) {
        TZScrollLayer* list = c.horizontal ? static_cast<TZScrollLayer*>(TZHScrollLayer::create())
                                           : TZVScrollLayer::create();
        // Size, position and children have to be in place before initWithSubNodes, which takes the
        // view from the first two and the cells from the children.
        list->setContentSize(c.horizontal ? eng::Size(600, 100) : eng::Size(100, 600));
        list->setPosition(20, 30);
        std::vector<eng::Node*> children;
        for (float at : c.at) {
            TZLayer* child = cell(100, 100);
            child->setPosition(c.horizontal ? eng::Point(at, 0) : eng::Point(0, at));
            list->addChild(child);
            children.push_back(child);
        }
        list->initWithSubNodes(false);
        scene()->addChild(list);
        EXPECT_EQ(list->getScrollRect(),
                  c.horizontal ? eng::Rect(20, 30, 600, 100) : eng::Rect(20, 30, 100, 600));
        ASSERT_EQ(list->getItemCount(), 3);
        // Ordered along the axis, the vertical list from its top.
        const std::vector<size_t> order =
            c.horizontal ? std::vector<size_t>{1, 2, 0} : std::vector<size_t>{1, 2, 0};
        const std::vector<float> lengths{150, 200, 150};
        for (int i = 0; i < 3; ++i) {
            TZScrollItem* item = list->getItem(i);
            EXPECT_EQ(item->getContentNode(), children[order[static_cast<size_t>(i)]]);
            EXPECT_EQ(item->getContentNode()->getTag(), i);
            EXPECT_FLOAT_EQ(c.horizontal ? item->cellWidth : item->cellHeight,
                            lengths[static_cast<size_t>(i)]);
        }
        EXPECT_FLOAT_EQ(list->getContentLength(), 500);
        // The offset is the list's position along its scroll axis; the other coordinate is zero.
        EXPECT_EQ(list->getScrollOffset(),
                  eng::Point(c.horizontal ? 20 : 0, c.horizontal ? 0 : 30));
        list->removeFromParent();
    }
}

} // namespace
