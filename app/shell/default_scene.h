#pragma once
// The splash: the first scene of the run. It builds the home scene as soon as it is on screen
// and replaces itself with it, without a transition, once it has been shown for its minimum
// time (none on the "Google" and "Amazon" stores, else 1000 ms from its init).

#include "engine/render/layer.h"

#include <cstdint>

namespace eng {
class Scene;
}

class DefaultScene : public eng::Layer {
public:
    // Java action sent once the home scene replaces the splash.
    static constexpr int kActionSplashDone = 14;
    static constexpr int64_t kMinimumDisplayMs = 1000;

    // An engine scene holding a new splash layer (none when its init fails).
    static eng::Scene* scene();

    ~DefaultScene() override;
    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onGotoNextSceneTimer(float elapsed);

private:
    int64_t m_startTime = 0;
    eng::Scene* m_nextScene = nullptr;
};
