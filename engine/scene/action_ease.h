#pragma once
// Easings: wrappers that run an interval action on a reshaped time, o = 1.70158.
//   EaseSineIn   1 - cos(t pi / 2)
//   EaseSineOut  sin(t pi / 2)
//   EaseBackIn   t^2 ((o + 1) t - o)
//   EaseBackOut  u = t - 1, u^2 ((o + 1) u + o) + 1

#include "engine/scene/action.h"

namespace eng {

class ActionEase : public ActionInterval {
public:
    bool init(ActionInterval* action);
    ~ActionEase() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return m_inner; }
    virtual float ease(float t) const = 0;

protected:
    ActionInterval* m_inner = nullptr;
};

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);
    EaseSineIn* clone() const override;
    float ease(float t) const override;
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    EaseSineOut* clone() const override;
    float ease(float t) const override;
};

class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);
    EaseBackIn* clone() const override;
    float ease(float t) const override;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    EaseBackOut* clone() const override;
    float ease(float t) const override;
};

} // namespace eng
