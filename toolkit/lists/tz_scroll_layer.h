#pragma once
// TZScrollLayer: a strip of cells (TZScrollItem) laid end to end inside a view rectangle and
// dragged along one axis; TZHScrollLayer and TZVScrollLayer are its two axes.
//
// Spaces: the scroll and touch rectangles are in the parent's space; the items are laid out in
// the list's own space with the same coordinates, so the list's position along its axis is
// the scroll position and the list sits at scrollOffset when its first cell starts the view.
// The content length L is the cells' sum plus the gaps between them; V is the view's length.
//
// Release: page mode (the default) turns a page for a swipe of more than 100 points; free
// mode flings (1..299 ms and more than 30 points, multiplier 200 / t in integers), overshoots
// an end by 50 points and settles with sine easings. Every scroll animation runs as the one
// action tagged kScrollActionTag, and each move ends with the scroll-stopped event.
//
// Lazy loading: only the items of the page under the view and the pages beside it are loaded
// and shown; the others are hidden and keep whatever texture they have.
//
// Extras: previous and next buttons (tags -10001 / -10002) beside the view, a background node,
// a gradient colour reaching a window length past each end, hard drag limits, items dragged
// out of the list after a 0.3 s hold, and lists built from the layer's own children.
//
// Handlers come as function objects or as member functions of the one shared target
// (callbackTarget; a setter given a non-null target replaces it); the function object wins.

#include "toolkit/nodes/tz_layer.h"

#include "engine/core/color.h"
#include "engine/core/geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace eng {
class Array;
class LayerGradient;
class SpriteBatchNode;
} // namespace eng

class TZScrollItem;
class TZScrollLayer;
class TZSprite;
class TZTrackBar;

using TZScrollStopedHandler = std::function<void(TZScrollLayer*)>;
// (list, new page, old page)
using TZPageChangeHandler = std::function<void(TZScrollLayer*, int, int)>;
using SEL_TZScrollStoped = void (eng::Object::*)(TZScrollLayer*);
using SEL_TZPageChange = void (eng::Object::*)(TZScrollLayer*, int, int);

#define tzscrollstoped_selector(SELECTOR) static_cast<::SEL_TZScrollStoped>(&SELECTOR)
#define tzpagechange_selector(SELECTOR) static_cast<::SEL_TZPageChange>(&SELECTOR)

class TZScrollLayer : public TZLayer {
public:
    static constexpr int kScrollActionTag = 3101;
    static constexpr int kItemWaitDragActionTag = 19123;
    static constexpr int kScrollButtonLeftTag = -10001;
    static constexpr int kScrollButtonRightTag = -10002;
    static constexpr int kScrollButtonZOrder = 9999;
    static constexpr int kBackgroundZOrder = -1000;
    static constexpr int kBackgroundColorZOrder = -999999;
    static constexpr unsigned kBatchCapacity = 29;

    ~TZScrollLayer() override;

    // Engine-node overrides: visibility also shows or hides the scroll buttons; entry shows
    // the current page (loading asynchronously, without animation) unless already shown.
    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;

    // The mixin's hooks: a touch stops the running scroll; a drag past an end meets the rubber
    // band; the release scrolls.
    void doEventTouchAble(eng::Node* node, eng::Touch* touch) override;
    bool doEventBeforeMoving(eng::Node* node, eng::Touch* touch) override;
    void doEventMoving(eng::Node* node, TZMoveEvent* event) override;
    bool doEventWillMoveTo(eng::Node* node, TZMoveEvent* event) override;
    void doEventMoveEnded(eng::Node* node, TZMoveEvent* event) override;

    virtual bool isHScrollbox() const = 0;
    // The items under page `page` (fractional in free mode) and the content offset of the
    // first one's start; first = last = -1 without items.
    virtual void getPageItems(float page, int& first, int& last, float& pageOffset);
    // Calls the scroll-stopped handler with the list.
    virtual void doEventScrollStoped();
    // The list position that puts item `index` at the start of the view, kept in range.
    virtual float getItemScrollPosition(int index) = 0;
    // The same, not kept in range; zero for index 0 or less.
    virtual float getItemScrollPosition2(int index) = 0;
    // The toolkit layer's fades, and the scroll buttons' with them.
    void runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                         bool stopFirst) override;
    void runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                          bool stopFirst) override;
    // A custom rectangle in node space is tested in the parent's space, as the touch rectangle
    // is given there while the list's own space moves.
    bool containsTouchLocation(eng::Touch* touch) override;

    // Lays out `items` (null: the list is emptied). touchRect null: the scroll rectangle.
    // Pressed opacity 255 with pressed colour white means no pressed look. Click-able items
    // (itemsClickAble or selectOnClick) take touches at the list's priority - 1 without
    // swallowing. cellTouchRects gives layer items a touch rectangle over their whole cell. A
    // negative gap counts as 0. batchImage (or null) puts the items into a sprite batch node.
    void initWithItems(eng::Array* items, const eng::Rect& scrollRect, const eng::Rect* touchRect,
                       bool lazyLoad, eng::Object* clickTarget, SEL_TZHandler clickSelector,
                       uint8_t pressedOpacity, const eng::Color3B& pressedColor,
                       bool itemsClickAble, bool cellTouchRects, bool clip, float gap,
                       bool itemsWaitDrag, const char* batchImage);
    // The items are the list's toolkit children, ordered along the axis, each cell reaching to
    // the middle of the gaps beside it; the view is the list's bounding box.
    void initWithSubNodes(bool clip);

    // Clamps (or wraps, with pageWrap or without page animation) the page, lazy-loads around
    // it, moves there (0.3 s linear when animated) and reports a page change.
    void showPage(float page, bool async, bool animate);
    void showCurrPage(bool animate);
    void showNextPage();
    void showPrevPage();
    void showLast(bool async, bool animate);
    void showPageAndHideOther(float page);
    void loadFirstPageOnce(bool async, bool animate);
    // The release step: distance along the axis and the touch's duration; (0, 0) settles the
    // list into its range.
    void updateScrollPosition(float distance, int64_t milliseconds);
    // The content length and page count from the cells (only visible nodes' cells when
    // visibleOnly), then settles; items are not moved.
    void refreshAllScrollItemsSize(bool visibleOnly);
    void refreshLazyLoadPage(float position);

    float getCurrentPage();
    float getPageCount() const { return pageCount; }
    eng::Array* getItems() const { return items; }
    TZScrollItem* getItem(int index) const;
    int getItemCount() const;
    int getSelectedItem() const { return selectedItem; }
    int getPreSelectedItem() const { return preSelectedItem; }
    const eng::Rect& getScrollRect() const { return scrollRect; }
    const eng::Rect& getTouchRect() const { return touchRect; }
    eng::Point& getScrollOffset() { return scrollOffset; }
    TZTrackBar* getPageChangedTrackbar() const { return pageChangedTrackbar; }
    bool getIsPageScrollAni() const { return isPageScrollAni; }
    bool isScrollPaused() const { return scrollPaused; }
    bool isItemDragging() const { return itemDragging; }
    float getContentLength() const;
    void getCurrentPageItemsIndex(int& first, int& last);
    TZScrollItem* getCurrentPageFirstItem();
    float getMinPosition() const;
    float getMaxPosition() const;
    float getPageFromPosition(float position) const;
    // The list's position along its axis.
    float getScrollPosition() const;

    void setSelectedItem(int index);
    void setScrollRect(const eng::Rect& rect);
    // World space.
    void setTouchRect(const eng::Rect& rect);
    void setIsPageScrollAni(bool animated);
    void setFirstPageLoaded(bool loaded) { firstPageLoaded = loaded; }
    // Copies, given to the items of the next initWithItems; null suffix: none.
    void setSpriteItemSelectedSuffix(const char* suffix, const char* file);
    void pauseScroll();
    // 0.1 s later, unless paused again meanwhile: the list's axis can be dragged again.
    void resumeScroll();

    // Item clicks; the list's own click does not exist.
    void setOnClick(const TZTouchHandler& handler) override;
    void setOnClick(eng::Object* target, SEL_TZHandler selector);
    void setOnPageChange(const TZPageChangeHandler& handler);
    void setOnPageChange(eng::Object* target, SEL_TZPageChange selector);
    void setOnScrollStoped(const TZScrollStopedHandler& handler);
    void setOnScrollStoped(eng::Object* target, SEL_TZScrollStoped selector);
    // Retained; count and selection follow the list, shown only with more than one page.
    void setPageChangedTrackbar(TZTrackBar* trackbar);

    void onItemClick(eng::Node* node, void* touch);
    void onScrollActionEndCallback();
    void onResumeScrollTimer(float dt);

    // Scroll buttons. A button given at (0, 0) is placed at the view's end from its size.
    // parent null: the list's parent.
    void showScrollButton(const char* previousImage, const char* nextImage, float scale,
                          const char* sound, eng::Node* parent, float previousX, float previousY,
                          float nextX, float nextY, eng::Object* target, SEL_TZHandler selector);
    void setOnScrollButtonClick(const TZTouchHandler& handler);
    TZSprite* createScrollButton(const char* image, eng::Node* parent, float x, float y,
                                 float scale);
    void removeScrollButton();
    void setScrollButtonVisible(bool visible);
    void scrollButtonVisible(float position);
    TZSprite* getScrollButtonLeft() const { return scrollButtonLeft; }
    TZSprite* getScrollButtonRight() const { return scrollButtonRight; }
    void onScrollButtonClick(eng::Node* node, void* touch);

    // Backgrounds.
    void setBackground(eng::Node* node, float x, float y);
    eng::Node* getBackground() const { return background; }
    void createBGLayerColor(const eng::Color4B& start, const eng::Color4B& end,
                            const eng::Point& vector);
    void setBackgroundGradientColor(const eng::Color4B& start, const eng::Color4B& end,
                                    const eng::Point& vector);
    void setBackgroundColor(const eng::Color4B& color);
    eng::LayerGradient* getBackgroundColorLayer() const { return backgroundColorLayer; }

    // Hard limits instead of the rubber band and the overshoot: the range plus the allowances.
    void setLimitScroll(bool on, float beyondMax, float beyondMin);
    bool isLimitScroll() const { return limitScroll; }

    // Dragging items out: owners register the three item handlers on the item nodes.
    void setOnDragBegan(const TZTouchVetoHandler& handler);
    void setOnDragBegan(eng::Object* target, SEL_TZVetoHandler selector);
    void setOnDragMoving(const TZMoveHandler& handler);
    void setOnDragMoving(eng::Object* target, SEL_TZHandler selector);
    void setOnDragEnded(const TZMoveHandler& handler);
    void setOnDragEnded(eng::Object* target, SEL_TZHandler selector);
    void onItemTouchAble(eng::Node* node, void* touch);
    void onItemMoving(eng::Node* node, void* event);
    void onItemTouchEnded(eng::Node* node, void* event);
    void onItemWaitingDragEnded(eng::Node* node);
    void doItemDragBegan(eng::Node* node, eng::Touch* touch);
    void doItemDragEnd(eng::Node* node, TZMoveEvent* event);

    static bool compareNodeByPositionX(eng::Node* a, eng::Node* b);
    static bool compareNodeByPositionY(eng::Node* a, eng::Node* b);

    // Owner settings.
    bool pageMode = true;
    bool pageWrap = false;
    bool selectOnClick = false;

protected:
    TZScrollLayer();

    // Along the list's axis.
    float viewLength() const;
    float cellLength(const TZScrollItem* item) const;
    float axisOffset() const;
    void setScrollPosition(float position);
    eng::Point pointAt(float position) const;
    // The axis flags of an idle list.
    void restoreAxisFlags();
    void computePageCount();
    void lazyLoadPage(float page, bool async);
    // The position of page `page`, from the content offset of its first cell.
    float pagePosition(float pageOffset) const;
    void runScrollAction(eng::FiniteTimeAction* move);
    void moveTo(float position, float duration, int ease);
    void updateTrackbar();

    bool lazyLoadEnabled = false;
    eng::Array* items = nullptr;
    float contentWidth = 0;
    float contentHeight = 0;
    float pageCount = 0;
    float currentPage = 0;
    float previousPage = 0;
    eng::Rect scrollRect;
    eng::Rect touchRect;
    int selectedItem = -1;
    int preSelectedItem = -2;
    float itemGap = 0;
    eng::Point lastTouchPoint;
    TZSprite* scrollButtonLeft = nullptr;
    TZSprite* scrollButtonRight = nullptr;
    std::string scrollButtonSound;
    TZTrackBar* pageChangedTrackbar = nullptr;
    eng::Node* background = nullptr;
    eng::Object* callbackTarget = nullptr;
    SEL_TZHandler onClickSelector = nullptr;
    SEL_TZHandler onScrollButtonClickSelector = nullptr;
    SEL_TZPageChange onPageChangeSelector = nullptr;
    SEL_TZVetoHandler onDragBeganSelector = nullptr;
    SEL_TZHandler onDragMovingSelector = nullptr;
    SEL_TZHandler onDragEndedSelector = nullptr;
    SEL_TZScrollStoped onScrollStopedSelector = nullptr;
    bool isPageScrollAni = true;
    eng::LayerGradient* backgroundColorLayer = nullptr;
    bool firstPageLoaded = false;
    bool itemDragging = false;
    bool itemWaitDrag = false;
    std::optional<std::string> itemSelectedSuffix;
    std::optional<std::string> itemSelectedFile;
    bool scrollPaused = false;
    bool limitScroll = false;
    eng::Point scrollOffset;

private:
    void releaseExtras();

    TZTouchHandler m_onClick;
    TZTouchHandler m_onScrollButtonClick;
    TZPageChangeHandler m_onPageChange;
    TZTouchVetoHandler m_onDragBegan;
    TZMoveHandler m_onDragMoving;
    TZMoveHandler m_onDragEnded;
    TZScrollStopedHandler m_onScrollStoped;
    // The touch an item waits with for its drag to begin; valid while that touch lasts.
    eng::Touch* m_itemWaitTouch = nullptr;
};
