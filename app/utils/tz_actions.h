#pragma once
// Small steps inside engine action sequences: run a function, remove the target, show or hide a
// given node, set the target's z-order, stop a sound effect, wait a random time.
//
// Only CallLambda and TZActionRemove copy themselves (clone()); the others are run where the
// engine does not copy them. TZActionDelayTimeRandom keeps DelayTime's copy, a plain delay of
// the wait drawn last.

#include "engine/scene/action.h"
#include "engine/scene/action_interval.h"

#include <cstdint>
#include <functional>

namespace eng {
class Node;
} // namespace eng

// Every deferred callback is a delay followed by one of these.
class CallLambda : public eng::ActionInstant {
public:
    // Stores a copy of the function; an empty one makes the action do nothing.
    static CallLambda* create(const std::function<void()>& function);
    virtual bool initWithTarget(const std::function<void()>& function);
    // Calls the function when one is set.
    virtual void execute();

    CallLambda* clone() const override;
    void update(float t) override;

protected:
    std::function<void()> m_function;
};

// Removes the target from its parent with clean-up: its actions and timers stop.
class TZActionRemove : public eng::ActionInstant {
public:
    static TZActionRemove* create();
    TZActionRemove* clone() const override;
    void update(float t) override;
};

// Shows the node given at creation, not the target. The node is retained while the action
// lives, so a sequence outliving it stays safe.
class TZActionShow : public eng::ActionInstant {
public:
    static TZActionShow* create(eng::Node* node);
    bool init(eng::Node* node);
    ~TZActionShow() override;
    void update(float t) override;

private:
    eng::Node* m_node = nullptr;
};

// Hides the node given at creation, not the target; retained like TZActionShow's.
class TZActionHide : public eng::ActionInstant {
public:
    static TZActionHide* create(eng::Node* node);
    bool init(eng::Node* node);
    ~TZActionHide() override;
    void update(float t) override;

private:
    eng::Node* m_node = nullptr;
};

class TZActionSetZOrder : public eng::ActionInstant {
public:
    static TZActionSetZOrder* create(int zOrder);
    bool init(int zOrder);
    void update(float t) override;

private:
    int m_zOrder = 0;
};

// Stops one playing effect through TZUtils::stopEffect.
class TZActionStopEffect : public eng::ActionInstant {
public:
    static TZActionStopEffect* create(uint32_t soundId);
    bool init(uint32_t soundId);
    void update(float t) override;

private:
    uint32_t m_soundId = 0;
};

// Waits min + TZUtils::randomInt(n) / 10000 seconds, n = (max - min) * 10000 truncated; drawn at
// creation and again on every start, so a repeated sequence waits anew each time. A range
// below 0.0001 s (n <= 0) waits min.
class TZActionDelayTimeRandom : public eng::DelayTime {
public:
    static TZActionDelayTimeRandom* create(float min, float max);
    bool init(float min, float max);
    void startWithTarget(eng::Node* target) override;

private:
    void drawDuration();

    float m_min = 0;
    float m_max = 0;
};
