#pragma once
// Actions that happen at once: visibility, placement, removal and callbacks.

#include "engine/core/geometry.h"
#include "engine/core/selectors.h"
#include "engine/scene/action.h"

#include <functional>

namespace eng {

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// Removes the target from its parent, with or without cleanup.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    bool init(bool cleanup);
    RemoveSelf* clone() const override;
    void update(float t) override;

private:
    bool m_cleanup = true;
};

class Place : public ActionInstant {
public:
    static Place* create(const Point& position);
    bool init(const Point& position);
    Place* clone() const override;
    void update(float t) override;

private:
    Point m_position;
};

// Calls a member function of a target object (retained until the action is destroyed) or a
// function.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(Object* target, SEL_CallFunc selector);
    static CallFunc* create(std::function<void()> function);
    bool init(Object* target, SEL_CallFunc selector);
    bool init(std::function<void()> function);
    ~CallFunc() override;
    CallFunc* clone() const override;
    void update(float t) override;
    virtual void execute();

protected:
    Object* m_selectorTarget = nullptr;
    SEL_CallFunc m_selector = nullptr;
    std::function<void()> m_function;
};

// The same, passing the action's target node.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(Object* target, SEL_CallFuncN selector);
    static CallFuncN* create(std::function<void(Node*)> function);
    bool init(Object* target, SEL_CallFuncN selector);
    bool init(std::function<void(Node*)> function);
    ~CallFuncN() override;
    CallFuncN* clone() const override;
    void update(float t) override;
    virtual void execute();

protected:
    Object* m_selectorTarget = nullptr;
    SEL_CallFuncN m_selector = nullptr;
    std::function<void(Node*)> m_function;
};

} // namespace eng
