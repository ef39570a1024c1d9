/*
 * Builds each fade as a list of steps in which the optional ones are left out, so a delay of 0 or
 * less adds no wait and an unset callback adds no call.
 */
#include "toolkit/base/tz_fade_actions.h"

#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <utility>
#include <vector>

eng::Sequence* tzFadeInSequence(float duration, float delay, std::function<void()> done) {
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        steps.push_back(eng::DelayTime::create(delay));
    }
    // Placed after the wait, so a node hidden beforehand stays hidden until the delay is over.
    steps.push_back(eng::Show::create());
    steps.push_back(eng::FadeIn::create(duration));
    if (done) {
        steps.push_back(eng::CallFunc::create(std::move(done)));
    }
    return eng::Sequence::create(steps);
}

eng::Sequence* tzFadeOutSequence(float duration, float delay, bool hideAtEnd) {
    std::vector<eng::FiniteTimeAction*> steps;
    if (delay > 0) {
        steps.push_back(eng::DelayTime::create(delay));
    }
    steps.push_back(eng::FadeOut::create(duration));
    if (hideAtEnd) {
        steps.push_back(eng::Hide::create());
    }
    return eng::Sequence::create(steps);
}
