#pragma once
// Walks the children of a carrier that are toolkit nodes (sprites and layers, subclasses
// included; labels and plain engine nodes are passed over), in child order, over a snapshot so
// a step may change the tree.

#include "toolkit/base/tz_base.h"

#include "engine/core/array.h"
#include "engine/scene/node.h"

template <class Step> void forEachToolkitChild(eng::Node* node, Step step) {
    for (eng::Object* object : node->getChildren()->snapshot()) {
        if (TZBase* child = TZBase::convertToTZBase(static_cast<eng::Node*>(object))) {
            step(child);
        }
    }
}
