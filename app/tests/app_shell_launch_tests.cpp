// The launch of AppShell on the steppable director with the scripted Java side: geometry and
// scale globals, device lines, GL limits, language folders, HD default, first-run markers,
// store switches, the session timer and the order of the calls into other layers.

#include "app/base/app_config.h"
#include "app/shell/default_scene.h"
#include "app/tests/app_shell_fixture.h"

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/image/image.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;

class AppShellLaunch : public apptest::AppShellFixture<hltest::SceneTest> {
protected:
    template <class T> T* runningLayer() const {
        eng::Scene* running = director()->getRunningScene();
        if (!running || running->getChildrenCount() == 0) {
            return nullptr;
        }
        return dynamic_cast<T*>(running->getChildren()->objectAtIndex(0));
    }
};

// One frame in pixels and what the launch must derive from it. The visible size and originX are in
// design units of a 768x1024 area, while viewportX is in frame pixels.
struct FrameCase {
    float width, height;
    float scaleWidth, scaleHeight, scaleNarrow;
    float visibleWidth, visibleHeight;
    float originX, viewportX;
};

// The height always fills the frame, and a narrow frame cuts the sides. For 1080x1920 the scale is
// 1920 / 1024 = 1.875, so 1080 / 1.875 = 576 units are visible and the width factor is 576 / 768 =
// 0.75. Half of the missing 192 units gives origin 96, and 96 * 1.875 puts the viewport at -180
// pixels.
TEST_F(AppShellLaunch, ScaleGlobalsAndVisibleAreaFollowTheFrame) {
    const FrameCase cases[] = {
        // Exactly 9:16 is not narrower than 9:16.
        {1080, 1920, 0.75f, 1.0f, 1.0f, 576, 1024, 96, -180},
        {1080, 2160, 512.0f / 768, 1.0f, 512.0f / 576, 512, 1024, 128, -270},
        {768, 1024, 1.0f, 1.0f, 1.0f, 768, 1024, 0, 0},
        {1536, 2048, 1.0f, 1.0f, 1.0f, 768, 1024, 0, 0},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // Without this a factor left by the previous frame could satisfy the next case.
        resetAppGlobalsForTests();
        hltest::LogCapture log;
        launch(c.width, c.height);
        EXPECT_NEAR(TO_SCALE_WIDTH, c.scaleWidth, 1e-4);
        EXPECT_NEAR(TO_SCALE_HEIGHT, c.scaleHeight, 1e-4);
        EXPECT_NEAR(TO_SCALE_WIDTH_IF_LT_I5, c.scaleNarrow, 1e-4);
        EXPECT_FLOAT_EQ(director()->getVisibleSize().width, c.visibleWidth);
        EXPECT_FLOAT_EQ(director()->getVisibleSize().height, c.visibleHeight);
        EXPECT_FLOAT_EQ(director()->getVisibleOrigin().x, c.originX);
        EXPECT_FLOAT_EQ(director()->getVisibleOrigin().y, 0);
        EXPECT_FLOAT_EQ(director()->getOpenGLView()->getViewPortRect().origin.x, c.viewportX);
        EXPECT_TRUE(log.contains("device arch-abi: x86_64"));
        EXPECT_TRUE(log.contains(eng::formatString("device screen size=%dx%d, is GL_QCOM=0",
                                                   int(c.width), int(c.height))));
        // No GL context on the null view: the load values stay.
        EXPECT_TRUE(
            log.contains("device opengl version:, float:1.000000, maxTexUnits:0(16), maxTexSize:"
                         "2048"));
    }
}

// The first three fields stand for the driver's answers, the last three for the globals that must
// result from them.
struct GLCase {
    const char* version;
    int units, size;
    float expectedVersion;
    int expectedUnits, expectedSize;
};

// Texture units are capped at 16, so 32 becomes 16 while 8 stays. A count or size of zero or less
// is no answer and leaves the load values 16 and 2048. A null version keeps 1.0, but a text
// without a number gives 0.
TEST(AppShellGLLimits, VersionAndLimitsFromTheQueries) {
    const GLCase cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 32, 16384, 3.2f, 16, 16384},
        {"OpenGL ES 2.0 build 1.13", 8, 4096, 2.0f, 8, 4096},
        // The GPU's own limit holds below 2048.
        {"OpenGL ES 3.0", 16, 1024, 3.0f, 16, 1024},
        {nullptr, 0, 0, 1.0f, 16, 2048},
        {"no digits here", -1, -5, 0.0f, 16, 2048},
    };
    for (const GLCase& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(null)");
        // The last two cases check values that must stay untouched, so each case has to start from
        // the load values.
        resetAppGlobalsForTests();
        hltest::LogCapture log;
        AppShell::applyGLLimits(c.version, c.units, c.size);
        EXPECT_FLOAT_EQ(OPENGL_VER, c.expectedVersion);
        EXPECT_EQ(OPENGL_TEXTURE_UNITS_COUNT, c.expectedUnits);
        EXPECT_EQ(OPENGL_TEXTURE_MAX_SIZE, c.expectedSize);
        // The line carries the driver's unit count with the kept one in brackets, such as 32(16),
        // but only the kept texture size.
        EXPECT_TRUE(log.contains(eng::formatString(
            "device opengl version:%s, float:%f, maxTexUnits:%d(%d), maxTexSize:%d",
            c.version ? c.version : "", c.expectedVersion, c.units, c.expectedUnits,
            c.expectedSize)));
    }
    // This test has no fixture to restore the globals for the tests that follow.
    resetAppGlobalsForTests();
}

struct LanguageCase {
    const char* lang;
    bool china, japan;
    const char* folder;
};

TEST_F(AppShellLaunch, LanguageSetsItsFlagAndItsFolderShadowsTheDefault) {
    namespace fs = std::filesystem;
    const std::string res = m_dir.file("res");
    for (const char* folder : {"", "cn/", "ja/"}) {
        fs::create_directories(res + "/" + folder);
        // Each copy of hello.txt holds its own folder name, and the one in the root is empty, so
        // the text read back tells which copy the search found.
        hltest::writeFile(res + "/" + folder + "hello.txt", folder);
    }
    const LanguageCase cases[] = {
        {"zh", true, false, "cn/"}, {"ja", false, true, "ja/"}, {"en", false, false, ""}};
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.lang);
        resetAppGlobalsForTests();
        // The search paths outlive a launch. Without the reset the folder put in front for "zh"
        // would still shadow the files of the "ja" and "en" cases. The roots must then be set
        // again.
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(res);
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
        // Taken before the launch, so the comparison shows that the language folder is the only
        // change and that it stands first, ahead of the default paths.
        const std::vector<std::string> before = eng::FileUtils::getInstance()->getSearchPaths();
        eng::Application::setLanguageOption(c.lang);
        launch();
        EXPECT_EQ(s_isChina, c.china);
        EXPECT_EQ(s_isJap, c.japan);
        std::vector<std::string> expected = before;
        if (*c.folder) {
            expected.insert(expected.begin(), c.folder);
        }
        EXPECT_EQ(eng::FileUtils::getInstance()->getSearchPaths(), expected);
        EXPECT_EQ(hltest::readFile(eng::FileUtils::getInstance()->fullPathForFilename("hello.txt")),
                  c.folder);
    }
}

// What a store name must lead to. splashWaits tells whether the splash stays for its full second
// or gives way after the first frame.
struct StoreCase {
    const char* store;
    bool miniGames;
    bool splashWaits;
    bool rating;
    // No privacy consent needed, so the interstitial is preloaded.
    bool preload;
};

// The name is matched by case: "Google" turns the mini games on, "google" does not. The switches
// are also separate, since "MyWebSite" has mini games but keeps the long splash, and among these
// names "Huawei" alone gets no start-up rating.
TEST_F(AppShellLaunch, StoreNameDecidesMiniGamesSplashTimeAndStartUpRating) {
    const StoreCase cases[] = {
        {"Google", true, false, true, true},   {"Amazon", true, false, true, true},
        {"MyWebSite", true, true, true, true}, {"google", false, true, true, false},
        {"Huawei", false, true, false, false}, {"", false, true, true, false},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(std::string("store '") + c.store + "'");
        resetAppGlobalsForTests();
        TZUtils::resetPlatformForTests();
        host.setAnswer(TZUtils::kActionStoreName, c.store);
        host.clearRequests();
        launch();
        EXPECT_EQ(s_showMiniGames, c.miniGames);

        // The splash on screen, the home stand-in built and waiting.
        ASSERT_NE(runningLayer<DefaultScene>(), nullptr);
        stepFrame();
        // Time since the launch. Both splash paths bring it along, so the rating checks below land
        // at the same moments, 1.95 s and 2.05 s, whichever path was taken.
        double elapsed = kFrame;
        if (c.splashWaits) {
            EXPECT_NE(runningLayer<DefaultScene>(), nullptr);
            // Brings the total to 0.95 s, and the next step to 1.05 s, so the two checks stand on
            // either side of the 1000 ms limit.
            stepSeconds(0.95 - elapsed);
            EXPECT_NE(runningLayer<DefaultScene>(), nullptr) << "before 1000 ms";
            stepSeconds(0.1);
            elapsed = 1.05;
        }
        StandInScene* home = runningLayer<StandInScene>();
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->getNumber(), 1);

        stepSeconds(1.95 - elapsed);
        EXPECT_TRUE(firesOf(TZUtils::kActionCheckRating).empty()) << "before 2 s";
        stepSeconds(0.1);
        // An exact count is asked for because the rating must be requested once, not again on
        // later frames.
        const std::vector<PlatformRequest> ratings = firesOf(TZUtils::kActionCheckRating);
        if (c.rating) {
            ASSERT_EQ(ratings.size(), 1u);
            EXPECT_EQ(ratings[0].parameter, apptest::kRatingFire);
        } else {
            EXPECT_TRUE(ratings.empty());
        }
        // Where the privacy policy still waits no interstitial is preloaded.
        EXPECT_EQ(firesOf(TZUtils::kActionPrepareAdsFullScreen).size(), c.preload ? 1u : 0u);
        EXPECT_EQ(firesOf(DefaultScene::kActionSplashDone).size(), 1u);
    }
}

// Both limits are exclusive. A frame 1280 high is not looked at, 1281 is high enough to read the
// inches, and only a screen above 4.5 inches goes on to the fill test.
TEST_F(AppShellLaunch, HdTestsRunOnlyOnTallFramesOfLargeScreens) {
    struct Case {
        float height;
        const char* inches;
        bool logged;
        bool tested;
    } cases[] = {
        {1280, "6.0", false, false},
        {1281, "4.5", true, false},
        {1920, "4.6", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " px, " << c.inches << " in");
        resetAppGlobalsForTests();
        TZUtils::resetPlatformForTests();
        AppHooks::resetForTests();
        host.setAnswer(TZUtils::kActionScreenInches, c.inches);
        hltest::LogCapture log;
        launch(1080, c.height);
        EXPECT_EQ(log.containsFragment("device screen inches: "), c.logged);
        if (c.logged) {
            EXPECT_TRUE(log.contains(eng::formatString(
                "device screen inches: %f, hdcanvas default:false", std::stof(c.inches))));
        }
        const auto& calls = AppCallLog::calls();
        // The call is recorded even though no function is installed in the hook. That is how a
        // test that was asked for but gave no measurement can be seen.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "fillSpeedTest"), c.tested ? 1 : 0);
        // Not measured: nothing is stored and no event is sent.
        EXPECT_FALSE(s_isRetinaDeviceDefault);
        // The default -1 stands for a missing key, since a stored result is 0 or 1.
        EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("useHd", -1), -1);
        EXPECT_TRUE(firesOf(TZUtils::kActionAnalyticsEvent).empty());
    }
}

TEST_F(AppShellLaunch, StoredHdResultAnswersWithoutTesting) {
    host.setAnswer(TZUtils::kActionScreenInches, "6.5");
    eng::UserDefault::getInstance()->setIntegerForKey("useHd", 0);
    // The hook would answer true, against the stored 0. If the launch measured again, the two
    // flags below would come out true. The tall frame and the 6.5 inches make sure that only the
    // stored value holds the test back.
    AppHooks::fillSpeedTest.install([](eng::Image*, int) { return std::optional<bool>(true); });
    launch(1080, 1920);
    EXPECT_FALSE(s_isRetinaDeviceDefault);
    EXPECT_FALSE(s_isRetinaDevice);
    const auto& calls = AppCallLog::calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fillSpeedTest"), 0);

    eng::UserDefault::getInstance()->setIntegerForKey("useHd", 1);
    launch(1080, 1920);
    EXPECT_TRUE(s_isRetinaDeviceDefault);
    EXPECT_TRUE(s_isRetinaDevice);
}

// Two flags are kept apart here: the device default follows the stored 0, while the flag in use
// follows the user's own choice.
TEST_F(AppShellLaunch, UserHdChoiceOverridesTheDefault) {
    eng::UserDefault::getInstance()->setIntegerForKey("useHd", 0);
    eng::UserDefault::getInstance()->setBoolForKey("useHdCus", true);
    host.setAnswer(TZUtils::kActionScreenInches, "6.5");
    launch(1080, 1920);
    EXPECT_FALSE(s_isRetinaDeviceDefault);
    EXPECT_TRUE(s_isRetinaDevice);
}

TEST_F(AppShellLaunch, FailedFillTestIsStoredAndReported) {
    host.setAnswer(TZUtils::kActionScreenInches, "6.5");
    host.setAnswer(TZUtils::kActionDeviceModel, "Pixel 7");
    // Starts at 0, so the later check for 200 also proves that the hook ran.
    int limit = 0;
    AppHooks::fillSpeedTest.install([&limit](eng::Image* image, int limitMs) {
        EXPECT_EQ(image->getWidth(), AppShell::kHdWidth);
        EXPECT_EQ(image->getHeight(), AppShell::kHdHeight);
        EXPECT_EQ(image->getData()[0], 255);
        limit = limitMs;
        // A false inside the optional is a measured failure, which is stored and reported. An
        // empty optional means not measured and leaves no trace.
        return std::optional<bool>(false);
    });
    hltest::LogCapture log;
    launch(1080, 1920);
    EXPECT_EQ(limit, 200);
    EXPECT_TRUE(log.contains("check can fill hd:0"));
    EXPECT_FALSE(log.containsFragment("check gpu time"));
    EXPECT_TRUE(log.contains("device screen inches: 6.500000, hdcanvas default:false"));
    // Reloading drops what is only in memory, so the check reads what the launch really wrote out.
    eng::UserDefault::getInstance()->reload();
    EXPECT_EQ(eng::UserDefault::getInstance()->getIntegerForKey("useHd", -1), 0);
    const std::vector<PlatformRequest> events = firesOf(TZUtils::kActionAnalyticsEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].parameter, "UseHd,normal,Pixel 7");
}

TEST_F(AppShellLaunch, FirstRunMarkersOverTwoRuns) {
    launch();
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->reload();
    // The default is true, so a key that was never written fails the check.
    EXPECT_FALSE(store->getBoolForKey("firstOpenN", true));
    EXPECT_EQ(store->getStringForKey("firstOpenDate"), TZUtils::getSystemYMD());
    EXPECT_EQ(store->getStringForKey("firstOpenDate").size(), 8u);
    EXPECT_TRUE(store->getBoolForKey("firstSession", true));

    // The second launch uses the same user defaults, which makes it the second run of one install.
    launch();
    store->reload();
    EXPECT_FALSE(store->getBoolForKey("firstSession", true));
}

TEST_F(AppShellLaunch, AnOlderInstallIsNotANewOne) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setBoolForKey("firstOpen", false);
    store->flush();
    launch();
    store->reload();
    EXPECT_FALSE(store->getBoolForKey("firstOpenN", true));
    // The default "absent" tells a missing date from one stored as an empty text.
    EXPECT_EQ(store->getStringForKey("firstOpenDate", "absent"), "absent");
    EXPECT_FALSE(store->getBoolForKey("firstSession", true));
}

TEST_F(AppShellLaunch, DirectorHttpAndStartTime) {
    // Set to values the launch does not use, so 30 and 60 can only come from the launch itself.
    eng::HttpClient::getInstance()->setTimeoutForConnect(5);
    eng::HttpClient::getInstance()->setTimeoutForRead(5);
    director()->setAnimationInterval(1.0 / 30);
    director()->setDisplayStats(true);
    launch();
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForConnect(), 30);
    EXPECT_EQ(eng::HttpClient::getInstance()->getTimeoutForRead(), 60);
    EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60);
    EXPECT_FALSE(director()->isDisplayStats());
    // The equality is exact, so it needs a clock that stands still between the launch and this
    // line.
    EXPECT_EQ(s_appStartTime, TZUtils::millisecond());
    EXPECT_EQ(eng::Application::getInstance(), m_shell.get());
}

TEST_F(AppShellLaunch, CallsIntoOtherLayersComeInTheirOrder) {
    hltest::writeFile(m_dir.file("config.plist"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>imageResourceKey</key><string>abcdefghijklmnopqrstuvwxyz012345</string>"
                      "</dict></plist>\n");
    // The launch hands this key to the decrypt hook, so the file must be named before it starts.
    AppConfig::setFile(m_dir.file("config.plist"));
    // Together with the 1920 high frame this lets the fill test run, which puts its entry between
    // the other two.
    host.setAnswer(TZUtils::kActionScreenInches, "6.0");
    int cores = 0;
    std::string key;
    AppHooks::ensureWorkers.install([&cores](int count) { cores = count; });
    AppHooks::setDecryptEnabled.install([&key](bool on, const std::string& k) {
        EXPECT_TRUE(on);
        EXPECT_TRUE(s_appStartTime != 0) << "after the start time";
        EXPECT_EQ(eng::UserDefault::getInstance()->getStringForKey("firstOpenDate"), "")
            << "before the first-run markers";
        key = k;
    });
    launch(1080, 1920);
    // Keeps the named file from outlasting this test.
    AppConfig::setFile("");
    EXPECT_EQ(cores, TZUtils::getDeviceCpuCoreCount());
    EXPECT_EQ(key, "abcdefghijklmnopqrstuvwxyz012345");
    // Comparing the whole list also fails on an extra or repeated call, not only on a wrong order.
    EXPECT_EQ(AppCallLog::calls(),
              (std::vector<std::string>{"ensureWorkers", "fillSpeedTest", "setDecryptEnabled"}));
}

} // namespace
