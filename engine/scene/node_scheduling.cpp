/*
 * Forwards a node's actions and timers to the action manager and scheduler supplied by the
 * director, with the node as the target. Work added while the node is not running is handed over
 * as paused, and resumeSchedulerAndActions lets it go on. The shorter schedule overloads fill in
 * the repeat count and delay and end in the full overload of their kind, where a timer is named
 * either by its selector or by a key.
 */
#include "engine/scene/node.h"

#include "engine/scene/action.h"
#include "engine/scene/action_manager.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

// A node's actions and timers, kept by the director's action manager and scheduler.

namespace eng {

namespace {

Scheduler* scheduler() {
    return Director::getInstance()->getScheduler();
}

ActionManager* actionManager() {
    return Director::getInstance()->getActionManager();
}

} // namespace

Action* Node::runAction(Action* action) {
    actionManager()->addAction(action, this, !m_running);
    return action;
}

void Node::stopAllActions() {
    actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    actionManager()->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    return actionManager()->getActionByTag(tag, const_cast<Node*>(this));
}

unsigned Node::getNumberOfRunningActions() const {
    return actionManager()->numberOfRunningActionsInTarget(const_cast<Node*>(this));
}

// An empty body, so a plain node scheduled for updates does nothing on its turn.
void Node::update(float) {}

void Node::scheduleUpdateWithPriority(int priority) {
    // The lambda holds a raw this; the scheduler retains the node while the entry exists, which
    // keeps that pointer valid.
    scheduler()->scheduleUpdate(this, priority, !m_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() {
    scheduler()->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kRepeatForever, 0);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    scheduler()->schedule(selector, this, interval, repeat, delay, !m_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    // Repeat 0 means no runs after the first, and with no delay the first run is due on the next
    // tick. If the selector is already scheduled, that timer keeps its repeat count and delay and
    // only its interval becomes 0.
    schedule(selector, 0, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    scheduler()->unschedule(selector, this);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval) {
    schedule(std::move(callback), key, interval, kRepeatForever, 0);
}

void Node::schedule(std::function<void(float)> callback, const std::string& key, float interval,
                    unsigned repeat, float delay) {
    // For a key already scheduled on this node, the scheduler keeps the old callback and drops
    // this one.
    scheduler()->schedule(std::move(callback), this, key, interval, repeat, delay, !m_running);
}

void Node::scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay) {
    schedule(std::move(callback), key, 0, 0, delay);
}

void Node::unschedule(const std::string& key) {
    scheduler()->unschedule(key, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return scheduler()->isScheduled(selector, const_cast<Node*>(this));
}

bool Node::isScheduled(const std::string& key) const {
    return scheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllSelectors() {
    // Takes the per-frame update as well as the timers; actions are not touched.
    scheduler()->unscheduleAllForTarget(this);
}

void Node::pauseSchedulerAndActions() {
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
}

} // namespace eng
