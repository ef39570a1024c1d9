/*
 * Holds the default action behaviour and the clock of interval actions, which turns frame times
 * into a progress value for update().
 */
#include "engine/scene/action.h"

#include "engine/core/log.h"
#include "engine/scene/scheduler.h"

#include <algorithm>

namespace eng {

Action* Action::clone() const {
    log("Action::clone: this action type has no copy");
    return nullptr;
}

bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    m_target = target;
    m_originalTarget = target;
}

void Action::stop() {
    m_target = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

bool ActionInterval::initWithDuration(float duration) {
    m_duration = std::max(0.0f, duration);
    return true;
}

bool ActionInterval::isDone() const {
    // Without the first-tick test, an action of duration 0 would count as done before it had
    // applied anything.
    return !m_firstTick && m_elapsed + kTimeTolerance >= m_duration;
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_firstTick = true;
}

void ActionInterval::step(float dt) {
    if (m_firstTick) {
        // The first dt is dropped, since it covers time before the action began.
        m_firstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += dt;
    }
    float t = 1;
    // A duration of 0 fails this test, so t stays 1 and nothing is divided by zero.
    if (m_elapsed + kTimeTolerance < m_duration) {
        t = static_cast<float>(std::max(0.0, m_elapsed / m_duration));
    }
    update(t);
}

void ActionInstant::step(float) {
    update(1);
}

} // namespace eng
