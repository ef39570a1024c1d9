#pragma once
// Instant actions that reach the target's toolkit mixin. On a target that is not a toolkit
// sprite or layer they do nothing.

#include "engine/scene/action.h"

// setEnabled(enabled, recursive) on the target's mixin, so the carrier also updates its
// disabled look.
class TZActionSetEnabled : public eng::ActionInstant {
public:
    static TZActionSetEnabled* create(bool enabled, bool recursive);
    bool init(bool enabled, bool recursive);
    void update(float t) override;

private:
    bool m_enabled = true;
    bool m_recursive = false;
};

// setUserTag(tag) on the target's mixin.
class TZActionSetUserTag : public eng::ActionInstant {
public:
    static TZActionSetUserTag* create(float tag);
    bool init(float tag);
    void update(float t) override;

private:
    float m_tag = -1;
};
