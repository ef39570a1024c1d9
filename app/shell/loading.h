#pragma once
// The scene switcher. Loading::gotoScene(n) fades out of the running scene into a small loading
// screen, clears the caches while that screen is alone, builds scene n and fades into it. The
// colour of both fades and of the loading screen is s_sceneFadeColor, white again after every
// switch.

#include "engine/core/color.h"
#include "engine/render/layer.h"

namespace eng {
class Scene;
}

class Loading : public eng::Layer {
public:
    // Java actions sent around the switch.
    static constexpr int kActionSwitchBegins = 1003;
    static constexpr int kActionSwitchEnds = 1004;
    static constexpr float kFadeSeconds = 0.3f;
    static constexpr float kCleanUpDelay = 0.05f;

    static int s_nextSceneNo;
    static eng::Color3B s_sceneFadeColor;

    // An engine scene holding a new loading layer (none when its init fails).
    static eng::Scene* scene();
    // A number outside 1..16 logs "gotoScene: unknown scene N" and switches nothing.
    static void gotoScene(int number);

    ~Loading() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

private:
    // The clean-ups and the fade into the target, once the loading screen has been drawn.
    void showNextScene();
};
