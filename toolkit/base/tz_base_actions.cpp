// Common engine actions run on the mixin's node.

#include "app/utils/tz_actions.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"

#include <vector>

// Builds engine actions and starts them on the node the mixin stands for, so the calls return at
// once and the effect plays out over later frames. A delay is an extra wait placed in front of the
// action inside one sequence; zero or less adds no wait. The move-in and move-out methods take the
// node's position at the moment of the call as its resting place, so call them while the node is
// at rest.
void TZBase::runActionRotateForever(float duration) {
    nodeInstance()->runAction(eng::RepeatForever::create(eng::RotateBy::create(duration, 360)));
}

void TZBase::runActionScaleTo(float duration, float scale) {
    nodeInstance()->runAction(eng::ScaleTo::create(duration, scale));
}

void TZBase::runActionScaleTo(float duration, float scaleX, float scaleY) {
    nodeInstance()->runAction(eng::ScaleTo::create(duration, scaleX, scaleY));
}

void TZBase::runActionMoveTo(float duration, const eng::Point& point, float delay) {
    eng::FiniteTimeAction* move = eng::MoveTo::create(duration, point);
    if (delay > 0) {
        runActionDelay(delay, move);
    } else {
        nodeInstance()->runAction(move);
    }
}

void TZBase::runActionMoveTo(float duration, float x, float y, float delay) {
    runActionMoveTo(duration, eng::Point(x, y), delay);
}

void TZBase::runActionMoveIn(float duration, const eng::Point& offset, float delay) {
    eng::Node* node = nodeInstance();
    eng::Point start = node->getPosition();
    // With a start of (100, 50) and an offset of (0, -200) the node jumps to (100, -150) and later
    // slides back to (100, 50).
    node->setPosition(start + offset);
    node->setVisible(false);
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        steps.push_back(eng::DelayTime::create(delay));
    }
    // Show comes after the wait, so the displaced node stays unseen until its slide begins.
    steps.push_back(eng::Show::create());
    steps.push_back(eng::MoveTo::create(duration, start));
    node->runAction(eng::Sequence::create(steps));
}

void TZBase::runActionMoveOut(float duration, const eng::Point& offset, float delay) {
    eng::Node* node = nodeInstance();
    eng::Point start = node->getPosition();
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        steps.push_back(eng::DelayTime::create(delay));
    }
    steps.push_back(eng::MoveTo::create(duration, start + offset));
    // Hide has to come before the jump back, or the node would flash at its starting place.
    steps.push_back(eng::Hide::create());
    // Back in place, so a later show finds the node where it belongs.
    steps.push_back(eng::Place::create(start));
    node->runAction(eng::Sequence::create(steps));
}

void TZBase::runActionDelayRemove(float delay) {
    runActionDelay(delay, TZActionRemove::create());
}

void TZBase::runActionDelay(float delay, eng::FiniteTimeAction* action) {
    nodeInstance()->runAction(
        eng::Sequence::createWithTwoActions(eng::DelayTime::create(delay), action));
}
