#include "coloring/coloring_scene.h"

#include "app/shell/loading.h"

ColoringScene::~ColoringScene() = default;

void ColoringScene::update(float dt) {
    eng::Layer::update(dt);
}

void ColoringScene::onExit() {
    eng::Layer::onExit();
}

void ColoringScene::keyBackClicked() {
    Loading::gotoScene(kBackSceneNo);
}
