/*
 * Checks how TZUtils::showScene hands scenes to the director. A scene with a positive duration is
 * wrapped in a fade, one with zero or a negative duration is shown directly, and a ready-made
 * transition is used as it is. Each test asks for the scene, steps a frame and then reads the
 * running scene.
 */
#include "app/utils/tz_utils.h"

#include "engine/render/transition_fade.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

namespace {

using TZUtilsScene = hltest::SceneTest;

TEST_F(TZUtilsScene, ShowSceneWithADurationFades) {
    eng::Scene* next = eng::Scene::create();
    TZUtils::showScene(next, 0.6f);
    stepFrame();
    auto* fade = dynamic_cast<eng::TransitionFade*>(director()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->getInScene(), next);
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.6f);
    // After 0.5 of the 0.6 seconds the fade is still running; another 0.2 makes 0.7, past its end.
    stepSeconds(0.5);
    EXPECT_EQ(director()->getRunningScene(), fade);
    stepSeconds(0.2);
    EXPECT_EQ(director()->getRunningScene(), next);
}

TEST_F(TZUtilsScene, ShowSceneWithZeroReplacesAtOnce) {
    eng::Scene* next = eng::Scene::create();
    TZUtils::showScene(next, 0);
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), next);
}

TEST_F(TZUtilsScene, ShowSceneTakesATransitionAsItIs) {
    eng::Scene* next = eng::Scene::create();
    eng::TransitionFade* fade = eng::TransitionFade::create(0.2f, next);
    TZUtils::showScene(fade);
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), fade);
    stepSeconds(0.3);
    EXPECT_EQ(director()->getRunningScene(), next);
}

TEST_F(TZUtilsScene, ShowSceneRefusesNullAndShowsDespiteABadDuration) {
    hltest::LogCapture log;
    eng::Scene* running = director()->getRunningScene();
    TZUtils::showScene(nullptr, 0.5f);
    // The cast selects the overload that takes a transition, which logs its own message.
    TZUtils::showScene(static_cast<eng::TransitionScene*>(nullptr));
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), running);
    EXPECT_TRUE(log.containsFragment("TZUtils::showScene: no scene"));
    EXPECT_TRUE(log.containsFragment("TZUtils::showScene: no transition"));

    eng::Scene* next = eng::Scene::create();
    // A negative duration must not lose the scene: it is running after one frame, without a fade.
    TZUtils::showScene(next, -1);
    stepFrame();
    EXPECT_EQ(director()->getRunningScene(), next);
}

} // namespace
