#pragma once
// The placeholder application the host tests run in place of AppShell: one scene worth a
// screenshot (a background colour layer, a band, sprites of images generated here, one of
// them turning, a label in the default font and one in CJK) that also reports touches and the
// back key, so a scripted run shows that input arrives.

#include "engine/input/keypad_dispatcher.h"
#include "engine/input/touch_delegate.h"
#include "engine/scene/application.h"
#include "engine/scene/scene.h"

#include <memory>

namespace host {

class PlaceholderScene : public eng::Scene, public eng::TouchDelegate, public eng::KeypadDelegate {
public:
    static PlaceholderScene* create();
    // The colour layers always; the sprites and labels only when a GL renderer draws (they
    // need textures).
    bool init() override;

    void onEnter() override;
    void onExit() override;

    bool ccTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void ccTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void keyBackClicked() override;

private:
    void addSpritesAndLabels();
};

class PlaceholderApplication : public eng::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// A new placeholder application.
std::unique_ptr<eng::Application> createPlaceholderApplication();

} // namespace host
