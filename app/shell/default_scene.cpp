/*
 * Shows the splash while the home scene is built behind it, then swaps the two. The build starts
 * when the splash has fully entered and blocks until it is done; its time counts towards the
 * minimum display time. The layer holds a reference to the built scene until the swap or its own
 * destruction.
 */
#include "app/shell/default_scene.h"

#include "app/shell/scene_registry.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

eng::Scene* DefaultScene::scene() {
    eng::Scene* scene = eng::Scene::create();
    if (DefaultScene* layer = eng::create<DefaultScene>()) {
        scene->addChild(layer);
    }
    return scene;
}

DefaultScene::~DefaultScene() {
    eng::safeRelease(m_nextScene);
}

bool DefaultScene::init() {
    if (!eng::Layer::init()) {
        return false;
    }
    m_startTime = TZUtils::millisecond();
    return true;
}

void DefaultScene::onEnterTransitionDidFinish() {
    eng::Layer::onEnterTransitionDidFinish();
    eng::assignRetained(m_nextScene, SceneRegistry::build(SceneRegistry::kFirstScene));
    const std::string store = TZUtils::getPlatformStoreName();
    const int64_t extra = (store == "Google" || store == "Amazon") ? 0 : kMinimumDisplayMs;
    // Outside the two stores, a splash created at 5000 ms with its home scene ready at 5400 ms
    // waits 600 ms more, passed on as 0.6 seconds. A build that takes a second or longer switches
    // at once.
    const int64_t remaining = m_startTime + extra - TZUtils::millisecond();
    if (remaining <= 0) {
        onGotoNextSceneTimer(0);
    } else {
        scheduleOnce(schedule_selector(DefaultScene::onGotoNextSceneTimer),
                     static_cast<float>(remaining) / 1000.0f);
    }
}

void DefaultScene::onGotoNextSceneTimer(float) {
    if (m_nextScene) {
        eng::Director::getInstance()->replaceScene(m_nextScene);
    } else {
        eng::log("DefaultScene: no home scene was built; the splash stays");
    }
    TZUtils::callaction_void(kActionSplashDone, "");
    eng::safeRelease(m_nextScene);
}
