// RQModalDialog: the show and close animations.
#include "toolkit/dialogs/rq_modal_dialog.h"

#include "toolkit/base/tz_node_children.h"

#include "app/utils/tz_actions.h"
#include "engine/render/layer_color.h"
#include "engine/scene/action_ease.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/director.h"

namespace {

// Slides, scales or simply switches the dialog's content in and out while the mask fades. Showing
// by type puts the content at its starting point and hands the motion to the overload that takes
// an action, which enables the content, puts the dialog on the stack and starts everything. The
// type is remembered, and closing without an action picks its animation from it. Both ways of
// closing end in beginClose, which refuses a second closing while one is running.
enum ShowType {
    kFromTop = 1,
    kFromBottom = 2,
    kFromLeft = 3,
    kScaled = 10,
    kAtOnce = 11,
};

eng::FiniteTimeAction* moveThenHide(float duration, const eng::Point& to) {
    return eng::Sequence::createWithTwoActions(eng::MoveTo::create(duration, to),
                                               eng::Hide::create());
}

} // namespace

void RQModalDialog::show(int type) {
    setDialogModeOff(false);
    m_showType = type;
    eng::Node* node = m_contentNode->nodeInstance();
    node->stopAllActions();
    const eng::Point saved = m_contentNode->getSavedPosition();
    node->setPosition(saved);

    const eng::Size window = eng::Director::getInstance()->getWinSize();
    const eng::Size size = m_contentNode->getContentScaleSize();
    const float duration = getShowDialogDurationTime();
    auto easedMove = [&] { return eng::EaseBackOut::create(eng::MoveTo::create(duration, saved)); };
    switch (type) {
    case kFromTop:
        // Half the height clears the edge for a centred anchor: a window 640 high and content 200
        // high give y = 640 + 100 plus the margin.
        node->setPositionY(window.height + size.height / 2 + kOutsideMargin);
        show(easedMove());
        break;
    case kFromBottom:
        node->setPositionY(-size.height / 2 - kOutsideMargin);
        show(easedMove());
        break;
    case kFromLeft:
        node->setPositionX(-size.width / 2 - kOutsideMargin);
        show(easedMove());
        break;
    case kScaled: {
        const float scale = m_contentNode->getSavedScaleX();
        node->setScale(scale * kScaleShowFactor);
        show(eng::EaseBackOut::create(eng::ScaleTo::create(duration, scale)));
        // Started after show, which stops the content's running actions; the final false keeps the
        // fade from stopping the scaling.
        m_contentNode->runActionFadeIn(duration, 0, true, 0, false);
        break;
    }
    case kAtOnce:
        show(eng::DelayTime::create(0));
        break;
    default:
        show(easedMove());
        break;
    }
}

// Leaves m_showType alone, so a dialog shown with a custom action still closes by the type of the
// last typed show.
void RQModalDialog::show(eng::FiniteTimeAction* action) {
    eng::Node* node = m_contentNode->nodeInstance();
    node->setVisible(false);
    m_contentNode->restoreSavedEnabled(true);
    // The restore writes the flags only; the disabled looks follow them here.
    refreshDisabledLooks(m_contentNode);
    // A close still under way (its hide, its removal) must not land on the dialog shown again.
    stopAllActions();
    setVisible(true);
    addModalDialogToArray(this);
    fitMaskToWindow();
    m_mask->stopAllActions();
    m_mask->runAction(eng::FadeTo::create(m_maskShowTime, m_maskOpacity));
    node->stopAllActions();
    node->runAction(eng::Sequence::createWithTwoActions(eng::Show::create(), action));
}

// Sets each flag to the value it already has, for the effect on the look. The recursion walks the
// children itself, so each keeps its own flag.
void RQModalDialog::refreshDisabledLooks(TZBase* node) {
    if (node->disabledSuffix) {
        node->setEnabled(node->isEnabled(), false);
    }
    forEachToolkitChild(node->nodeInstance(), [](TZBase* child) { refreshDisabledLooks(child); });
}

void RQModalDialog::close(bool remove) {
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    const eng::Size size = m_contentNode->getContentScaleSize();
    const eng::Point saved = m_contentNode->getSavedPosition();
    const float duration = getHideDialogDurationTime();
    switch (m_showType) {
    case kFromTop:
        beginClose(moveThenHide(duration, eng::Point(saved.x, window.height + size.height / 2 +
                                                                  kOutsideMargin)),
                   duration, remove);
        break;
    case kFromBottom:
        beginClose(moveThenHide(duration, eng::Point(saved.x, -size.height / 2 - kOutsideMargin)),
                   duration, remove);
        break;
    case kFromLeft:
        beginClose(moveThenHide(duration, eng::Point(window.width + size.width / 2 + kOutsideMargin,
                                                     saved.y)),
                   duration, remove);
        break;
    case kScaled:
        // The fade comes after beginClose because that stops the content's actions, and only if a
        // closing really began, since a repeated call would otherwise start a second fade.
        if (beginClose(eng::EaseBackIn::create(eng::ScaleTo::create(
                           duration, m_contentNode->getSavedScaleX() * kScaleShowFactor)),
                       duration, remove)) {
            m_contentNode->runActionFadeOut(duration, 0, true, 0, false);
        }
        break;
    case kAtOnce:
        beginClose(eng::DelayTime::create(0), 0, remove);
        break;
    default:
        beginClose(moveThenHide(duration, saved), duration, remove);
        break;
    }
}

// The hide follows delay, not the end of the action: a 0.5 s action with a delay of 0.2 disappears
// at 0.2 s.
void RQModalDialog::close(eng::FiniteTimeAction* action, float delay, bool remove) {
    beginClose(action, delay, remove);
}

bool RQModalDialog::beginClose(eng::FiniteTimeAction* action, float delay, bool remove) {
    m_contentNode->setEnabled(false, true);
    // The tagged hide exists from the start of a closing until it has run. A second close in that
    // time is dropped, along with its action and its remove flag.
    if (getActionByTag(kHideActionTag)) {
        return false;
    }
    // This may drop the last reference, so a caller without another owner must retain the dialog
    // first, as keyBackClicked does.
    removeModalDialogFromArray(this);
    stopAllActions();
    eng::Action* hide =
        eng::Sequence::createWithTwoActions(eng::DelayTime::create(delay), eng::Hide::create());
    hide->setTag(kHideActionTag);
    runAction(hide);

    m_mask->stopAllActions();
    m_mask->runAction(eng::FadeTo::create(m_maskShowTime, 0));

    if (remove) {
        // Counted from the same start as the hide: with a delay of 0.3 the dialog hides at 0.3 s
        // and is removed kRemoveDelay after that.
        runAction(eng::Sequence::create({eng::DelayTime::create(delay + kRemoveDelay),
                                         CallLambda::create([this] { doEventWillRemove(); }),
                                         TZActionRemove::create()}));
    }

    eng::Node* node = m_contentNode->nodeInstance();
    node->stopAllActions();
    node->runAction(action);
    // Reported as the closing animation starts, not when it ends.
    doEventOnClosed(remove);
    return true;
}

void RQModalDialog::doEventOnClosed(bool removed) {
    if (m_onClosed) {
        m_onClosed(this, removed);
    }
}

void RQModalDialog::doEventWillRemove() {}
