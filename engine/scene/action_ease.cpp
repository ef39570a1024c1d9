/*
 * Wraps an interval action and bends its progress: the wrapper keeps the time, passes t through
 * its curve and hands the result to the inner action's update(). The inner action is started and
 * stopped along with the wrapper but is not stepped, so its own elapsed time stays at 0.
 */
#include "engine/scene/action_ease.h"

#include "engine/core/log.h"

#include <cmath>

namespace eng {

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kOvershoot = 1.70158f;

template <class Ease> Ease* cloneEase(const ActionInterval* inner) {
    // An inner action without a copy gives null, and then the ease has no copy either.
    auto* copy = dynamic_cast<ActionInterval*>(inner->clone());
    return copy ? Ease::create(copy) : nullptr;
}

} // namespace

bool ActionEase::init(ActionInterval* action) {
    if (!action) {
        log("ActionEase: null action");
        return false;
    }
    assignRetained(m_inner, action);
    return initWithDuration(action->getDuration());
}

ActionEase::~ActionEase() {
    safeRelease(m_inner);
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
    // Read again after the inner start, so that the wrapper's clock follows any duration the inner
    // action settles on there.
    m_duration = m_inner->getDuration();
}

void ActionEase::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    m_inner->update(ease(t));
}

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
    return eng::create<EaseSineIn>(action);
}

EaseSineIn* EaseSineIn::clone() const {
    return cloneEase<EaseSineIn>(m_inner);
}

float EaseSineIn::ease(float t) const {
    // Slow start: t = 0.5 gives about 0.29, while the sine-out curve gives about 0.71.
    return 1 - std::cos(t * kHalfPi);
}

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    return eng::create<EaseSineOut>(action);
}

EaseSineOut* EaseSineOut::clone() const {
    return cloneEase<EaseSineOut>(m_inner);
}

float EaseSineOut::ease(float t) const {
    return std::sin(t * kHalfPi);
}

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
    return eng::create<EaseBackIn>(action);
}

EaseBackIn* EaseBackIn::clone() const {
    return cloneEase<EaseBackIn>(m_inner);
}

float EaseBackIn::ease(float t) const {
    // Dips below 0 first: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088. The inner
    // update() must cope with such values.
    return t * t * ((kOvershoot + 1) * t - kOvershoot);
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    return eng::create<EaseBackOut>(action);
}

EaseBackOut* EaseBackOut::clone() const {
    return cloneEase<EaseBackOut>(m_inner);
}

float EaseBackOut::ease(float t) const {
    // Mirrors the back-in curve from the end: t = 0.5 gives u = -0.5 and about 1.088, past the
    // target, before settling at 1.
    const float u = t - 1;
    return u * u * ((kOvershoot + 1) * u + kOvershoot) + 1;
}

} // namespace eng
