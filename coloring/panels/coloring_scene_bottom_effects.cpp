/*
 * Animates the bottom toolbar: its entrance, the squeeze and bounce of a touched button, the hold
 * that flips the undo button, and the mark on the selected tool. A tool is known here by its image
 * file name, so its name is cut out of that or matched against its end. Saved positions and scales
 * serve as the rest state that the animations return to. The hold runs as an action on the button,
 * with the user tag as its state: -1 while waiting or released, 1 once it has fired.
 */
#include "coloring/coloring_scene.h"

#include "toolkit/base/tz_toolkit_actions.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/array.h"
#include "engine/input/touch.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <string>

namespace {

constexpr float kEnterSlideSeconds = 0.2f;
constexpr float kEnterFirstDelay = 0.2f;
constexpr float kEnterDelayStep = 0.1f;
constexpr float kEnterListDelay = 0.4f;
constexpr float kEnterListPause = 0.3f;
constexpr float kEnterListBackSeconds = 0.5f;
constexpr float kEnterBarGap = 5;
constexpr float kEnterButtonsDrop = 100;
constexpr const char* kToolPrefix = "tools-";
constexpr const char* kToolSuffix = ".png";

// A node that is not a TZBase has no saved scale, so its present one stands in.
float savedScaleOf(eng::Node* node) {
    TZBase* base = TZBase::convertToTZBase(node);
    return base ? base->getSavedScale() : node->getScale();
}

// With no time left to move in, the node is placed at once; either action fits into a sequence.
eng::FiniteTimeAction* moveOrPlace(float seconds, const eng::Point& to) {
    if (seconds <= 0) {
        return eng::Place::create(to);
    }
    return eng::MoveTo::create(seconds, to);
}

} // namespace

void ColoringScene::runToolbarEnterAni() {
    TZLayer* bar = bottomToolbar;
    // Without a bar or a list there is nothing to animate, but the completion must still be
    // reported, as it otherwise comes at the end of the list's sequence.
    if (!bar || !bottomToolsList) {
        onSceneUiInitCompleted();
        return;
    }
    const eng::Point home = bar->getSavedPosition();
    // Starts fully below the lower edge: a bar 90 high begins at -95.
    bar->setPositionY(-bar->boundingBox().size.height - kEnterBarGap);
    bar->setVisible(true);
    bar->runAction(eng::MoveTo::create(kEnterSlideSeconds, home));

    bottomToolsList->setVisible(true);
    float delay = kEnterFirstDelay;
    // Divided by the bar's scale because the buttons move in scaled units: with home.y at 20 and a
    // scale of 1.5, the drop is 120 / 1.5 = 80.
    const float drop = (home.y + kEnterButtonsDrop) / bar->getScaleY();
    if (eng::Array* items = bottomToolsList->getItems()) {
        for (unsigned i = 0; i < items->count(); ++i) {
            auto* item = static_cast<TZScrollItem*>(items->objectAtIndex(i));
            auto* button = dynamic_cast<TZSprite*>(item->getContentNode());
            // A hidden button is passed over before the delay grows, so it leaves no gap in the
            // rhythm and is not shown by the animation.
            if (!button || !button->isVisible()) {
                continue;
            }
            // Saved before the button is lowered: this is where the move ends, and the undo hold
            // later reads the same position.
            button->saveCurrentPosition();
            const eng::Point saved = button->getSavedPosition();
            button->setPositionY(saved.y - drop);
            button->setVisible(false);
            button->runAction(eng::Sequence::create(
                {eng::DelayTime::create(delay), eng::Show::create(),
                 eng::EaseSineOut::create(eng::MoveTo::create(kEnterSlideSeconds, saved))}));
            delay += kEnterDelayStep;
        }
    }
    const float y = bottomToolsList->getPositionY();
    // The list scrolls while the buttons appear. Ten buttons bring the delay to 1.2, so it moves
    // for 0.8 seconds, rests 0.3 and returns in 0.5; the completion follows about 2 seconds after
    // the start. One button gives 0.3 - 0.4, below zero, and the list is placed instead.
    bottomToolsList->runAction(eng::Sequence::create(
        {eng::DelayTime::create(kEnterListDelay),
         moveOrPlace(delay - kEnterListDelay, {bottomToolsList->getMinPosition(), y}),
         eng::DelayTime::create(kEnterListPause),
         eng::EaseSineOut::create(
             eng::MoveTo::create(kEnterListBackSeconds, {bottomToolsList->getMaxPosition(), y})),
         TZActionSetEnabled::create(true, false),
         eng::CallFunc::create([this] { onSceneUiInitCompleted(); })}));
}

std::string ColoringScene::getBottomToolNameBySprite(TZSprite* sprite) {
    if (!sprite) {
        return std::string();
    }
    const std::string& file = sprite->getSpriteFileName();
    const size_t prefix = std::char_traits<char>::length(kToolPrefix);
    const size_t suffix = std::char_traits<char>::length(kToolSuffix);
    // The cut goes by length alone: "tools-undo.png" has 14 characters, less 6 and 4 leaves
    // "undo". A name of 10 characters or fewer has nothing between and gives an empty string.
    if (file.size() <= prefix + suffix) {
        return std::string();
    }
    return file.substr(prefix, file.size() - prefix - suffix);
}

TZSprite* ColoringScene::getBottomToolSpriteByName(const std::string& name) const {
    eng::Array* items = bottomToolsList ? bottomToolsList->getItems() : nullptr;
    if (!items) {
        return nullptr;
    }
    const std::string end = name + kToolSuffix;
    for (unsigned i = 0; i < items->count(); ++i) {
        auto* item = static_cast<TZScrollItem*>(items->objectAtIndex(i));
        auto* button = dynamic_cast<TZSprite*>(item->getContentNode());
        if (!button) {
            continue;
        }
        const std::string& file = button->getSpriteFileName();
        // Only the end is compared, and the first match in list order wins. The size test comes
        // first because the subtraction would wrap around for a shorter file name.
        if (file.size() >= end.size() &&
            file.compare(file.size() - end.size(), end.size(), end) == 0) {
            return button;
        }
    }
    return nullptr;
}

void ColoringScene::playBottomToolSelctedParticle(const char* name) {
    TZSprite* button = name ? getBottomToolSpriteByName(name) : nullptr;
    eng::Node* parent = button ? button->getParent() : nullptr;
    if (!parent) {
        return;
    }
    // The mark is kept as the parent's user object, so buttons under one parent share a single
    // mark that moves between them. A user object of another type is replaced.
    auto* mark = dynamic_cast<TZSprite*>(parent->getUserObject());
    if (!mark) {
        mark = TZSprite::createWithSpriteFrameName(kBottomToolSelectedFrame);
        if (!mark) {
            return;
        }
        mark->setAnchorPoint({0, 0});
        mark->setPosition({0, 0});
        parent->setUserObject(mark);
    }
    // A node can have only one parent, so the mark leaves the old button before it joins the new
    // one; on the same button nothing is done.
    if (mark->getParent() != button) {
        mark->removeFromParentAndCleanup(false);
        button->addChild(mark);
    }
}

void ColoringScene::onBottomToolsTouchBegin(eng::Node* node, void* touch) {
    if (!uiReady) {
        return;
    }
    // Must run before the hold is started, since it stops all actions of the node and would cancel
    // the hold as well.
    onTouchBeginEffect(node, touch);
    auto* button = dynamic_cast<TZSprite*>(node);
    if (separateRedoButton || !button || getBottomToolNameBySprite(button) != "undo") {
        return;
    }
    // Clears what an earlier hold left, so a release before the time is up finds -1 and does not
    // flip the button.
    button->setUserTag(-1);
    const eng::Point saved = button->getSavedPosition();
    button->setPositionY(saved.y);
    const float scale = button->getSavedScale();
    button->runAction(eng::Sequence::createWithTwoActions(
        eng::DelayTime::create(kUndoHoldSeconds), eng::CallFunc::create([button, saved, scale] {
            button->setFlipX(!button->isFlipX());
            button->runAction(eng::ScaleTo::create(0.05f, scale));
            button->runAction(
                eng::MoveTo::create(0.05f, {button->getPositionX(), saved.y + kUndoHoldRaise}));
            button->setUserTag(1);
        })));
}

void ColoringScene::onBottomToolsTouchEnd(eng::Node* node, void* event) {
    if (!uiReady) {
        return;
    }
    // Stops the button's actions, which also cancels a hold that has not fired yet.
    onTouchEndEffect(node, event);
    auto* button = dynamic_cast<TZSprite*>(node);
    if (separateRedoButton || !button || getBottomToolNameBySprite(button) != "undo" ||
        button->getUserTag() != 1) {
        return;
    }
    // Undoes the flip and the raise of a hold that fired; the move starts after the bounce effect
    // because that one stops running actions.
    button->setFlipX(!button->isFlipX());
    button->setUserTag(-1);
    button->runAction(
        eng::MoveTo::create(0.1f, {button->getPositionX(), button->getSavedPosition().y}));
}

bool ColoringScene::onBottomSubToolbarTouchAbleBefore(eng::Node* node, void* touchData) {
    auto* touch = static_cast<eng::Touch*>(touchData);
    if (!node || !touch) {
        return true;
    }
    // The list is looked for as the parent or the grandparent; a node with neither is not
    // restricted.
    auto* list = dynamic_cast<TZScrollLayer*>(node->getParent());
    if (!list && node->getParent()) {
        list = dynamic_cast<TZScrollLayer*>(node->getParent()->getParent());
    }
    if (!list) {
        return true;
    }
    // The clip area is in the coordinates of the list's parent, so the touch is converted to that
    // space first. A button scrolled out of the area then refuses the touch.
    if (list->isClipAreaEnabled()) {
        eng::Node* space = list->getParent();
        const eng::Point point =
            space ? space->convertToNodeSpace(touch->getLocation()) : touch->getLocation();
        return list->getClipArea().containsPoint(point);
    }
    return list->containsTouchLocation(touch);
}

void ColoringScene::onTouchBeginEffect(eng::Node* node, void*) {
    if (!node) {
        return;
    }
    // Scaling from the saved value keeps quick repeated touches from adding up: at a saved scale
    // of 1 the squeeze is 1.1 by 0.8 each time.
    const float s = savedScaleOf(node);
    node->stopAllActions();
    node->runAction(eng::ScaleTo::create(0.1f, 1.1f * s, 0.8f * s));
}

void ColoringScene::onTouchEndEffect(eng::Node* node, void*) {
    if (!node) {
        return;
    }
    const float s = savedScaleOf(node);
    node->stopAllActions();
    // The bounce fades out through 1.2, 1.1 and 1.05 of the saved scale, returning to it after
    // each, and lasts 0.54 seconds in all.
    node->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.07f, 1.2f * s), eng::ScaleTo::create(0.1f, s),
         eng::ScaleTo::create(0.08f, 1.1f * s), eng::ScaleTo::create(0.1f, s),
         eng::ScaleTo::create(0.09f, 1.05f * s), eng::ScaleTo::create(0.1f, s)}));
}
