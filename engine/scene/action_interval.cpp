/*
 * Turns a normalised time t into node properties, and drives groups of actions by the same means.
 * Simple actions that need a starting value record it in startWithTarget, and update then sets an
 * absolute value from t. Sequence, Spawn and Repeat turn t back into seconds with m_duration and
 * give each child its own t, ending it with update(1) and then stop. RepeatForever works on step
 * instead, having no end to scale t by. A child's update can stop its composite, so m_target is
 * tested again afterwards.
 */
#include "engine/scene/action_interval.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/scheduler.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Clamped first: easings overshoot, and a float out of range must not be cast to a byte.
uint8_t toByte(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// Works in float so that a falling range does not wrap: 200 to 100 at t = 0.25 gives 200 - 25 =
// 175. The fraction is cut off, not rounded.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    return toByte(static_cast<float>(from) + (static_cast<float>(to) - from) * t);
}

bool validList(const std::vector<FiniteTimeAction*>& actions, const char* who) {
    if (actions.empty()) {
        log("%s: no actions", who);
        return false;
    }
    for (FiniteTimeAction* action : actions) {
        if (!action) {
            log("%s: null action in the list", who);
            return false;
        }
    }
    return true;
}

// Clones every action of a list; false when one of them has no copy.
bool cloneList(const std::vector<Ref<FiniteTimeAction>>& actions,
               std::vector<FiniteTimeAction*>& copies) {
    for (const Ref<FiniteTimeAction>& action : actions) {
        // A nested composite that cannot be copied returns null from clone, and dynamic_cast
        // passes null on, so one failure makes the outermost clone null too.
        auto* copy = dynamic_cast<FiniteTimeAction*>(action->clone());
        if (!copy) {
            return false;
        }
        copies.push_back(copy);
    }
    return true;
}

} // namespace

DelayTime* DelayTime::create(float duration) {
    return eng::create<DelayTime>(duration);
}

DelayTime* DelayTime::clone() const {
    return DelayTime::create(m_duration);
}

MoveBy* MoveBy::create(float duration, const Point& delta) {
    return eng::create<MoveBy>(duration, delta);
}

bool MoveBy::init(float duration, const Point& delta) {
    m_delta = delta;
    return initWithDuration(duration);
}

MoveBy* MoveBy::clone() const {
    return MoveBy::create(m_duration, m_delta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at start, not at creation, so a MoveBy inside a Sequence sets off from where the
    // earlier actions left the node.
    m_start = target->getPosition();
}

void MoveBy::update(float t) {
    if (m_target) {
        // Measured from m_start each time, so rounding does not build up, and a position set by
        // other code during the move is overwritten.
        m_target->setPosition(m_start + m_delta * t);
    }
}

MoveTo* MoveTo::create(float duration, const Point& position) {
    return eng::create<MoveTo>(duration, position);
}

bool MoveTo::init(float duration, const Point& position) {
    m_end = position;
    return initWithDuration(duration);
}

MoveTo* MoveTo::clone() const {
    return MoveTo::create(m_duration, m_end);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Must follow the base call, which fills in m_start. The end point becomes an offset that
    // MoveBy::update can use: from (10, 0) to (30, 5) it is (20, 5).
    m_delta = m_end - m_start;
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return eng::create<ScaleTo>(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return eng::create<ScaleTo>(duration, scaleX, scaleY);
}

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    m_endX = scaleX;
    m_endY = scaleY;
    return initWithDuration(duration);
}

ScaleTo* ScaleTo::clone() const {
    return ScaleTo::create(m_duration, m_endX, m_endY);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (m_target) {
        m_target->setScale(m_startX + (m_endX - m_startX) * t, m_startY + (m_endY - m_startY) * t);
    }
}

RotateTo* RotateTo::create(float duration, float degrees) {
    return eng::create<RotateTo>(duration, degrees);
}

bool RotateTo::init(float duration, float degrees) {
    m_end = degrees;
    return initWithDuration(duration);
}

RotateTo* RotateTo::clone() const {
    return RotateTo::create(m_duration, m_end);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // fmod keeps the sign and leaves the difference between -360 and 360; one turn added or taken
    // away then brings it within -180 to 180. From 350 to 10 the difference is -340, which becomes
    // 20, and m_start becomes -10, so the node turns 20 degrees forward instead of 340 back.
    float diff = std::fmod(m_end - target->getRotation(), 360.0f);
    if (diff > 180) {
        diff -= 360;
    } else if (diff < -180) {
        diff += 360;
    }
    m_diff = diff;
    // An angle equal to the current one modulo 360, so that t = 1 lands on m_end itself.
    m_start = m_end - diff;
}

void RotateTo::update(float t) {
    if (m_target) {
        m_target->setRotation(t >= 1 ? m_end : m_start + m_diff * t);
    }
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return eng::create<RotateBy>(duration, degrees);
}

bool RotateBy::init(float duration, float degrees) {
    m_delta = degrees;
    return initWithDuration(duration);
}

RotateBy* RotateBy::clone() const {
    return RotateBy::create(m_duration, m_delta);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

void RotateBy::update(float t) {
    if (m_target) {
        // The delta is not folded to the shorter way as in RotateTo, so 720 makes two full turns.
        m_target->setRotation(m_start + m_delta * t);
    }
}

FadeIn* FadeIn::create(float duration) {
    return eng::create<FadeIn>(duration);
}

FadeIn* FadeIn::clone() const {
    return FadeIn::create(m_duration);
}

void FadeIn::update(float t) {
    if (m_target) {
        // The node's present opacity is not read, so a half-transparent node jumps to the value
        // for t: at t = 0.5 it gets 127.
        m_target->setOpacity(toByte(255 * t));
    }
}

FadeOut* FadeOut::create(float duration) {
    return eng::create<FadeOut>(duration);
}

FadeOut* FadeOut::clone() const {
    return FadeOut::create(m_duration);
}

void FadeOut::update(float t) {
    if (m_target) {
        m_target->setOpacity(toByte(255 * (1 - t)));
    }
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return eng::create<FadeTo>(duration, opacity);
}

bool FadeTo::init(float duration, uint8_t opacity) {
    m_to = opacity;
    return initWithDuration(duration);
}

FadeTo* FadeTo::clone() const {
    return FadeTo::create(m_duration, m_to);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (m_target) {
        m_target->setOpacity(lerpByte(m_from, m_to, t));
    }
}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return eng::create<TintTo>(duration, red, green, blue);
}

bool TintTo::init(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    m_to = {red, green, blue};
    return initWithDuration(duration);
}

TintTo* TintTo::clone() const {
    return TintTo::create(m_duration, m_to.r, m_to.g, m_to.b);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}

void TintTo::update(float t) {
    if (m_target) {
        m_target->setColor({lerpByte(m_from.r, m_to.r, t), lerpByte(m_from.g, m_to.g, t),
                            lerpByte(m_from.b, m_to.b, t)});
    }
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return eng::create<BezierTo>(duration, config);
}

bool BezierTo::init(float duration, const BezierConfig& config) {
    m_config = config;
    return initWithDuration(duration);
}

BezierTo* BezierTo::clone() const {
    return BezierTo::create(m_duration, m_config);
}

void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void BezierTo::update(float t) {
    if (!m_target) {
        return;
    }
    // The cubic Bernstein weights, which sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and
    // 0.125. The control and end points are absolute positions, not offsets from m_start.
    const float u = 1 - t;
    const float w0 = u * u * u;
    const float w1 = 3 * t * u * u;
    const float w2 = 3 * t * t * u;
    const float w3 = t * t * t;
    m_target->setPosition(m_start * w0 + m_config.controlPoint1 * w1 + m_config.controlPoint2 * w2 +
                          m_config.endPosition * w3);
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    return eng::create<Sequence>(actions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!validList(actions, "Sequence")) {
        return false;
    }
    m_actions.clear();
    for (FiniteTimeAction* action : actions) {
        m_actions.push_back(retained(action));
    }
    return initWithDuration(totalDuration());
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    return cloneList(m_actions, copies) ? Sequence::create(copies) : nullptr;
}

bool Sequence::isDone() const {
    return ActionInterval::isDone() && m_current >= m_actions.size();
}

// Only resets the place in the list. Each action starts in update when its turn comes, so it sees
// the node as the earlier ones left it.
void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
    m_currentStart = 0;
    m_duration = totalDuration();
}

void Sequence::stop() {
    // Actions before m_current were stopped by update and those after it have not started, so at
    // most one needs stopping.
    if (m_current < m_actions.size() && m_currentStarted) {
        m_actions[m_current]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // Worked out once, before the loop can change m_duration, so the children in this call are
    // measured against the same time. With children of 1, 0 and 2 seconds, t = 0.4 gives 1.2: the
    // first two finish and the third gets (1.2 - 1) / 2 = 0.1.
    const double time = static_cast<double>(t) * m_duration;
    while (m_current < m_actions.size() && m_target) {
        FiniteTimeAction* action = m_actions[m_current].get();
        if (!m_currentStarted) {
            action->startWithTarget(m_target);
            m_currentStarted = true;
            // The action may have chosen its duration on start.
            m_duration = totalDuration();
        }
        const double duration = action->getDuration();
        const double end = m_currentStart + duration;
        // The tolerance lets an action end when rounding leaves the time just short of its end. A
        // zero duration skips this branch, which avoids dividing by zero and gives an instant a
        // single update(1).
        if (duration > 0 && time + kTimeTolerance < end) {
            action->update(static_cast<float>((time - m_currentStart) / duration));
            return;
        }
        action->update(1);
        // A null target means that the update stopped this Sequence, and stop has already dealt
        // with the current action, so going on would stop it twice.
        if (!m_target) {
            return;
        }
        action->stop();
        ++m_current;
        m_currentStarted = false;
        m_currentStart = end;
    }
}

float Sequence::totalDuration() const {
    float total = 0;
    for (const Ref<FiniteTimeAction>& action : m_actions) {
        total += action->getDuration();
    }
    return total;
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    return eng::create<Spawn>(actions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    return create({first, second});
}

bool Spawn::init(const std::vector<FiniteTimeAction*>& actions) {
    if (!validList(actions, "Spawn")) {
        return false;
    }
    m_actions.clear();
    float longest = 0;
    for (FiniteTimeAction* action : actions) {
        m_actions.push_back(retained(action));
        longest = std::max(longest, action->getDuration());
    }
    m_finished.assign(m_actions.size(), false);
    return initWithDuration(longest);
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    return cloneList(m_actions, copies) ? Spawn::create(copies) : nullptr;
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    float longest = 0;
    for (const Ref<FiniteTimeAction>& action : m_actions) {
        // All children start before any is updated in this run. Durations are read after the
        // starts, as a child may set its own there.
        action->startWithTarget(target);
        longest = std::max(longest, action->getDuration());
    }
    m_duration = longest;
    m_finished.assign(m_actions.size(), false);
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (!m_finished[i]) {
            m_finished[i] = true;
            m_actions[i]->stop();
        }
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // Children share this time, each counting from zero: with durations of 1 and 3, t = 0.5 gives
    // 1.5, so the first finishes and the second gets 0.5.
    const double time = static_cast<double>(t) * m_duration;
    for (size_t i = 0; i < m_actions.size() && m_target; ++i) {
        if (m_finished[i]) {
            continue;
        }
        FiniteTimeAction* action = m_actions[i].get();
        const double duration = action->getDuration();
        if (duration > 0 && time + kTimeTolerance < duration) {
            action->update(static_cast<float>(time / duration));
            continue;
        }
        action->update(1);
        // The update may have stopped the Spawn, which marks and stops the children itself; only a
        // child still open is closed here.
        if (m_target && !m_finished[i]) {
            m_finished[i] = true;
            action->stop();
        }
    }
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    return eng::create<Repeat>(action, times);
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        log("Repeat: null action");
        return false;
    }
    assignRetained(m_inner, action);
    m_times = times;
    // Zero times gives a zero duration, and the inner action is then neither started, updated nor
    // stopped.
    return initWithDuration(action->getDuration() * times);
}

Repeat::~Repeat() {
    safeRelease(m_inner);
}

Repeat* Repeat::clone() const {
    auto* copy = dynamic_cast<FiniteTimeAction*>(m_inner->clone());
    return copy ? Repeat::create(copy, m_times) : nullptr;
}

bool Repeat::isDone() const {
    return ActionInterval::isDone() && m_completed >= m_times;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_completed = 0;
    m_loopStart = 0;
    if (m_times > 0) {
        m_inner->startWithTarget(target);
    }
    m_duration = m_inner->getDuration() * m_times;
}

void Repeat::stop() {
    // After the last run update has already stopped the inner action, so it is stopped here only
    // in mid-run.
    if (m_completed < m_times) {
        m_inner->stop();
    }
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // An inner action of 0.5 run 3 times lasts 1.5. If the first call has t = 0.8, the time is
    // 1.2: two runs end and the third gets (1.2 - 1) / 0.5 = 0.4. With a zero inner duration, the
    // remaining runs all happen in one update.
    const double time = static_cast<double>(t) * m_duration;
    while (m_completed < m_times && m_target) {
        const double duration = m_inner->getDuration();
        const double end = m_loopStart + duration;
        if (duration > 0 && time + kTimeTolerance < end) {
            m_inner->update(static_cast<float>((time - m_loopStart) / duration));
            return;
        }
        m_inner->update(1);
        if (!m_target) {
            return;
        }
        m_inner->stop();
        ++m_completed;
        m_loopStart = end;
        if (m_completed < m_times) {
            m_inner->startWithTarget(m_target);
            // Time already used plus the runs still to come at the new length, because each start
            // may change the inner duration.
            m_duration = static_cast<float>(m_loopStart) +
                         m_inner->getDuration() * static_cast<float>(m_times - m_completed);
        }
    }
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    return eng::create<RepeatForever>(action);
}

bool RepeatForever::init(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: null action");
        return false;
    }
    assignRetained(m_inner, action);
    // The duration can stay 0, because step is overridden and isDone is false; the action runs
    // until it is removed.
    return initWithDuration(0);
}

RepeatForever::~RepeatForever() {
    safeRelease(m_inner);
}

RepeatForever* RepeatForever::clone() const {
    auto* copy = dynamic_cast<ActionInterval*>(m_inner->clone());
    return copy ? RepeatForever::create(copy) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    m_inner->step(dt);
    if (!m_target || !m_inner->isDone()) {
        return;
    }
    // Read before the restart, which begins a new run. With a duration of 1 and 1.1 elapsed, 0.1
    // goes into the next run, so the loop keeps its pace at uneven frame rates. One call restarts
    // the inner action at most once.
    const float overrun = m_inner->getElapsed() - m_inner->getDuration();
    m_inner->startWithTarget(m_target);
    // A run of zero length is left for the next frame, so it runs once per frame.
    if (m_inner->getDuration() > 0) {
        m_inner->step(0);
        if (m_target && overrun > 0) {
            m_inner->step(overrun);
        }
    }
}

} // namespace eng
