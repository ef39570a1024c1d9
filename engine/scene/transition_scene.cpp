/*
 * Runs the handover between two scenes: onEnter() starts the incoming one, visit() draws one of
 * the two, and finish() retires the outgoing one and tells the director. Until m_finished is set,
 * onExit() and cleanup() pass on to the inner scenes; afterwards they leave them alone.
 */
#include "engine/scene/transition_scene.h"

#include "engine/core/log.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"

namespace eng {

namespace {

void setTouchDispatch(bool on) {
    Director::getInstance()->getTouchDispatcher()->setDispatchEvents(on);
}

} // namespace

TransitionScene::~TransitionScene() {
    safeRelease(m_inScene);
    safeRelease(m_outScene);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene) {
        log("TransitionScene: null incoming scene");
        return false;
    }
    // Negated so that NaN, which fails every comparison, is refused too.
    if (!(duration >= 0)) {
        log("TransitionScene: invalid duration %g", duration);
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    m_duration = duration;
    assignRetained(m_inScene, scene);
    return true;
}

void TransitionScene::setOutScene(Scene* scene) {
    assignRetained(m_outScene, scene);
}

void TransitionScene::exitScene(Scene* scene) {
    scene->onExitTransitionDidStart();
    scene->onExit();
    scene->cleanup();
}

void TransitionScene::onEnter() {
    setTouchDispatch(false);
    Scene::onEnter();
    m_inScene->onEnter();
}

void TransitionScene::onExit() {
    // After finish() the incoming scene runs on under the director and must not be exited here.
    if (!m_finished) {
        m_inScene->onExitTransitionDidStart();
        m_inScene->onExit();
        if (m_outScene) {
            m_outScene->onExitTransitionDidStart();
            m_outScene->onExit();
        }
    }
    Scene::onExit();
    setTouchDispatch(true);
}

void TransitionScene::cleanup() {
    if (!m_finished) {
        m_inScene->cleanup();
        if (m_outScene) {
            m_outScene->cleanup();
        }
    }
    Scene::cleanup();
}

void TransitionScene::visit() {
    if (!isVisible()) {
        return;
    }
    // Without an outgoing scene, only this scene's own children are drawn until the switch.
    if (Scene* shown = m_inSceneShown ? m_inScene : m_outScene) {
        shown->visit();
    }
    Scene::visit();
}

void TransitionScene::finish() {
    if (m_finished || !isRunning()) {
        return;
    }
    // Set before the callbacks below, so that a finish() made from one of them returns at once.
    m_finished = true;
    m_inSceneShown = true;
    if (m_outScene) {
        exitScene(m_outScene);
        safeRelease(m_outScene);
    }
    m_inScene->onEnterTransitionDidFinish();
    setTouchDispatch(true);
    Director::getInstance()->finishTransition(this);
}

} // namespace eng
