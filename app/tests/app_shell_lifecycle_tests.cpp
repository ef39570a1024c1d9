// Background and foreground of AppShell: the director, the music, the two notifications, the
// resume timer after 30 s away and the refresh of the online parameters.

#include "app/tests/app_shell_fixture.h"

#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class AppShellLifecycle : public apptest::AppShellFixture<hltest::SceneTest> {
protected:
    // The silent backend goes in before the launch, so nothing reaches real audio. The music file
    // only has to exist under the resource root, as its content is never decoded. The requests and
    // calls of the launch are cleared last, so each test counts only its own.
    AppShellLifecycle() {
        eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::NullAudio>());
        hltest::writeFile(m_dir.file("music.mp3"), "not really music");
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        launch();
        // Past the splash and the start-up timer.
        stepSeconds(2.1);
        host.clearRequests();
        AppCallLog::clear();
    }
    ~AppShellLifecycle() override { eng::AudioEngine::getInstance()->setBackend(nullptr); }

    // The unchecked cast holds because the constructor installed a NullAudio and no test here
    // replaces it.
    eng::NullAudio* audio() const {
        return static_cast<eng::NullAudio*>(eng::AudioEngine::getInstance()->getBackend());
    }

    // Only the clock moves, no frame is stepped. The time away is therefore exactly ms, and no
    // scheduled timer can fire during it.
    void away(int64_t ms) {
        m_shell->simulateBackground();
        m_clock.advanceMs(ms);
        m_shell->simulateForeground();
    }
};

TEST_F(AppShellLifecycle, BackgroundPausesEverythingAndTellsTheScenes) {
    TZUtils::playBackgroundMusic("music.mp3");
    ASSERT_TRUE(audio()->isBackgroundMusicPlaying());
    std::vector<std::string> seen;
    eng::Object observer;
    for (const char* name :
         {AppShell::kNotificationDidEnterBackground, AppShell::kNotificationDidEnterForeground}) {
        eng::NotificationCenter::getInstance()->addObserver(
            &observer,
            [&seen, name](eng::Object* object) {
                EXPECT_EQ(object, nullptr);
                seen.push_back(name);
            },
            name, nullptr);
    }

    m_shell->simulateBackground();
    EXPECT_TRUE(director()->isPaused());
    EXPECT_FALSE(director()->isAnimating());
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(m_shell->getBackgroundTime(), TZUtils::millisecond());
    EXPECT_EQ(seen, std::vector<std::string>{"notifiAppDidEnterBackground"});

    m_shell->simulateForeground();
    EXPECT_FALSE(director()->isPaused());
    EXPECT_TRUE(director()->isAnimating());
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(seen, (std::vector<std::string>{"notifiAppDidEnterBackground",
                                              "notifiAppDidEnterForeground"}));
    eng::NotificationCenter::getInstance()->removeAllObservers(&observer);
}

TEST_F(AppShellLifecycle, ResumeTimerOnlyAfterThirtySecondsAway) {
    // No consent needed and an interstitial due, so the resume timer shows one.
    host.setAnswer(TZUtils::kActionStoreName, "Google");
    host.setAnswer(TZUtils::kActionChartboostLostTime, "181");
    // One millisecond short of the limit. The 1.5 s that follow are longer than the resume timer's
    // 1 s, so silence means that no timer was started.
    away(29999);
    stepSeconds(1.5);
    EXPECT_TRUE(firesOf(TZUtils::kActionCheckRating).empty());
    EXPECT_TRUE(firesOf(TZUtils::kActionShowChartboost).empty());

    // Exactly 30 s already counts as long enough. The steps of 0.95 s and 0.1 s then check both
    // sides of the timer's 1 s.
    away(30000);
    stepSeconds(0.95);
    EXPECT_TRUE(firesOf(TZUtils::kActionCheckRating).empty()) << "before 1 s";
    EXPECT_TRUE(firesOf(TZUtils::kActionShowChartboost).empty()) << "before 1 s";
    stepSeconds(0.1);
    const auto ratings = firesOf(TZUtils::kActionCheckRating);
    ASSERT_EQ(ratings.size(), 1u);
    EXPECT_EQ(ratings[0].parameter, apptest::kRatingFire);
    const auto interstitials = firesOf(TZUtils::kActionShowChartboost);
    ASSERT_EQ(interstitials.size(), 1u);
    EXPECT_EQ(interstitials[0].parameter, "0");
}

TEST_F(AppShellLifecycle, ForegroundRefreshesStaleOnlineParameters) {
    // No fetch has succeeded: the refresh time ("RefreshTime") is read and the three keys go.
    m_shell->simulateBackground();
    m_shell->simulateForeground();
    std::vector<std::string> removed;
    bool readRefreshTime = false;
    for (const apptest::PlatformRequest& request : host.requests()) {
        if (request.kind == apptest::RequestKind::Query &&
            request.code == TZUtils::kActionRemovePlatformKeyValue) {
            removed.push_back(request.parameter);
        }
        // The requests are walked in the order they were made. A read of "RefreshTime" counts only
        // while no removal has been seen, and the or keeps an early hit through the later
        // requests. A read after the first removal would leave the flag false.
        readRefreshTime =
            readRefreshTime || (request.code == TZUtils::kActionGetPlatformKeyValue &&
                                request.parameter == "RefreshTime" && removed.empty());
    }
    EXPECT_TRUE(readRefreshTime) << "before the keys are removed";
    EXPECT_EQ(removed, (std::vector<std::string>{"RateEnabled", "RateChinaOnly", "CrtServer"}));
}

TEST_F(AppShellLifecycle, TexturePurgeWithoutARunningShellIsRefused) {
    // The purge is a static call and can come when the shell is already gone. It must then log its
    // refusal and return.
    m_shell.reset();
    hltest::LogCapture log;
    AppShell::removeUnusedTextureDelay(1.0f);
    EXPECT_TRUE(log.contains("AppShell::removeUnusedTextureDelay: no AppShell runs"));
}

} // namespace
