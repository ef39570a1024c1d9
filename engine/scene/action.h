#pragma once
// The action bases. An action changes its target node over time; the action manager steps it
// once per frame.
//
// Timing of an interval action: startWithTarget() when it is added; its first step applies
// update(0); later steps add dt to the elapsed time and apply update(elapsed / duration); the
// step on which the elapsed time reaches the duration (within kTimeTolerance) applies update(1)
// and the action is done. A duration of 0 applies update(1) on the first step. An instant
// applies update(1) on its first step.

#include "engine/core/object.h"

namespace eng {

class Node;

class Action : public Object {
public:
    static constexpr int kInvalidTag = -1;

    // An autoreleased copy, ready to start on another target; null (logged) for an action type
    // that defines no copy.
    virtual Action* clone() const;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    // Called when the action finishes or is removed; the target is forgotten.
    virtual void stop();
    virtual void step(float dt);
    // t is 0 at the start and 1 at the end; easings may go beyond either.
    virtual void update(float t);

    Node* getTarget() const { return m_target; }
    void setTarget(Node* target) { m_target = target; }
    // The node the action was started on, kept after stop().
    Node* getOriginalTarget() const { return m_originalTarget; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;
    int m_tag = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }

protected:
    float m_duration = 0;
};

class ActionInterval : public FiniteTimeAction {
public:
    bool initWithDuration(float duration);

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // Seconds accumulated since the first step.
    float getElapsed() const { return static_cast<float>(m_elapsed); }

protected:
    double m_elapsed = 0;
    bool m_firstTick = true;
};

class ActionInstant : public FiniteTimeAction {
public:
    bool init() { return true; }
    bool isDone() const override { return true; }
    void step(float dt) override;
};

} // namespace eng
