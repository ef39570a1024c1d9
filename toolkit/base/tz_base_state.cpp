// Saved node state, the free tag and pointer, and the conversion from an engine node.

#include "engine/render/sprite.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"

namespace {

// Runs `step` on every toolkit child, in child order; other children are skipped with their
// subtrees.
template <class Step> void forEachToolkitChild(eng::Node* node, Step step) {
    eng::Array* children = node->getChildren();
    // The count is read again on each round, so the loop notices when a step shortens the child
    // list.
    for (unsigned i = 0; i < children->count(); ++i) {
        if (TZBase* child =
                TZBase::convertToTZBase(static_cast<eng::Node*>(children->objectAtIndex(i)))) {
            step(child);
        }
    }
}

// Sprites and labels have an opacity of their own; a layer's is only what it forwards.
bool hasOwnOpacity(eng::Node* node) {
    // The test covers eng::Sprite and what derives from it; other nodes are left out when opacity
    // is saved and restored.
    return dynamic_cast<eng::Sprite*>(node) != nullptr;
}

} // namespace

TZBase* TZBase::convertToTZBase(eng::Node* node) {
    // This casts sideways from the engine's node class to the mixin, which only a run-time check
    // can do. A null node gives null.
    auto* base = dynamic_cast<TZBase*>(node);
    if (!base) {
        return nullptr;
    }
    int kind = base->tzInstanceType();
    // TZBase itself reports kTZInstanceNone, so a class that does not override tzInstanceType is
    // treated as no toolkit node.
    return kind == kTZInstanceSprite || kind == kTZInstanceLayer ? base : nullptr;
}

int TZBase::nodeTZInstanceType(eng::Node* node) {
    TZBase* base = convertToTZBase(node);
    return base ? base->tzInstanceType() : kTZInstanceNone;
}

// Goes through the node, so a kind that convertToTZBase rejects is reported as kTZInstanceNone.
int TZBase::getTZInstanceType() {
    return nodeTZInstanceType(nodeInstance());
}

void TZBase::saveCurrentPosition() {
    savedPosition = nodeInstance()->getPosition();
}

// A positive duration starts an action and the node arrives later; otherwise the position is set
// before the call returns. The value is that of the last save, or of copyProperties.
void TZBase::restoreSavedPosition(float duration) {
    eng::Node* node = nodeInstance();
    if (duration > 0) {
        node->runAction(eng::MoveTo::create(duration, savedPosition));
    } else {
        node->setPosition(savedPosition);
    }
}

// Both axes are saved, so a stretched or mirrored node gets its shape back.
void TZBase::saveCurrentScale() {
    savedScaleX = nodeInstance()->getScaleX();
    savedScaleY = nodeInstance()->getScaleY();
}

void TZBase::restoreSavedScale(float duration) {
    eng::Node* node = nodeInstance();
    if (duration > 0) {
        node->runAction(eng::ScaleTo::create(duration, savedScaleX, savedScaleY));
    } else {
        node->setScaleX(savedScaleX);
        node->setScaleY(savedScaleY);
    }
}

// The z-order is a rank with no steps in between worth animating, so its restore takes no
// duration.
void TZBase::saveCurrentZOrder() {
    savedZOrder = nodeInstance()->getZOrder();
}

void TZBase::restoreSavedZOrder() {
    nodeInstance()->setZOrder(savedZOrder);
}

void TZBase::saveCurrentRotate() {
    savedRotate = nodeInstance()->getRotation();
}

void TZBase::restoreSavedRotate(float duration) {
    eng::Node* node = nodeInstance();
    if (duration > 0) {
        node->runAction(eng::RotateTo::create(duration, savedRotate));
    } else {
        node->setRotation(savedRotate);
    }
}

// Each node keeps its own saved flag. An enabled parent with a disabled child comes back just so,
// which one flag for the whole subtree could not do.
void TZBase::saveCurrentEnabled(bool recursive) {
    savedEnabled = enabled;
    if (recursive) {
        forEachToolkitChild(nodeInstance(), [](TZBase* child) { child->saveCurrentEnabled(true); });
    }
}

void TZBase::restoreSavedEnabled(bool recursive) {
    // Writes the field directly, so an override of setEnabled does not run.
    enabled = savedEnabled;
    if (recursive) {
        forEachToolkitChild(nodeInstance(),
                            [](TZBase* child) { child->restoreSavedEnabled(true); });
    }
}

void TZBase::saveCurrentVisible(bool recursive) {
    savedVisible = nodeInstance()->isVisible();
    if (recursive) {
        forEachToolkitChild(nodeInstance(), [](TZBase* child) { child->saveCurrentVisible(true); });
    }
}

// Use the same recursive value as for the save: a child that was not saved would be set from
// whatever its savedVisible last held.
void TZBase::restoreSavedVisible(bool recursive) {
    nodeInstance()->setVisible(savedVisible);
    if (recursive) {
        forEachToolkitChild(nodeInstance(),
                            [](TZBase* child) { child->restoreSavedVisible(true); });
    }
}

void TZBase::saveCurrentOpacity(bool recursive) {
    eng::Node* node = nodeInstance();
    // Only this node's own value is skipped for a layer. The recursion below still runs, so the
    // sprites under it are saved.
    if (hasOwnOpacity(node)) {
        savedOpacity = node->getOpacity();
    }
    if (recursive) {
        forEachToolkitChild(node, [](TZBase* child) { child->saveCurrentOpacity(true); });
    }
}

void TZBase::restoreSavedOpacity(bool recursive) {
    eng::Node* node = nodeInstance();
    // The same test as in the save, so a node whose opacity was not recorded does not have one
    // forced on it.
    if (hasOwnOpacity(node)) {
        node->setOpacity(savedOpacity);
    }
    if (recursive) {
        forEachToolkitChild(node, [](TZBase* child) { child->restoreSavedOpacity(true); });
    }
}
