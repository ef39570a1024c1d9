/*
 * Default callbacks for touch receivers: each has an empty body, and the began callback returns
 * false, so a subclass that overrides nothing claims no touch.
 */
#include "engine/input/touch_delegate.h"

namespace eng {

bool TouchDelegate::ccTouchBegan(Touch*, Event*) {
    return false;
}
void TouchDelegate::ccTouchMoved(Touch*, Event*) {}
void TouchDelegate::ccTouchEnded(Touch*, Event*) {}
void TouchDelegate::ccTouchCancelled(Touch*, Event*) {}

void TouchDelegate::ccTouchesBegan(Set*, Event*) {}
void TouchDelegate::ccTouchesMoved(Set*, Event*) {}
void TouchDelegate::ccTouchesEnded(Set*, Event*) {}
void TouchDelegate::ccTouchesCancelled(Set*, Event*) {}

} // namespace eng
