/*
 * Creates a scene whose content size is read from the director once, during init, and not followed
 * afterwards here.
 */
#include "engine/scene/scene.h"

#include "engine/scene/director.h"

namespace eng {

Scene* Scene::create() {
    return eng::create<Scene>();
}

bool Scene::init() {
    if (!Node::init()) {
        return false;
    }
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Point(0.5f, 0.5f));
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

} // namespace eng
