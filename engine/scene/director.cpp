/*
 * Drives each frame and owns the handover between scenes. Scene changes are only recorded when
 * requested and take effect at the start of stepFrame, so a scene is not torn down in the middle
 * of its own update or visit. The running and pending scene pointers each hold one reference,
 * which moves from one to the other or is released as scenes change. mainLoop only measures time
 * and hands it to stepFrame, which also serves callers that supply their own dt. Most methods must
 * run on the main thread, while runOnMainThread goes through the queue.
 */
#include "engine/scene/director.h"

#include "engine/core/autorelease_pool.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/main_thread.h"
#include "engine/input/keypad_dispatcher.h"
#include "engine/input/touch.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/action_manager.h"
#include "engine/scene/frame_renderer.h"
#include "engine/scene/matrix_stack.h"
#include "engine/scene/null_view.h"
#include "engine/scene/scene.h"
#include "engine/scene/scheduler.h"
#include "engine/scene/transition_scene.h"

#include <algorithm>
#include <utility>

namespace eng {

namespace {

// The height is looked up at each call, so a new view or design size needs no new installation.
// The provider must not be called while the Director constructor runs, because getInstance() would
// then re-enter the initialization of its own static.
void installTouchHeight() {
    setTouchViewHeightProvider([] { return Director::getInstance()->getWinSize().height; });
}

} // namespace

Director* Director::getInstance() {
    static Director* instance = new Director();
    return instance;
}

Director::Director()
    : m_scheduler(new Scheduler()), m_actionManager(new ActionManager()),
      m_touchDispatcher(TouchDispatcher::create()), m_keypadDispatcher(KeypadDispatcher::create()) {
    m_touchDispatcher->retain();
    m_keypadDispatcher->retain();
    // The view is wired to the touch dispatcher here, so the dispatcher has to exist first.
    installDefaultView();
    installTouchHeight();
}

void Director::resetForTests() {
    ENG_ASSERT_MAIN_THREAD();
    Director* director = getInstance();
    // The scene goes first because its exit and cleanup hooks may still use the services. Whatever
    // those hooks schedule or post is then cleared by the steps below.
    director->purgeRunningScene();
    director->m_scheduler->unscheduleAll();
    director->m_actionManager->removeAllActions();
    director->m_touchDispatcher->removeAllDelegates();
    director->m_touchDispatcher->setDispatchEvents(true);
    director->m_keypadDispatcher->removeAllDelegates();
    MainThreadQueue::getInstance()->clear();
    matrixStack(MatrixMode::Projection).reset();
    matrixStack(MatrixMode::ModelView).reset();
    director->m_endRequested = false;
    director->m_ended = false;
    director->m_animating = true;
    director->m_paused = false;
    director->m_displayStats = false;
    director->m_animationInterval = 1.0 / 60;
    director->m_deltaTime = 0;
    director->m_totalFrames = 0;
    director->m_drawCallsInFrame = 0;
    director->m_renderer = nullptr;
    director->m_drawCalls = 0;
    director->m_lastFrameTime = -1;
    // Someone else may still retain the outgoing view, so its tracked touches are dropped before
    // it is replaced.
    if (director->m_view) {
        director->m_view->resetTouches();
    }
    director->installDefaultView();
    installTouchHeight();
    // Draining comes last so that objects autoreleased by the steps above are let go as well.
    PoolManager::getInstance()->drainCurrent();
}

void Director::runWithScene(Scene* scene) {
    ENG_ASSERT_MAIN_THREAD();
    if (!scene) {
        log("Director::runWithScene: null scene");
        return;
    }
    if (m_runningScene) {
        log("Director::runWithScene: a scene is already running; use replaceScene");
        return;
    }
    scene->retain();
    // Set before the enter hooks, so code they call already sees this scene through
    // getRunningScene().
    m_runningScene = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    ENG_ASSERT_MAIN_THREAD();
    if (!scene) {
        log("Director::replaceScene: null scene");
        return;
    }
    assignRetained(m_nextScene, scene);
}

void Director::end() {
    ENG_ASSERT_MAIN_THREAD();
    m_endRequested = true;
}

void Director::stopAnimation() {
    ENG_ASSERT_MAIN_THREAD();
    m_animating = false;
}

void Director::startAnimation() {
    ENG_ASSERT_MAIN_THREAD();
    m_animating = true;
    // The time spent stopped is not a frame's worth of time.
    m_lastFrameTime = -1;
}

void Director::pause() {
    ENG_ASSERT_MAIN_THREAD();
    m_paused = true;
}

void Director::resume() {
    ENG_ASSERT_MAIN_THREAD();
    m_paused = false;
}

void Director::setAnimationInterval(double seconds) {
    if (seconds <= 0) {
        log("Director::setAnimationInterval: invalid interval %g", seconds);
        return;
    }
    m_animationInterval = seconds;
}

void Director::setOpenGLView(GLView* view) {
    ENG_ASSERT_MAIN_THREAD();
    if (!view) {
        log("Director::setOpenGLView: null view");
        return;
    }
    // The old view is detached before its reference is dropped below, since that release may
    // destroy it. If it lives on elsewhere, its touches no longer reach this dispatcher.
    if (m_view && m_view != view) {
        m_view->setTouchDispatcher(nullptr);
    }
    assignRetained(m_view, view);
    m_view->setTouchDispatcher(m_touchDispatcher);
}

void Director::setViewport() {
    if (m_renderer && m_view) {
        m_renderer->applyViewport(m_view->getViewPortRect());
    }
}

void Director::addPurgeHandler(std::function<void()> handler) {
    m_purgeHandlers.push_back(std::move(handler));
}

void Director::purgeCachedData() {
    ENG_ASSERT_MAIN_THREAD();
    for (const auto& handler : m_purgeHandlers) {
        handler();
    }
}

Size Director::getWinSize() const {
    return m_view ? m_view->getDesignResolutionSize() : Size();
}

Size Director::getWinSizeInPixels() const {
    return getWinSize() * getContentScaleFactor();
}

Size Director::getVisibleSize() const {
    return m_view ? m_view->getVisibleSize() : Size();
}

Point Director::getVisibleOrigin() const {
    return m_view ? m_view->getVisibleOrigin() : Point();
}

void Director::runOnMainThread(std::function<void()> function) {
    MainThreadQueue::getInstance()->post(std::move(function));
}

void Director::stepFrame(float dt) {
    ENG_ASSERT_MAIN_THREAD();
    if (m_ended) {
        return;
    }
    // The scene change precedes the queue, so posted functions already see the new running scene.
    // A replaceScene made by one of them waits for the next frame.
    applyPendingScene();
    MainThreadQueue::getInstance()->runPending();
    if (m_animating) {
        // A negative dt counts as 0, so timers and actions do not run backwards.
        m_deltaTime = std::max(0.0f, dt);
        m_drawCallsInFrame = 0;
        if (!m_paused) {
            m_scheduler->update(m_deltaTime);
            m_actionManager->update(m_deltaTime);
        }
        drawScene();
        ++m_totalFrames;
    }
    // Checked after the drawing, so the frame that asked to end is still completed. The ended flag
    // is set before the purge, so exit hooks already read isEnded() as true.
    if (m_endRequested) {
        m_endRequested = false;
        m_ended = true;
        purgeRunningScene();
    }
    PoolManager::getInstance()->drainCurrent();
}

void Director::mainLoop() {
    const double now = Clock::monoSeconds();
    const double dt = m_lastFrameTime < 0 ? 0 : now - m_lastFrameTime;
    m_lastFrameTime = now;
    stepFrame(static_cast<float>(dt));
}

void Director::applyPendingScene() {
    // The pending scene stays stored while a transition runs, and this test is repeated at each
    // frame start until finishTransition has replaced the transition.
    if (!m_nextScene || dynamic_cast<TransitionScene*>(m_runningScene)) {
        return;
    }
    Scene* next = m_nextScene;
    m_nextScene = nullptr;
    if (auto* transition = dynamic_cast<TransitionScene*>(next)) {
        // The old scene keeps running inside the transition until it finishes.
        transition->setOutScene(m_runningScene);
        // The director lets go only after the transition has been given the scene; in the reverse
        // order the scene could be destroyed before the handover.
        safeRelease(m_runningScene);
    } else if (Scene* old = m_runningScene) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        // Cleared before the release, so code run by the scene's destructor cannot get the dying
        // scene from getRunningScene().
        m_runningScene = nullptr;
        old->release();
    }
    // The reference replaceScene took moves here with the pointer, so no further retain is needed.
    m_runningScene = next;
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Director::finishTransition(TransitionScene* transition) {
    // A transition that is no longer the running scene, for instance after a purge, must not
    // install its incoming scene.
    if (m_runningScene != transition) {
        return;
    }
    Scene* incoming = transition->getInScene();
    // Retained before the transition exits and cleans up, as those steps may drop the transition's
    // own hold on it. This becomes the director's reference; the one on the transition is given up
    // through the autorelease at the end.
    incoming->retain();
    m_runningScene = incoming;
    transition->onExitTransitionDidStart();
    transition->onExit();
    transition->cleanup();
    // It is still inside its own last step: release it with the frame's pool.
    transition->autorelease();
}

void Director::loadFrameMatrices() {
    const Size win = getWinSize();
    MatrixStack& projection = matrixStack(MatrixMode::Projection);
    // Only the top matrix is replaced. With a win size of 480 x 320, x runs from 0 at the left to
    // 480 and y from 0 at the bottom to 320.
    projection.load(Mat4::orthographic(0, win.width, 0, win.height, -1024, 1024));
    matrixStack(MatrixMode::ModelView).loadIdentity();
}

void Director::setupFrame() {
    ENG_ASSERT_MAIN_THREAD();
    loadFrameMatrices();
    if (m_renderer) {
        m_renderer->setupFrame();
    }
}

void Director::drawScene() {
    loadFrameMatrices();
    if (m_renderer) {
        m_renderer->beginFrame();
    }
    if (m_runningScene) {
        m_runningScene->visit();
    }
    if (m_renderer) {
        m_renderer->endFrame();
    }
    // Copied after endFrame, so draws the renderer makes there are counted too.
    m_drawCalls = m_drawCallsInFrame;
    if (m_view) {
        m_view->swapBuffers();
    }
}

void Director::purgeRunningScene() {
    // The pending scene has not been entered by the director, so it is released without the exit
    // hooks.
    safeRelease(m_nextScene);
    if (Scene* scene = m_runningScene) {
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
        m_runningScene = nullptr;
        scene->release();
    }
}

void Director::installDefaultView() {
    NullView* view = NullView::create();
    view->setDesignResolutionSize(NullView::kDefaultWidth, NullView::kDefaultHeight,
                                  ResolutionPolicy::NO_BORDER);
    setOpenGLView(view);
}

} // namespace eng
