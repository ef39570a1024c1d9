// TZScrollLayer: lists built from the layer's own children, the scroll buttons, the
// backgrounds and the hard drag limits.
#include "toolkit/lists/tz_scroll_layer.h"

#include "app/utils/tz_utils.h"
#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/render/layer_gradient.h"
#include "engine/scene/director.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_sprite.h"

#include <algorithm>
#include <vector>

namespace {

// The list's limits reach this far across its axis: in effect no limit there.
constexpr float kCrossLimit = 10000;

} // namespace

// The comparison is strict, as std::stable_sort requires, so nodes at the same position keep their
// child order.
bool TZScrollLayer::compareNodeByPositionX(eng::Node* a, eng::Node* b) {
    return a->getPositionX() < b->getPositionX();
}

bool TZScrollLayer::compareNodeByPositionY(eng::Node* a, eng::Node* b) {
    return a->getPositionY() < b->getPositionY();
}

// Builds the item list from children already placed in the layer. A child that convertToTZBase
// does not accept stays where it is but gets no item and no tag. The layer's own bounding box
// becomes the view, so size, scale and position must be final before the call.
void TZScrollLayer::initWithSubNodes(bool clip) {
    scrollRect = boundingBox();
    touchRect = scrollRect;
    if (clip) {
        setClipArea(scrollRect, true);
    }
    setCustomizeTouchRect(touchRect, true);
    // -1 means no selection. The previous selection starts at a different value, so the two do not
    // match before the first setSelectedItem.
    selectedItem = -1;
    preSelectedItem = -2;

    std::vector<eng::Node*> nodes;
    for (eng::Object* object : getChildren()->snapshot()) {
        auto* node = static_cast<eng::Node*>(object);
        if (TZBase::convertToTZBase(node)) {
            nodes.push_back(node);
        }
    }
    const bool horizontal = isHScrollbox();
    if (horizontal) {
        std::stable_sort(nodes.begin(), nodes.end(), compareNodeByPositionX);
    } else {
        std::stable_sort(nodes.begin(), nodes.end(), compareNodeByPositionY);
        // A vertical list reads from the top and y grows upwards, so the highest node must come
        // first. Reversing after the stable sort also reverses nodes that share a y.
        std::reverse(nodes.begin(), nodes.end());
    }

    // Child boxes are in the layer's own coordinates while scrollRect comes from its scaled
    // bounding box. Lengths are multiplied by the scale so that both can be compared.
    const float scale = horizontal ? getScaleX() : getScaleY();
    eng::Array* newItems = eng::Array::create();
    const size_t count = nodes.size();
    float farEdge = horizontal ? 0 : getContentSize().height;
    for (size_t i = 0; i < count; ++i) {
        const eng::Rect box = nodes[i]->boundingBox();
        float length = 0;
        if (horizontal) {
            // Neighbouring cells meet halfway across the space between their nodes, and the first
            // cell starts at 0. With boxes at 10 to 50 and 70 to 110 and a scale of 1, the cells
            // are 0 to 60 and 60 to 110, so the lengths 60 and 50 add up to the far edge 110.
            const float start =
                i == 0 ? 0 : (nodes[i - 1]->boundingBox().getMaxX() + box.getMinX()) / 2;
            const float end = i + 1 == count
                                  ? box.getMaxX()
                                  : (box.getMaxX() + nodes[i + 1]->boundingBox().getMinX()) / 2;
            length = (end - start) * scale;
            // Nodes are sorted by position, not by where they end, so a long earlier node can
            // reach past the last one. The maximum covers that case.
            farEdge = std::max(farEdge, box.getMaxX());
        } else {
            const float start = i == 0
                                    ? getContentSize().height
                                    : (nodes[i - 1]->boundingBox().getMinY() + box.getMaxY()) / 2;
            const float end = i + 1 == count
                                  ? box.getMinY()
                                  : (box.getMinY() + nodes[i + 1]->boundingBox().getMaxY()) / 2;
            length = (start - end) * scale;
            farEdge = std::min(farEdge, box.getMinY());
        }
        // The tag is the item's index, which is what onItemClick hands to setSelectedItem.
        nodes[i]->setTag(static_cast<int>(i));
        newItems->addObject(TZScrollItem::create(TZBase::convertToTZBase(nodes[i]),
                                                 horizontal ? length : scrollRect.size.width,
                                                 horizontal ? scrollRect.size.height : length));
    }
    eng::assignRetained(items, newItems);
    if (horizontal) {
        contentWidth = farEdge * scale;
        contentHeight = scrollRect.size.height;
        // The layer's present position becomes the start of the scroll range, which axisOffset
        // returns and the minimum and maximum positions are measured from.
        scrollOffset.x = getPositionX();
    } else {
        // The content runs from the top of the view down to the lowest box edge. With a view 400
        // high, a scale of 1 and a lowest edge at -200, the height is 400 + 200 = 600.
        contentHeight = scrollRect.size.height - farEdge * scale;
        contentWidth = scrollRect.size.width;
        scrollOffset.y = getPositionY();
    }
    // Needs both the view and the content length, so it comes after they are set.
    computePageCount();
    currentPage = 0;
    previousPage = 0;
}

// Replaces both scroll buttons. A button whose image or parent is lacking stays null, and the
// other one still works. A null target keeps the current callbackTarget, which the click, page and
// stop events share, while the selector is replaced even by null.
void TZScrollLayer::showScrollButton(const char* previousImage, const char* nextImage, float scale,
                                     const char* sound, eng::Node* parent, float previousX,
                                     float previousY, float nextX, float nextY, eng::Object* target,
                                     SEL_TZHandler selector) {
    if (target) {
        callbackTarget = target;
    }
    // Must be set before the buttons are created, because createScrollButton checks it to decide
    // whether to connect the click.
    onScrollButtonClickSelector = selector;
    scrollButtonSound = sound ? sound : "";
    // The old buttons have to leave their parent before the fields are overwritten, or they would
    // stay on screen with nothing here pointing to them.
    removeScrollButton();
    scrollButtonLeft = createScrollButton(previousImage, parent, previousX, previousY, scale);
    scrollButtonRight = createScrollButton(nextImage, parent, nextX, nextY, scale);
    if (scrollButtonLeft) {
        scrollButtonLeft->retain();
        // onScrollButtonClick tells the two buttons apart by this tag.
        scrollButtonLeft->setTag(kScrollButtonLeftTag);
    }
    if (scrollButtonRight) {
        scrollButtonRight->retain();
        scrollButtonRight->setTag(kScrollButtonRightTag);
    }
    // Placed at (0, 0): at the view's ends, from the button's size.
    const bool horizontal = isHScrollbox();
    const float midX = scrollRect.getMidX();
    const float midY = scrollRect.getMidY();
    // Exactly (0, 0) asks for automatic placement. In a horizontal view from 0 to 300 with buttons
    // 40 wide, the left one goes to x 20 and the right one to x 280. In a vertical list they go to
    // the top and the bottom.
    if (scrollButtonLeft && previousX == 0 && previousY == 0) {
        const eng::Rect box = scrollButtonLeft->boundingBox();
        scrollButtonLeft->setPosition(
            horizontal ? eng::Point(scrollRect.getMinX() + box.size.width / 2, midY)
                       : eng::Point(midX, scrollRect.getMaxY() - box.size.height / 2));
    }
    if (scrollButtonRight && nextX == 0 && nextY == 0) {
        const eng::Rect box = scrollButtonRight->boundingBox();
        scrollButtonRight->setPosition(
            horizontal ? eng::Point(scrollRect.getMaxX() - box.size.width / 2, midY)
                       : eng::Point(midX, scrollRect.getMinY() + box.size.height / 2));
    }
    // The buttons were created hidden, so this first shows the ones that apply at the current
    // position.
    scrollButtonVisible(getScrollPosition());
}

// This handler takes precedence over the selector. Outside page mode and without a selector, set
// it before showScrollButton, since the click is connected only while a button is being created.
void TZScrollLayer::setOnScrollButtonClick(const TZTouchHandler& handler) {
    m_onScrollButtonClick = handler;
}

TZSprite* TZScrollLayer::createScrollButton(const char* image, eng::Node* parent, float x, float y,
                                            float scale) {
    // The default holder is the layer's parent, not the layer, so the buttons stay put while the
    // list scrolls.
    eng::Node* holder = parent ? parent : getParent();
    TZSprite* button = image ? TZSprite::create(image) : nullptr;
    if (!button || !holder) {
        eng::log("scroll button: no %s", !button ? "image" : "parent");
        return nullptr;
    }
    button->setPosition(x, y);
    button->setScale(scale);
    button->setVisible(false);
    button->swallowTouches = true;
    // Items get touchPriority - 1 in initWithItems, so the buttons are one step further from the
    // list than its items.
    button->touchPriority = touchPriority - 2;
    if (pageMode || onScrollButtonClickSelector || m_onScrollButtonClick) {
        button->setOnClick(this, tzhandler_selector(TZScrollLayer::onScrollButtonClick));
    }
    holder->addChild(button, kScrollButtonZOrder);
    return button;
}

void TZScrollLayer::removeScrollButton() {
    // Looping over the addresses hands the fields themselves to safeRelease instead of copies.
    for (TZSprite** button : {&scrollButtonLeft, &scrollButtonRight}) {
        if (*button) {
            (*button)->removeFromParentAndCleanup(true);
            eng::safeRelease(*button);
        }
    }
}

// Passing true does not force both buttons on: the scroll position still decides which of them
// appear.
void TZScrollLayer::setScrollButtonVisible(bool visible) {
    if (visible) {
        scrollButtonVisible(getScrollPosition());
        return;
    }
    for (TZSprite* button : {scrollButtonLeft, scrollButtonRight}) {
        if (button) {
            button->setVisible(false);
        }
    }
}

void TZScrollLayer::scrollButtonVisible(float position) {
    if (!scrollButtonLeft && !scrollButtonRight) {
        return;
    }
    // Both buttons stay on when pages wrap round or scroll animation is off, because either
    // direction then leads somewhere.
    bool previous = true;
    bool next = true;
    if (isPageScrollAni && !pageWrap) {
        const float low = getMinPosition();
        const float high = getMaxPosition();
        // Going forward lowers x but raises y, so the comparisons swap with the axis. For a
        // horizontal range of -600 to 0, position 0 hides the previous button and -600 hides the
        // next one.
        previous = isHScrollbox() ? position < high : position > low;
        next = isHScrollbox() ? position > low : position < high;
    }
    if (scrollButtonLeft) {
        scrollButtonLeft->setVisible(previous);
    }
    if (scrollButtonRight) {
        scrollButtonRight->setVisible(next);
    }
}

void TZScrollLayer::onScrollButtonClick(eng::Node* node, void* touch) {
    // In page mode the page turns first, then the sound and the handler follow, so the handler
    // already sees the new page.
    if (pageMode) {
        if (node->getTag() == kScrollButtonLeftTag) {
            showPrevPage();
        } else {
            showNextPage();
        }
    }
    if (!scrollButtonSound.empty()) {
        TZUtils::playEffect(scrollButtonSound, false);
    }
    if (m_onScrollButtonClick) {
        m_onScrollButtonClick(node, static_cast<eng::Touch*>(touch));
    } else if (callbackTarget && onScrollButtonClickSelector) {
        (callbackTarget->*onScrollButtonClickSelector)(node, touch);
    }
}

// The node becomes a child of the layer and scrolls with the items. Null just removes the current
// background.
void TZScrollLayer::setBackground(eng::Node* node, float x, float y) {
    if (background) {
        background->removeFromParentAndCleanup(true);
    }
    eng::assignRetained(background, node);
    if (node) {
        node->setPosition(x, y);
        addChild(node, kBackgroundZOrder);
    }
}

// Does nothing if the layer exists. The size is taken from the content at this moment, so the
// items must be laid out first.
void TZScrollLayer::createBGLayerColor(const eng::Color4B& start, const eng::Color4B& end,
                                       const eng::Point& vector) {
    if (backgroundColorLayer) {
        return;
    }
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    eng::LayerGradient* layer = eng::LayerGradient::create(start, end, vector);
    if (!layer) {
        return;
    }
    if (isHScrollbox()) {
        // One window of colour is added at each end so that dragging past the content still shows
        // it. With the view at 0, a content width of 900 and a window of 400, the layer runs from
        // -400 to 1300.
        layer->setPosition(scrollRect.origin.x - window.width, scrollRect.origin.y);
        layer->setContentSize(eng::Size(contentWidth + 2 * window.width, contentHeight));
    } else {
        layer->setPosition(scrollRect.origin.x,
                           scrollRect.origin.y - contentHeight - window.height);
        layer->setContentSize(eng::Size(contentWidth, contentHeight + 2 * window.height));
    }
    eng::assignRetained(backgroundColorLayer, layer);
    addChild(layer, kBackgroundColorZOrder);
}

void TZScrollLayer::setBackgroundGradientColor(const eng::Color4B& start, const eng::Color4B& end,
                                               const eng::Point& vector) {
    if (!backgroundColorLayer) {
        createBGLayerColor(start, end, vector);
        return;
    }
    // The setters take colour and opacity separately, so each four-part colour is split.
    backgroundColorLayer->setStartColor(eng::Color3B{start.r, start.g, start.b});
    backgroundColorLayer->setEndColor(eng::Color3B{end.r, end.g, end.b});
    backgroundColorLayer->setStartOpacity(start.a);
    backgroundColorLayer->setEndOpacity(end.a);
    backgroundColorLayer->setVector(vector);
}

void TZScrollLayer::setBackgroundColor(const eng::Color4B& color) {
    // With equal colours at both ends the direction makes no visible difference.
    setBackgroundGradientColor(color, color, eng::Point(0, -1));
}

// The rectangle is computed from the current view and content, so call this again after either
// changes. The flag also makes updateScrollPosition drop its overshoot.
void TZScrollLayer::setLimitScroll(bool on, float beyondMax, float beyondMin) {
    limitScroll = on;
    if (!on) {
        setCustomizeMoveAbleRect(eng::Rect());
        return;
    }
    const float low = getMinPosition();
    const float high = getMaxPosition();
    const float start = low - beyondMin;
    // For a range of -600 to 0 with beyondMin 20 and beyondMax 50, the start is -620 and the
    // length 670, which ends at 50.
    const float length = (high - low) + beyondMin + beyondMax;
    if (isHScrollbox()) {
        setCustomizeMoveAbleRect(eng::Rect(start, -kCrossLimit, length, 2 * kCrossLimit));
    } else {
        setCustomizeMoveAbleRect(eng::Rect(-kCrossLimit, start, 2 * kCrossLimit, length));
    }
}
