/*
 * One-shot actions that make their change in update and ignore the time passed to it. The node
 * actions work on m_target and do nothing while it is null, whereas the two callback actions hand
 * on to execute, which a subclass can override. Each clone goes back through create with the
 * stored settings, so a copy takes over no running state.
 */
#include "engine/scene/action_instant.h"

#include "engine/scene/node.h"

#include <utility>

namespace eng {

Show* Show::create() {
    return eng::create<Show>();
}

Show* Show::clone() const {
    return Show::create();
}

void Show::update(float) {
    if (m_target) {
        m_target->setVisible(true);
    }
}

Hide* Hide::create() {
    return eng::create<Hide>();
}

Hide* Hide::clone() const {
    return Hide::create();
}

void Hide::update(float) {
    if (m_target) {
        m_target->setVisible(false);
    }
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return eng::create<RemoveSelf>(cleanup);
}

bool RemoveSelf::init(bool cleanup) {
    m_cleanup = cleanup;
    return true;
}

RemoveSelf* RemoveSelf::clone() const {
    return RemoveSelf::create(m_cleanup);
}

void RemoveSelf::update(float) {
    if (m_target) {
        // With cleanup this can stop the action itself while its update is still on the stack, so
        // no member is touched after the call.
        m_target->removeFromParentAndCleanup(m_cleanup);
    }
}

Place* Place::create(const Point& position) {
    return eng::create<Place>(position);
}

bool Place::init(const Point& position) {
    m_position = position;
    return true;
}

Place* Place::clone() const {
    return Place::create(m_position);
}

void Place::update(float) {
    if (m_target) {
        m_target->setPosition(m_position);
    }
}

CallFunc* CallFunc::create(Object* target, SEL_CallFunc selector) {
    return eng::create<CallFunc>(target, selector);
}

CallFunc* CallFunc::create(std::function<void()> function) {
    return eng::create<CallFunc>(std::move(function));
}

bool CallFunc::init(Object* target, SEL_CallFunc selector) {
    // Retained here and released in the destructor, so the target is still alive however late the
    // callback fires.
    assignRetained(m_selectorTarget, target);
    m_selector = selector;
    return true;
}

bool CallFunc::init(std::function<void()> function) {
    m_function = std::move(function);
    return true;
}

CallFunc::~CallFunc() {
    safeRelease(m_selectorTarget);
}

CallFunc* CallFunc::clone() const {
    // A copy made from a selector shares the same selector target and retains it again; otherwise
    // the stored function is copied.
    return m_selector ? CallFunc::create(m_selectorTarget, m_selector)
                      : CallFunc::create(m_function);
}

void CallFunc::update(float) {
    execute();
}

void CallFunc::execute() {
    // The member call needs both target and selector. With a null target and no function, nothing
    // happens.
    if (m_selectorTarget && m_selector) {
        (m_selectorTarget->*m_selector)();
    } else if (m_function) {
        m_function();
    }
}

CallFuncN* CallFuncN::create(Object* target, SEL_CallFuncN selector) {
    return eng::create<CallFuncN>(target, selector);
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    return eng::create<CallFuncN>(std::move(function));
}

bool CallFuncN::init(Object* target, SEL_CallFuncN selector) {
    assignRetained(m_selectorTarget, target);
    m_selector = selector;
    return true;
}

bool CallFuncN::init(std::function<void(Node*)> function) {
    m_function = std::move(function);
    return true;
}

CallFuncN::~CallFuncN() {
    safeRelease(m_selectorTarget);
}

CallFuncN* CallFuncN::clone() const {
    return m_selector ? CallFuncN::create(m_selectorTarget, m_selector)
                      : CallFuncN::create(m_function);
}

void CallFuncN::update(float) {
    execute();
}

void CallFuncN::execute() {
    if (m_selectorTarget && m_selector) {
        (m_selectorTarget->*m_selector)(m_target);
    } else if (m_function) {
        // The callback receives m_target as it stands, null included if execute is called with no
        // target set.
        m_function(m_target);
    }
}

} // namespace eng
