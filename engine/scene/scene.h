#pragma once
// The root of a running tree: a node the size of the window, positioned by its origin.

#include "engine/scene/node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    // Content size = the director's win size, anchor (0.5, 0.5), anchor ignored for position.
    bool init() override;
};

} // namespace eng
