#pragma once
// A scene that replaces the running scene over a duration: given to Director::replaceScene, it
// becomes the running scene with the outgoing one and the incoming one inside it.
//
// Events, in order: (1) when it starts, the incoming scene gets onEnter; (2) when it finishes,
// the outgoing scene gets onExitTransitionDidStart and onExit (and is cleaned up); (3) the
// incoming scene gets onEnterTransitionDidFinish; (4) the director makes the incoming scene the
// running one. Touch dispatch is off from the start to the finish. A replaceScene made
// meanwhile waits for the finish and is applied at the next frame start.
//
// It draws the outgoing scene until hideOutShowIn(), then the incoming one, and its own
// children above either. Subclasses run what they show and call finish() at the end.

#include "engine/scene/scene.h"

namespace eng {

class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

    // Retains `scene`; false (and a log line) for a null scene or a negative duration.
    bool initWithDuration(float duration, Scene* scene);

    float getDuration() const { return m_duration; }
    Scene* getInScene() const { return m_inScene; }
    // The scene that ran when the transition started; null when none did.
    Scene* getOutScene() const { return m_outScene; }
    bool isFinished() const { return m_finished; }

    void onEnter() override;
    // Ending before the finish (the director ends or is reset) exits both scenes inside.
    void onExit() override;
    void cleanup() override;
    void visit() override;

protected:
    // From now on the incoming scene is drawn in place of the outgoing one.
    void hideOutShowIn() { m_inSceneShown = true; }
    // Events (2) to (4); does nothing a second time.
    void finish();

private:
    friend class Director;

    // The director hands over the scene being replaced (retained here).
    void setOutScene(Scene* scene);
    static void exitScene(Scene* scene);

    float m_duration = 0;
    Scene* m_inScene = nullptr;
    Scene* m_outScene = nullptr;
    bool m_inSceneShown = false;
    bool m_finished = false;
};

} // namespace eng
