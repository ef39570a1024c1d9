/*
 * Lets a sequence change a node's enabled state or user tag: init keeps the values, and update
 * looks up the mixin from m_target at the moment the step runs.
 */
#include "toolkit/base/tz_toolkit_actions.h"

#include "toolkit/base/tz_base.h"

TZActionSetEnabled* TZActionSetEnabled::create(bool enabled, bool recursive) {
    return eng::create<TZActionSetEnabled>(enabled, recursive);
}

bool TZActionSetEnabled::init(bool enabled, bool recursive) {
    m_enabled = enabled;
    m_recursive = recursive;
    return true;
}

// The progress argument is ignored, since the whole change happens in one step.
void TZActionSetEnabled::update(float) {
    if (TZBase* base = TZBase::convertToTZBase(m_target)) {
        base->setEnabled(m_enabled, m_recursive);
    }
}

TZActionSetUserTag* TZActionSetUserTag::create(float tag) {
    return eng::create<TZActionSetUserTag>(tag);
}

bool TZActionSetUserTag::init(float tag) {
    m_tag = tag;
    return true;
}

void TZActionSetUserTag::update(float) {
    if (TZBase* base = TZBase::convertToTZBase(m_target)) {
        base->setUserTag(m_tag);
    }
}
