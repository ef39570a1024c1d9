/*
 * A minimal application that shows one empty scene and logs the input reaching it. Launching sets
 * up the view and the frame interval, then hands a PlaceholderScene to the Director; the scene
 * listens to the touch and keypad dispatchers from onEnter to onExit.
 */
#include "host/placeholder_application.h"

#include "engine/core/log.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

namespace host {

namespace {

std::string describe(const eng::Point& p) {
    return eng::formatString("(%.1f, %.1f)", p.x, p.y);
}

} // namespace

PlaceholderScene* PlaceholderScene::create() {
    return eng::create<PlaceholderScene>();
}

// Both registrations hand out `this`, so each needs its matching removal in onExit.
void PlaceholderScene::onEnter() {
    eng::Director* director = eng::Director::getInstance();
    director->getTouchDispatcher()->addTargetedDelegate(this, 0, true);
    director->getKeypadDispatcher()->addDelegate(this);
    eng::Scene::onEnter();
}

void PlaceholderScene::onExit() {
    eng::Director* director = eng::Director::getInstance();
    director->getTouchDispatcher()->removeDelegate(this);
    director->getKeypadDispatcher()->removeDelegate(this);
    eng::Scene::onExit();
}

bool PlaceholderScene::ccTouchBegan(eng::Touch* touch, eng::Event*) {
    // The string from describe is a temporary that lives until the log call ends, so its c_str()
    // must not be kept beyond this statement.
    eng::log("placeholder: touch %d began at %s", touch->getID(),
             describe(touch->getLocation()).c_str());
    return true;
}

void PlaceholderScene::ccTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::log("placeholder: touch %d ended at %s", touch->getID(),
             describe(touch->getLocation()).c_str());
}

void PlaceholderScene::keyBackClicked() {
    eng::log("placeholder: back key");
}

bool PlaceholderApplication::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    // The design size is set before the scene is created and run, so code that reads it there
    // finds 768 by 1024.
    director->getOpenGLView()->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
    // The 1.0 matters: 1 / 60 in integers would be 0.
    director->setAnimationInterval(1.0 / 60);
    PlaceholderScene* scene = PlaceholderScene::create();
    if (!scene) {
        return false;
    }
    director->runWithScene(scene);
    return true;
}

void PlaceholderApplication::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
}

void PlaceholderApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
}

// Ownership passes to the caller, who sees only the eng::Application interface.
std::unique_ptr<eng::Application> createApplication() {
    return std::make_unique<PlaceholderApplication>();
}

} // namespace host
