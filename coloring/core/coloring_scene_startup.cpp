#include "coloring/coloring_scene.h"

bool ColoringScene::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    // Until the scene has its own back item, the back key leaves it for the library.
    setKeypadEnabled(true);
    return true;
}

void ColoringScene::onEnter() {
    eng::Layer::onEnter();
}

void ColoringScene::onEnterTransitionDidFinish() {
    eng::Layer::onEnterTransitionDidFinish();
}
