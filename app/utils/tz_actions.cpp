// The instant actions and the random delay.

#include "app/utils/tz_actions.h"

#include "app/utils/tz_utils.h"
#include "engine/scene/node.h"

CallLambda* CallLambda::create(const std::function<void()>& function) {
    auto* action = new CallLambda();
    // A failed init deletes the object before it reaches the autorelease pool, so it is not
    // released a second time.
    if (!action->initWithTarget(function)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CallLambda::initWithTarget(const std::function<void()>& function) {
    m_function = function;
    return true;
}

void CallLambda::execute() {
    // Calling an empty std::function throws, so an action without a function skips the call.
    if (m_function) {
        m_function();
    }
}

CallLambda* CallLambda::clone() const {
    // The clone gets its own copy of the function, including whatever the function captured by
    // value.
    return CallLambda::create(m_function);
}

void CallLambda::update(float) {
    execute();
}

TZActionRemove* TZActionRemove::create() {
    return eng::create<TZActionRemove>();
}

TZActionRemove* TZActionRemove::clone() const {
    return TZActionRemove::create();
}

void TZActionRemove::update(float) {
    if (m_target) {
        // This stays the last step: the clean-up stops the target's actions, this one among them.
        m_target->removeFromParentAndCleanup(true);
    }
}

TZActionShow* TZActionShow::create(eng::Node* node) {
    return eng::create<TZActionShow>(node);
}

bool TZActionShow::init(eng::Node* node) {
    // The reference taken here is given back in the destructor.
    eng::assignRetained(m_node, node);
    return true;
}

TZActionShow::~TZActionShow() {
    eng::safeRelease(m_node);
}

void TZActionShow::update(float) {
    if (m_node) {
        m_node->setVisible(true);
    }
}

TZActionHide* TZActionHide::create(eng::Node* node) {
    return eng::create<TZActionHide>(node);
}

bool TZActionHide::init(eng::Node* node) {
    eng::assignRetained(m_node, node);
    return true;
}

TZActionHide::~TZActionHide() {
    eng::safeRelease(m_node);
}

void TZActionHide::update(float) {
    if (m_node) {
        m_node->setVisible(false);
    }
}

TZActionSetZOrder* TZActionSetZOrder::create(int zOrder) {
    return eng::create<TZActionSetZOrder>(zOrder);
}

bool TZActionSetZOrder::init(int zOrder) {
    m_zOrder = zOrder;
    return true;
}

void TZActionSetZOrder::update(float) {
    if (m_target) {
        m_target->setZOrder(m_zOrder);
    }
}

TZActionStopEffect* TZActionStopEffect::create(uint32_t soundId) {
    return eng::create<TZActionStopEffect>(soundId);
}

bool TZActionStopEffect::init(uint32_t soundId) {
    m_soundId = soundId;
    return true;
}

void TZActionStopEffect::update(float) {
    TZUtils::stopEffect(m_soundId);
}

TZActionDelayTimeRandom* TZActionDelayTimeRandom::create(float min, float max) {
    return eng::create<TZActionDelayTimeRandom>(min, max);
}

bool TZActionDelayTimeRandom::init(float min, float max) {
    m_min = min;
    m_max = max;
    // Gives the action a duration from creation on, for anyone who reads it before the start.
    drawDuration();
    return true;
}

void TZActionDelayTimeRandom::startWithTarget(eng::Node* target) {
    // The draw has to come before the base class starts, so that the run uses the new duration.
    drawDuration();
    eng::DelayTime::startWithTarget(target);
}

void TZActionDelayTimeRandom::drawDuration() {
    // With min 1 and max 3, n is 20000, and a draw of 5000 waits 1 + 0.5 = 1.5 s. When max is not
    // above min, n is not positive and randomInt is not called.
    const int n = static_cast<int>((m_max - m_min) * 10000);
    const int r = n > 0 ? TZUtils::randomInt(n) : 0;
    initWithDuration(m_min + static_cast<float>(r) / 10000);
}
