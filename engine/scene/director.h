#pragma once
// The director: the running scene, the frame loop, the view's geometry and the per-frame
// services (scheduler, actions, touch and keypad dispatch, the main-thread queue).
//
// One frame, in order:
//   1. a pending replaceScene is applied (the old scene exits, is cleaned up and released; the
//      new one enters), unless a transition runs: then it waits for the transition's end. A
//      transition (transition_scene.h) takes the old scene inside it instead of exiting it;
//   2. the main-thread queue runs what was posted before the frame;
//   3. unless paused, the scheduler ticks (updates by priority, then timers), then the actions;
//   4. the projection stack's top becomes an orthographic projection of the win size, the
//      model-view top the identity, the frame renderer begins the frame, the running scene is
//      visited and the renderer ends the frame (without a renderer nothing is drawn);
//   5. the view presents the frame; then the autorelease pool is drained.
// While the animation is stopped a frame runs only 1, 2 and the drain: no tick, no draw, and
// the frame counter stays. While paused, frames are drawn and counted but no update, timer or
// action advances.
//
// Time: stepFrame(dt) takes dt as given, so a test's 30 steps of 1/60 s add up to 0.5 s
// within the scheduler's tolerance (the test harness also advances its ManualClock by dt).
// mainLoop() measures dt on eng::Clock; the first frame, and the first after startAnimation(),
// has dt 0.

#include "engine/core/geometry.h"
#include "engine/core/object.h"

#include <functional>
#include <utility>
#include <vector>

namespace eng {

class ActionManager;
class FrameRenderer;
class GLView;
class KeypadDispatcher;
class Scene;
class Scheduler;
class Texture2D;
class TouchDispatcher;
class TransitionScene;

class Director : public Object {
public:
    static Director* getInstance();
    // Ends the running scene and clears every per-run state: the scheduler, the actions, both
    // dispatchers, the main-thread queue, the matrix stacks, the counters and flags, the
    // autorelease pool; installs a fresh default NullView. Tests call it between cases.
    static void resetForTests();

    // Scenes.
    // Enters the scene at once (onEnter, then onEnterTransitionDidFinish). Only when no scene
    // runs; otherwise a logged failure.
    void runWithScene(Scene* scene);
    // Applied at the start of the next frame; a second call before then replaces the first.
    // While a transition runs it waits, and is applied at the first frame start after its end.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return m_runningScene; }

    // Loop control.
    // The loop stops at the end of the frame in progress (or of the next frame when called
    // between frames); the running scene then exits and is released.
    void end();
    bool isEnded() const { return m_ended; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return m_animationInterval; }
    // Kept for the application; no overlay is drawn.
    void setDisplayStats(bool display) { m_displayStats = display; }
    bool isDisplayStats() const { return m_displayStats; }
    // The glyphs of a statistics display ('.', '/', '0'..'9' in 12 x 32 cells of one row),
    // made by the text layer each time the GL renderer starts (engine/text/stats_texture.h);
    // null until then. The text layer owns it; the director only hands it out, and keeps it
    // through resetForTests.
    Texture2D* getStatsTexture() const { return m_statsTexture; }
    void setStatsTexture(Texture2D* texture) { m_statsTexture = texture; }

    // The view (retained); its touch entry points feed this director's dispatcher.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return m_view; }

    // The renderer of every frame's drawing (not owned); null for the null renderer.
    void setFrameRenderer(FrameRenderer* renderer) { m_renderer = renderer; }
    FrameRenderer* getFrameRenderer() const { return m_renderer; }
    // Applies the design viewport again (code that set its own glViewport restores it so).
    void setViewport();
    // Sets now the state a frame visits the running scene in: the projection of the win size,
    // the model-view identity and the renderer's per-frame GL state (viewport, blend
    // equation), without clearing or binding anything. Code that draws the running scene into
    // a framebuffer of its own (a capture of the screen) calls it after binding that one.
    void setupFrame();

    // Caches that purgeCachedData() empties (unused textures, unused sprite frames, glyph
    // caches) register here; each handler runs once per purge, in registration order.
    void addPurgeHandler(std::function<void()> handler);
    void purgeCachedData();

    // Geometry, in design points.
    Size getWinSize() const;
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    float getContentScaleFactor() const { return 1; }

    // Timing.
    float getDeltaTime() const { return m_deltaTime; }
    unsigned long getTotalFrames() const { return m_totalFrames; }

    Scheduler* getScheduler() const { return m_scheduler; }
    ActionManager* getActionManager() const { return m_actionManager; }
    TouchDispatcher* getTouchDispatcher() const { return m_touchDispatcher; }
    KeypadDispatcher* getKeypadDispatcher() const { return m_keypadDispatcher; }

    // Draw calls: the renderer adds them while drawing; getDrawCalls() is the last frame's.
    void addDrawCalls(unsigned count) {
        m_drawCallsInFrame += count;
        if (m_drawObserver) {
            m_drawObserver();
        }
    }
    // Runs right after every draw the renderer counts, with the draw's GL state still bound
    // (the GL draw checks use it); an empty function stops it.
    void setDrawObserver(std::function<void()> observer) { m_drawObserver = std::move(observer); }
    unsigned getDrawCalls() const { return m_drawCalls; }
    // The draws added so far in the frame being drawn (or since the last frame ended).
    unsigned getDrawCallsInFrame() const { return m_drawCallsInFrame; }

    // Any thread: runs `function` on the main thread at the start of the next frame.
    void runOnMainThread(std::function<void()> function);

    // One frame of dt seconds (the headless entry point). Does nothing once the loop ended.
    void stepFrame(float dt);
    // One frame timed by eng::Clock.
    void mainLoop();

private:
    friend class TransitionScene;

    // The one instance lives for the whole process.
    Director();

    void applyPendingScene();
    // The transition's last step: its incoming scene becomes the running scene.
    void finishTransition(TransitionScene* transition);
    void drawScene();
    void loadFrameMatrices();
    void purgeRunningScene();
    void installDefaultView();

    Scene* m_runningScene = nullptr;
    Scene* m_nextScene = nullptr;
    GLView* m_view = nullptr;
    FrameRenderer* m_renderer = nullptr;
    Texture2D* m_statsTexture = nullptr;
    std::vector<std::function<void()>> m_purgeHandlers;
    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    TouchDispatcher* m_touchDispatcher = nullptr;
    KeypadDispatcher* m_keypadDispatcher = nullptr;

    bool m_endRequested = false;
    bool m_ended = false;
    bool m_animating = true;
    bool m_paused = false;
    bool m_displayStats = false;
    double m_animationInterval = 1.0 / 60;
    float m_deltaTime = 0;
    unsigned long m_totalFrames = 0;
    unsigned m_drawCallsInFrame = 0;
    unsigned m_drawCalls = 0;
    std::function<void()> m_drawObserver;
    // For mainLoop: the clock reading of the previous frame, or negative to take dt 0.
    double m_lastFrameTime = -1;
};

} // namespace eng
