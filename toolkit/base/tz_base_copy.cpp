// copyProperties: what a clone takes over from its source, in a fixed order.

#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"

// Hands the state of one mixin to another; if either pointer is null, nothing is changed. The
// selector setters run first and may raise clickAble and moveAble on the target, then the plain
// copies further down overwrite those flags with the source's values. Selection is applied through
// setIsSelected, after the suffix, file name and group it reads are in place. Without withEvents
// the handlers, touch flags, press effect settings and zoom limits stay as the target had them,
// while transform, selection and saved values are still taken over.
void TZBase::copyProperties(TZBase* source, TZBase* target, bool withEvents) {
    if (!source || !target) {
        return;
    }
    eng::Node* from = source->nodeInstance();
    eng::Node* to = target->nodeInstance();

    if (withEvents) {
        // Through the setters, so their flags apply as for any caller.
        eng::Object* handlerTarget = source->handlerTarget;
        // If the source has no handler target, the setters still store the selectors but the
        // target keeps the handlerTarget it already had.
        target->setOnTouchAble(handlerTarget, source->m_touchAbleSelector);
        target->setOnTouchAbleBefore(handlerTarget, source->m_touchAbleBeforeSelector);
        target->setOnClick(handlerTarget, source->m_clickSelector);
        target->setOnDblClick(handlerTarget, source->m_dblClickSelector);
        target->setOnMoveEnded(handlerTarget, source->m_moveEndedSelector);
        target->setOnTouchEnded(handlerTarget, source->m_touchEndedSelector);
        target->setOnMoving(handlerTarget, source->m_movingSelector);
        target->setOnBeforeMoving(handlerTarget, source->m_beforeMovingSelector);
        target->setOnWillMoveTo(handlerTarget, source->m_willMoveToSelector);
        // The function handlers go from field to field, because setOnClick and setOnWillMoveTo
        // would raise clickAble and moveAble even for an empty function.
        target->m_onTouchAbleBefore = source->m_onTouchAbleBefore;
        target->m_onTouchAble = source->m_onTouchAble;
        target->m_onClick = source->m_onClick;
        target->m_onDblClick = source->m_onDblClick;
        target->m_onBeforeMoving = source->m_onBeforeMoving;
        target->m_onWillMoveTo = source->m_onWillMoveTo;
        target->m_onMoving = source->m_onMoving;
        target->m_onMoveEnded = source->m_onMoveEnded;
        target->m_onTouchEnded = source->m_onTouchEnded;
    }

    to->setScaleX(from->getScaleX());
    to->setScaleY(from->getScaleY());
    to->setRotation(from->getRotation());
    to->setAnchorPoint(from->getAnchorPoint());
    to->setPosition(from->getPosition());
    to->setVisible(from->isVisible());

    if (withEvents) {
        // This must follow the setters above: a source with a click selector but clickAble off
        // gives a target with clickAble off.
        target->moveAble = source->moveAble;
        target->moveAbleX = source->moveAbleX;
        target->moveAbleY = source->moveAbleY;
        target->clickAble = source->clickAble;
        target->touchPriority = source->touchPriority;
        target->swallowTouches = source->swallowTouches;
        target->effectOnMove = source->effectOnMove;
        target->effectOnClick = source->effectOnClick;
        target->pressedColor = source->pressedColor;
        target->pressedOpacity = source->pressedOpacity;
        target->pressedByOpacity = source->pressedByOpacity;
        target->pressedByColor = source->pressedByColor;
    }

    // A source without a custom rectangle leaves the target's own rectangle in force.
    if (source->customizeTouchRectOn) {
        target->customizeTouchRectOn = true;
        target->customizeTouchRect = source->customizeTouchRect;
        target->customizeTouchRectInNode = source->customizeTouchRectInNode;
        target->customizeTouchRectInParent = source->customizeTouchRectInParent;
    }

    target->selectedEffect = source->selectedEffect;
    target->selectAble = source->selectAble;
    target->toggleGroup = source->toggleGroup;
    // A null suffix clears the target's suffix, so the setIsSelected call below then swaps no
    // texture.
    target->setSelectedSpriteSuffix(source->selectedSuffix ? source->selectedSuffix->c_str()
                                                           : nullptr,
                                    source->selectedFileName.c_str(), false);
    // If the source is selected, selectAble and in the toggle group, this call makes the target
    // the selected object and deselects the previous one.
    target->setIsSelected(source->isSelected, source->selectedEffect);

    if (withEvents) {
        target->zoomAble = source->zoomAble;
        target->rotateAble = source->rotateAble;
        target->zoomScaleMin = source->zoomScaleMin;
        target->zoomScaleMax = source->zoomScaleMax;
        // The selector is set only after setIsSelected, so the copying itself is not reported to
        // the source's selection handler.
        target->setOnSelected(source->handlerTarget, source->m_selectedSelector);
    }

    target->enabled = source->enabled;
    target->userData2 = source->userData2;
    target->invisibleTouchAble = source->invisibleTouchAble;
    target->relativeMove = source->relativeMove;
    target->userTag = source->userTag;
    target->savedPosition = source->savedPosition;
    target->savedScaleX = source->savedScaleX;
    target->savedScaleY = source->savedScaleY;
    target->savedZOrder = source->savedZOrder;
    target->savedRotate = source->savedRotate;
    target->savedEnabled = source->savedEnabled;
    target->savedVisible = source->savedVisible;
    target->savedOpacity = source->savedOpacity;
}
