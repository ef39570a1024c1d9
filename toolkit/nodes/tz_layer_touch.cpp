// TZLayer: scene membership and touch registration.
#include "toolkit/nodes/tz_layer.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"

void TZLayer::onEnter() {
    doOnEnter();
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
    if (autoRegisterTouchDelegate) {
        eng::Director::getInstance()->getTouchDispatcher()->removeDelegate(this);
    }
    eng::Layer::onExit();
}
