// TZSprite: scene membership, touch registration and the engine's touch callbacks.
#include "toolkit/tz_sprite.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"

void TZSprite::onEnter() {
    doOnEnter();
    // Registered before the children enter, so the sprite wins a priority tie against them.
    if (autoRegisterTouchDelegate) {
        addTouchDelegate();
    }
    eng::Sprite::onEnter();
}

void TZSprite::onExit() {
    doOnExit();
    // A sprite with none of the click, move, zoom or rotate flags set was never added, and the
    // flag spares the dispatcher a removal request. A delegate added by hand while automatic
    // registration is off is not removed here.
    if (autoRegisterTouchDelegate && m_touchDelegateAdded) {
        eng::Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    }
    eng::Sprite::onExit();
}

void TZSprite::addTouchDelegate() {
    eng::TouchDispatcher* dispatcher = eng::Director::getInstance()->getTouchDispatcher();
    // Single-touch and multi-touch handling are separate registrations, and a sprite may hold
    // both. swallowTouches applies to the targeted one only.
    if (clickAble || moveAble) {
        dispatcher->addTargetedDelegate(this, touchPriority, swallowTouches);
        m_touchDelegateAdded = true;
    }
    if (zoomAble || rotateAble) {
        dispatcher->addStandardDelegate(this, touchPriority);
        m_touchDelegateAdded = true;
    }
}

bool TZSprite::ccTouchBegan(eng::Touch* touch, eng::Event* event) {
    // TZBase decides whether the sprite claims this touch; on false, the targeted calls for its
    // moves and end do not follow.
    return touchBegan(touch, event);
}

void TZSprite::ccTouchMoved(eng::Touch* touch, eng::Event* event) {
    touchMoved(touch, event);
}

void TZSprite::ccTouchEnded(eng::Touch* touch, eng::Event* event) {
    touchEnded(touch, event);
}

void TZSprite::ccTouchCancelled(eng::Touch* touch, eng::Event* event) {
    touchCancelled(touch, event);
}

void TZSprite::ccTouchesBegan(eng::Set* touches, eng::Event* event) {
    // Reached through the standard registration, where there is no result to claim a touch with.
    touchesBegan(touches, event);
}

void TZSprite::ccTouchesMoved(eng::Set* touches, eng::Event* event) {
    touchesMoved(touches, event);
}

void TZSprite::ccTouchesEnded(eng::Set* touches, eng::Event* event) {
    touchesEnded(touches, event);
}

void TZSprite::ccTouchesCancelled(eng::Set* touches, eng::Event* event) {
    touchesCancelled(touches, event);
}
