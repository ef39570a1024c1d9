// The scene switcher and the stand-in scenes on the steppable director: the loading screen,
// the order of the Java actions and clean-ups, the timeline and the numbers it refuses.

#include "app/shell/loading.h"
#include "app/tests/app_shell_fixture.h"

#include "engine/core/array.h"
#include "engine/image/image.h"
#include "engine/render/layer_color.h"
#include "engine/render/transition_fade.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

namespace {

// Notes each fire in the shared call log, so fires and calls into other layers can be ordered.
class OrderedHost : public apptest::ScriptedPlatformHost {
public:
    // The note is written before the base class handles the action, so anything logged during that
    // handling stands after the fire that caused it.
    void callVoid(int action, const std::string& parameter) override {
        AppCallLog::note("fire " + std::to_string(action));
        ScriptedPlatformHost::callVoid(action, parameter);
    }
};

class LoadingTest : public hltest::SceneTest {
protected:
    LoadingTest() {
        apptest::resetAppState();
        apptest::registerStandIns();
    }
    // Members are destroyed after this body, so the host is still in place while the director and
    // the app state are torn down.
    ~LoadingTest() override {
        eng::Director::resetForTests();
        apptest::resetAppState();
    }

    // Looks at the first child of the running scene. No running scene, a childless one and a first
    // child of another type all give nullptr, so callers use it as a yes-or-no test.
    template <class T> T* runningLayer() const {
        eng::Scene* running = director()->getRunningScene();
        if (!running || running->getChildrenCount() == 0) {
            return nullptr;
        }
        return dynamic_cast<T*>(running->getChildren()->objectAtIndex(0));
    }
    int runningStandIn() const {
        StandInScene* standIn = runningLayer<StandInScene>();
        return standIn ? standIn->getNumber() : 0;
    }

    OrderedHost host;
};

TEST_F(LoadingTest, LoadingScreenInTheFadeColourWithTheComplementLabel) {
    struct Case {
        eng::Color3B fade;
        bool china, japan, retina;
        const char* text;
        // On a retina device the font doubles and the scale halves, 40 * 0.5 = 20, so the text
        // covers the same height as the 20-point label.
        float size, scale;
    } cases[] = {
        {eng::kBlack3B, false, false, false, "Loading...", 20, 1.0f},
        {{10, 200, 90}, true, false, true, "加载中...", 40, 0.5f},
        {eng::kWhite3B, false, true, false, "ロード中...", 20, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Loading::scene() takes no arguments; the colour, language and retina flag reach it
        // through these statics, so they must be set first.
        Loading::s_sceneFadeColor = c.fade;
        s_isChina = c.china;
        s_isJap = c.japan;
        s_isRetinaDevice = c.retina;
        eng::Scene* scene = Loading::scene();
        ASSERT_EQ(scene->getChildrenCount(), 1u);
        auto* loading = dynamic_cast<Loading*>(scene->getChildren()->objectAtIndex(0));
        ASSERT_NE(loading, nullptr);
        ASSERT_EQ(loading->getChildrenCount(), 2u);
        auto* background = dynamic_cast<eng::LayerColor*>(loading->getChildren()->objectAtIndex(0));
        auto* label = dynamic_cast<eng::LabelTTF*>(loading->getChildren()->objectAtIndex(1));
        ASSERT_NE(background, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(background->getColor(), c.fade);
        EXPECT_EQ(background->getOpacity(), 255);
        EXPECT_EQ(label->getString(), c.text);
        EXPECT_FLOAT_EQ(label->getFontSize(), c.size);
        EXPECT_FLOAT_EQ(label->getScale(), c.scale);
        EXPECT_EQ(label->getZOrder(), 1);
        // For the fade {10, 200, 90} the label is {245, 55, 165}. The casts are needed because 255
        // minus a byte is an int, which the braces would refuse to narrow.
        EXPECT_EQ(label->getColor(), (eng::Color3B{uint8_t(255 - c.fade.r), uint8_t(255 - c.fade.g),
                                                   uint8_t(255 - c.fade.b)}));
        EXPECT_EQ(label->getAnchorPoint(), eng::Point(1, 0));
        EXPECT_EQ(label->getPosition(), eng::Point(758, 10));
    }
}

TEST_F(LoadingTest, LabelSitsTenPointsInFromTheVisibleCorner) {
    // The height sets the scale, 2160 / 1024, and 1080 pixels then show 512 of the 768 design
    // units. The right edge is 128 + 512 = 640, which puts the label at x = 630.
    useFrame(1080, 2160);
    TO_SCALE_WIDTH_IF_LT_I5 = 512.0f / 576;
    eng::Scene* scene = Loading::scene();
    auto* loading = static_cast<Loading*>(scene->getChildren()->objectAtIndex(0));
    auto* label = static_cast<eng::LabelTTF*>(loading->getChildren()->objectAtIndex(1));
    // Visible origin (128, 0), visible width 512.
    EXPECT_EQ(label->getPosition(), eng::Point(768 - 128 - 10, 10));
    EXPECT_FLOAT_EQ(label->getScale(), 512.0f / 576);
}

TEST_F(LoadingTest, SwitchTimelineActionsAndCleanUps) {
    // A store without the privacy consent and an interstitial due: entering 3 or 15 shows one.
    host.setAnswer(TZUtils::kActionStoreName, "Google");
    host.setAnswer(TZUtils::kActionChartboostLostTime, "181");
    for (int target : {5, 3, 15, 16}) {
        SCOPED_TRACE(target);
        AppCallLog::clear();
        bool cleanedWhileLoading = false;
        bool screenshotReleasedFirst = false;
        auto* screenshot = new eng::Image();
        ASSERT_TRUE(screenshot->initWithSize(2, 2));
        TZUtils::captureScreenFromImage(screenshot, false);
        screenshot->release();
        // The hook captures this pass's flags by reference, so it is installed anew for each
        // target. It samples the state at the moment of the clean-up: a null screenshot there
        // proves that the screenshot was dropped earlier.
        AppHooks::clearModalDialogs.install([this, &cleanedWhileLoading, &screenshotReleasedFirst] {
            cleanedWhileLoading = runningLayer<Loading>() != nullptr;
            screenshotReleasedFirst = TZUtils::getLastScreenShotImage() == nullptr;
        });
        // Starts from black so that the white checked after the switch proves the colour was
        // changed on the way.
        Loading::s_sceneFadeColor = eng::kBlack3B;
        Loading::gotoScene(target);
        EXPECT_EQ(Loading::s_nextSceneNo, target);
        stepFrame();
        ASSERT_NE(dynamic_cast<eng::TransitionFade*>(director()->getRunningScene()), nullptr);
        stepSeconds(0.3);
        ASSERT_NE(runningLayer<Loading>(), nullptr) << "the loading screen after 0.3 s";
        // The delay starts on the frame after the loading screen entered, runs 0.05 s (3 frames),
        // and the fade into the target is applied on the frame after the clean-ups.
        int frames = 0;
        // The loop ends once the fade becomes the running scene, since that hides the loading
        // layer from runningLayer. The limit of 10 turns a stuck screen into a failed check
        // instead of an endless loop.
        while (runningLayer<Loading>() && frames < 10) {
            stepFrame();
            ++frames;
        }
        EXPECT_GE(frames, 4);
        EXPECT_LE(frames, 5);
        EXPECT_TRUE(cleanedWhileLoading);
        EXPECT_TRUE(screenshotReleasedFirst) << "the last screenshot goes before the dialogs";
        EXPECT_EQ(Loading::s_sceneFadeColor, eng::kWhite3B);
        ASSERT_NE(dynamic_cast<eng::TransitionFade*>(director()->getRunningScene()), nullptr);
        stepSeconds(0.3);
        EXPECT_EQ(runningStandIn(), target);

        std::vector<std::string> expected;
        if (target == 3 || target == 15) {
            expected.push_back("fire " + std::to_string(TZUtils::kActionShowChartboost));
        }
        for (const char* call : {"fire 1003", "clearModalDialogs", "fire 1004"}) {
            expected.push_back(call);
        }
        EXPECT_EQ(AppCallLog::calls(), expected);
    }
}

TEST_F(LoadingTest, ClickOnAStandInGoesToTheNextNumber) {
    // The next number is one above switchedTo, or above shown when switchedTo is 0, and 16 wraps
    // to 1. {2, 8, 9} tells the two apart: 9 comes from 8, not from 2.
    const struct {
        int shown, switchedTo, next;
    } cases[] = {{16, 0, 1}, {1, 0, 2}, {2, 2, 3}, {2, 8, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " built for " << c.switchedTo);
        Loading::s_nextSceneNo = c.switchedTo;
        director()->replaceScene(StandInScene::scene(c.shown));
        stepFrame();
        tap(100, 100);
        stepSeconds(0.8);
        EXPECT_EQ(runningStandIn(), c.next);
    }
}

TEST_F(LoadingTest, UnknownNumbersAreRefused) {
    eng::Scene* running = director()->getRunningScene();
    for (int number : {0, 17, -3}) {
        hltest::LogCapture log;
        Loading::gotoScene(number);
        // An accepted switch shows on the next frame, so one has to pass before an unchanged scene
        // means anything.
        stepFrame();
        EXPECT_EQ(director()->getRunningScene(), running);
        EXPECT_TRUE(log.contains("gotoScene: unknown scene " + std::to_string(number)));
    }
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(LoadingTest, SceneThatIsNotBuiltFallsBackToTheHome) {
    SceneRegistry::setBuilder(7, [] { return static_cast<eng::Scene*>(nullptr); });
    hltest::LogCapture log;
    Loading::gotoScene(7);
    stepSeconds(0.8);
    EXPECT_EQ(runningStandIn(), 1);
    EXPECT_TRUE(log.contains("gotoScene: scene 7 was not built, showing scene 1 instead"));

    // With the registry empty, scene 1 has no builder either, so the fallback has nothing to show.
    SceneRegistry::clear();
    Loading::gotoScene(7);
    stepSeconds(0.8);
    EXPECT_NE(runningLayer<Loading>(), nullptr);
    EXPECT_TRUE(log.contains("gotoScene: scene 1 was not built either, staying on the loading "
                             "screen"));
}

TEST(StandInColors, SixteenDistinctColours) {
    std::vector<eng::Color3B> seen;
    for (int n = 1; n <= 16; ++n) {
        const eng::Color3B color = StandInScene::colorFor(n);
        // Compares with the colours of all lower numbers, so each pair is checked once. The
        // distance is the sum of the channel differences: {217, 87, 87} and {217, 87, 100} would
        // be 13 apart and fail.
        for (const eng::Color3B& other : seen) {
            EXPECT_GT(std::abs(color.r - other.r) + std::abs(color.g - other.g) +
                          std::abs(color.b - other.b),
                      30)
                << n;
        }
        seen.push_back(color);
    }
    EXPECT_EQ(StandInScene::colorFor(1), (eng::Color3B{217, 87, 87}));
}

} // namespace
