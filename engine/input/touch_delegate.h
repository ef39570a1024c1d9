#pragma once
// The receiving side of touch dispatch, a mixin for nodes and other objects.
//
// Targeted callbacks (ccTouch*) get one touch at a time and claim it by returning true from
// ccTouchBegan; standard callbacks (ccTouches*) get the whole remaining set of an event. One
// object may be registered as both kinds.
//
// The dispatcher does not retain delegates: a delegate must remove itself from the dispatcher
// before it is destroyed (nodes do it on exit).

#include "engine/core/set.h"
#include "engine/input/touch.h"

namespace eng {

class TouchDelegate {
public:
    virtual ~TouchDelegate() = default;

    virtual bool ccTouchBegan(Touch* touch, Event* event);
    virtual void ccTouchMoved(Touch* touch, Event* event);
    virtual void ccTouchEnded(Touch* touch, Event* event);
    virtual void ccTouchCancelled(Touch* touch, Event* event);

    virtual void ccTouchesBegan(Set* touches, Event* event);
    virtual void ccTouchesMoved(Set* touches, Event* event);
    virtual void ccTouchesEnded(Set* touches, Event* event);
    virtual void ccTouchesCancelled(Set* touches, Event* event);
};

} // namespace eng
