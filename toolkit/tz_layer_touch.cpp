// TZLayer: scene membership, touch registration and the engine's touch callbacks.
#include "toolkit/tz_layer.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"

void TZLayer::onEnter() {
    doOnEnter();
    // The flags are read at this moment, so set them before the layer enters; a later change does
    // not alter the targeted registration until the next enter.
    if (autoRegisterTouchDelegate) {
        if (clickAble || moveAble) {
            eng::Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(
                this, touchPriority, swallowTouches);
        }
        // The engine layer's all-at-once mode: a standard delegate at priority 0, registered by
        // the engine layer's enter, before the children enter.
        if (zoomAble || rotateAble) {
            setTouchEnabled(true);
        }
    }
    eng::Layer::onEnter();
}

void TZLayer::onExit() {
    doOnExit();
    // The layer keeps no record of what it registered, so it asks for removal whenever automatic
    // registration is on.
    if (autoRegisterTouchDelegate) {
        eng::Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    }
    eng::Layer::onExit();
}

bool TZLayer::ccTouchBegan(eng::Touch* touch, eng::Event* event) {
    // The result is the layer's claim on the touch: a targeted delegate gets the later moves and
    // the end only if it returned true here.
    return touchBegan(touch, event);
}

void TZLayer::ccTouchMoved(eng::Touch* touch, eng::Event* event) {
    touchMoved(touch, event);
}

void TZLayer::ccTouchEnded(eng::Touch* touch, eng::Event* event) {
    touchEnded(touch, event);
}

void TZLayer::ccTouchCancelled(eng::Touch* touch, eng::Event* event) {
    touchCancelled(touch, event);
}

void TZLayer::ccTouchesBegan(eng::Set* touches, eng::Event* event) {
    // The callbacks with a set of touches serve the standard registration, used for zooming and
    // rotating.
    touchesBegan(touches, event);
}

void TZLayer::ccTouchesMoved(eng::Set* touches, eng::Event* event) {
    touchesMoved(touches, event);
}

void TZLayer::ccTouchesEnded(eng::Set* touches, eng::Event* event) {
    touchesEnded(touches, event);
}

void TZLayer::ccTouchesCancelled(eng::Set* touches, eng::Event* event) {
    touchesCancelled(touches, event);
}
