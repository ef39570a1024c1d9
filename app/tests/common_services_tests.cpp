// Common's music, small services, privacy consent, banner and interstitial pacing, and the
// launch's session timer with them in place.

#include "app/tests/app_shell_fixture.h"
#include "app/tests/common_test_fixture.h"

#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using apptest::PlatformRequest;
using apptest::RequestKind;

// Replaces the sound output with a backend that records its calls, and reads resources from the
// test's own folder, so each test decides which sound files exist.
class CommonServices : public apptest::CommonTest {
protected:
    CommonServices() {
        eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::NullAudio>());
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        // The folders are created up front for the sound files that the tests write into them.
        for (const char* folder : {"minigames", "effect"}) {
            std::filesystem::create_directories(m_dir.file(folder));
        }
    }
    ~CommonServices() override { eng::AudioEngine::getInstance()->setBackend(nullptr); }

    // The cast is valid because the constructor installs a NullAudio and no test here replaces it.
    // The engine owns the backend, so the pointer must not be kept beyond the fixture.
    eng::NullAudio* audio() const {
        return static_cast<eng::NullAudio*>(eng::AudioEngine::getInstance()->getBackend());
    }
    // Returns copies in the order in which they were recorded. The list does not grow with later
    // calls, so tests fetch it again after each step.
    std::vector<eng::AudioCall> callsOf(eng::AudioCall::Kind kind) const {
        std::vector<eng::AudioCall> found;
        for (const eng::AudioCall& call : audio()->calls()) {
            if (call.kind == kind) {
                found.push_back(call);
            }
        }
        return found;
    }
};

// Music is given by a name whose extension is exchanged for mp3, or by a number: "minigames/x.png"
// plays minigames/x.mp3 and 3 plays effect/sound3.mp3. Asking again for what is already playing
// does nothing.
TEST_F(CommonServices, MusicByNameLoopsAndIsNotRestarted) {
    hltest::writeFile(m_dir.file("minigames/x.mp3"), "music");
    hltest::writeFile(m_dir.file("effect/sound3.mp3"), "music");
    Common::playBgMusic("minigames/x.png");
    Common::playBgMusic("minigames/x.png");
    auto plays = callsOf(eng::AudioCall::Kind::PlayMusic);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].file, "minigames/x.mp3");
    EXPECT_TRUE(plays[0].loop);
    EXPECT_EQ(Common::s_playingBgMusic, "minigames/x.mp3");

    Common::playBgMusic(3);
    Common::playBgMusic(3);
    // Two more requests add one call, since the repeated number is ignored just as the repeated
    // name was.
    plays = callsOf(eng::AudioCall::Kind::PlayMusic);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].file, "effect/sound3.mp3");
    EXPECT_EQ(Common::s_bgMusicIndex, 3);

    // Stopping also clears both memories, the number to -1 and the name to empty; if they stayed,
    // the next request for the same music would be taken for a repeat.
    Common::stopBgMusic();
    EXPECT_EQ(Common::s_bgMusicIndex, -1);
    EXPECT_EQ(Common::s_playingBgMusic, "");
    EXPECT_EQ(audio()->musicFile(), "");
    const auto stops = callsOf(eng::AudioCall::Kind::StopMusic);
    // One stop in total means that changing from the first music to the second recorded none; this
    // one comes from stopBgMusic().
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].releaseData);
    // Forgotten, so the same music starts again.
    Common::playBgMusic("minigames/x.png");
    EXPECT_EQ(callsOf(eng::AudioCall::Kind::PlayMusic).size(), 3u);
}

// Numbers become keys of three digits, so 7 finds "007" and 12 finds "012". One effect sounds at a
// time: starting the second ends the first.
TEST_F(CommonServices, EffectByKeyStopsThePreviousOne) {
    hltest::writeFile(m_dir.file("effect/e7.mp3"), "effect");
    hltest::writeFile(m_dir.file("effect/e12.mp3"), "effect");
    TZUtils::addEffect("007", "effect/e7.mp3");
    TZUtils::addEffect("012", "effect/e12.mp3");
    Common::playEffectByKey(7);
    // The id is saved now because the next call overwrites s_lastEffectId.
    const uint32_t first = Common::s_lastEffectId;
    ASSERT_NE(first, TZUtils::kNoSound);
    Common::playEffectByKey(12);
    const auto plays = callsOf(eng::AudioCall::Kind::PlayEffect);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].file, "effect/e7.mp3");
    EXPECT_FALSE(plays[0].loop);
    EXPECT_EQ(plays[1].file, "effect/e12.mp3");
    const auto stops = callsOf(eng::AudioCall::Kind::StopEffect);
    ASSERT_FALSE(stops.empty());
    // The last stop is the one compared, so an earlier one recorded by the first call would do no
    // harm.
    EXPECT_EQ(stops.back().id, first);
    EXPECT_EQ(audio()->effects().count(first), 0u);
    EXPECT_EQ(audio()->effects().count(Common::s_lastEffectId), 1u);
}

// On a frame of 1080 by 1920 the thumb comes to 360 by 480, a proportion of 3 to 4.
TEST_F(CommonServices, ThumbSizeFollowsTheViewScale) {
    useFrame(1080, 1920);
    const eng::Size size = Common::getPictureThumbSize();
    EXPECT_FLOAT_EQ(size.width, 360);
    EXPECT_FLOAT_EQ(size.height, 480);
}

TEST_F(CommonServices, VersionAndBannerSizeForwards) {
    host.setAnswer(TZUtils::kActionAppVersionName, "2.5");
    host.setAnswer(TZUtils::kActionAdsSize, "{320,50}");
    EXPECT_EQ(Common::getAppVersionName(), "2.5");
    // The version is turned into a number in hundredths: "2.5" gives 250.
    EXPECT_EQ(Common::getAppVersionNameAsNumber(), 250);
    const eng::Size ads = Common::getAdsSize();
    EXPECT_GT(ads.width, 0);
    // The size is asked for with the parameter 5, the same number that opens the banner request in
    // BannerOfTheConfiguredUnit.
    EXPECT_EQ(host.of(RequestKind::Query, TZUtils::kActionAdsSize).back().parameter, "5");
}

// Three store names are exempt from the consent, and they are compared exactly: "google" in lower
// case and an empty name both need it. Once the user has agreed, the need is gone for Huawei as
// well.
TEST_F(CommonServices, PrivacyConsentByStore) {
    const struct {
        const char* store;
        bool agreed;
        bool need;
    } cases[] = {
        {"Google", false, false}, {"Amazon", false, false}, {"MyWebSite", false, false},
        {"Huawei", false, true},  {"google", false, true},  {"", false, true},
        {"Huawei", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.store + (c.agreed ? "' agreed" : "'"));
        // The platform state is reset before the store changes, so that nothing remembered from
        // the previous row can decide this one.
        TZUtils::resetPlatformForTests();
        setStore(c.store);
        Common::setIsAgreedPrivacyPolicy(c.agreed);
        // Reloading reads the values back from storage, so a consent that was set but not written
        // would be lost here.
        defaults()->reload();
        // The fallback is the opposite of the expected value, so a missing key fails too.
        EXPECT_EQ(defaults()->getBoolForKey("agreepp", !c.agreed), c.agreed) << "flushed";
        EXPECT_EQ(Common::isNeedAgreePrivacyPolicy(), c.need);
    }
}

TEST_F(CommonServices, AdsStaySilentWhileConsentIsPending) {
    setStore("Huawei");
    // The elapsed time is far above the limit used in InterstitialPacing, which leaves the pending
    // consent as the thing holding the interstitial back.
    host.setAnswer(TZUtils::kActionChartboostLostTime, "100000");
    Common::showAds();
    Common::showChartBoost(true, true, 0);
    EXPECT_TRUE(host.fires(TZUtils::kActionShowAds).empty());
    EXPECT_TRUE(host.fires(TZUtils::kActionShowChartboost).empty());
    // The time is not even asked for, so the consent is checked before it.
    EXPECT_EQ(host.queryCount(TZUtils::kActionChartboostLostTime), 0);
}

// The configured unit is the sixth field of the comma-separated request.
TEST_F(CommonServices, BannerOfTheConfiguredUnit) {
    configure({{"bannerAdUnit", "unit-42"}});
    setStore("Google");
    Common::showAds();
    EXPECT_EQ(host.fires(TZUtils::kActionShowAds),
              (std::vector<PlatformRequest>{
                  {RequestKind::Fire, TZUtils::kActionShowAds, 0, "5,-2,-1,0,0,unit-42,0,0"}}));
}

// Without stored settings the elapsed time must be more than 180 seconds: 180 shows nothing and
// 181 shows one.
TEST_F(CommonServices, InterstitialPacing) {
    setStore("Google");
    host.setAnswer(TZUtils::kActionChartboostLostTime, "180");
    Common::showChartBoost(false, false, kChartboostLocationGallery);
    EXPECT_TRUE(host.fires(TZUtils::kActionShowChartboost).empty()) << "180 s is not more";
    host.setAnswer(TZUtils::kActionChartboostLostTime, "181");
    Common::showChartBoost(false, false, kChartboostLocationGallery);
    ASSERT_EQ(host.fires(TZUtils::kActionShowChartboost).size(), 1u);
    // The request carries the location as its parameter; the gallery's comes out as "3".
    EXPECT_EQ(host.fires(TZUtils::kActionShowChartboost)[0].parameter, "3");

    // Stored pacing: every third request after 10 s.
    host.clearRequests();
    // The requests are cleared so that the earlier interstitial is not counted, and the platform
    // state is reset before the stored pacing is put in place.
    TZUtils::resetPlatformForTests();
    host.values["CBInterval"] = "3";
    host.values["CBIntervalTime"] = "10";
    host.setAnswer(TZUtils::kActionChartboostLostTime, "11");
    // At 11 seconds the limit of 10 is passed on each call, so the count is what holds two of the
    // three back.
    for (int i = 0; i < 3; ++i) {
        Common::showChartBoost(false, false, 0);
    }
    EXPECT_EQ(host.fires(TZUtils::kActionShowChartboost).size(), 1u);
}

// Runs a whole launch with Common in place. It does not derive from CommonTest, so it resets
// Common and the configuration file itself.
class CommonSessionTimer : public apptest::AppShellFixture<hltest::SceneTest> {
protected:
    CommonSessionTimer() { Common::resetForTests(); }
    ~CommonSessionTimer() override {
        AppConfig::setFile("");
        Common::resetForTests();
    }
};

TEST_F(CommonSessionTimer, StartUpRatingAndPreloadWithTheConfiguration) {
    hltest::writeFile(m_dir.file("app.plist"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>appPackageId</key><string>org.example.app</string>"
                      "<key>interstitialAdUnit</key><string>inter-7</string>"
                      "</dict></plist>\n");
    // The file must be in place before launch(), because the rating link and the preloaded unit
    // are taken from it.
    AppConfig::setFile(m_dir.file("app.plist"));
    for (const char* store : {"Google", "Huawei", "Xiaomi"}) {
        SCOPED_TRACE(store);
        TZUtils::resetPlatformForTests();
        host.setAnswer(TZUtils::kActionStoreName, store);
        // Requests are cleared for each store, so the counts below belong to one launch.
        host.clearRequests();
        launch();
        // The rating and the preload come from the session timer, so time has to pass before they
        // can be counted.
        stepSeconds(2.1);
        const auto ratings = firesOf(TZUtils::kActionCheckRating);
        const auto preloads = firesOf(TZUtils::kActionPrepareAdsFullScreen);
        if (std::string(store) == "Google") {
            ASSERT_EQ(ratings.size(), 1u);
            // The parameter starts with an empty field, then come the message, the store link
            // built from appPackageId, and 0.
            EXPECT_EQ(ratings[0].parameter,
                      ",Your review is the best incentive to us!\nThanks for your support!,"
                      "market://details?id=org.example.app,0");
            ASSERT_EQ(preloads.size(), 1u);
            EXPECT_EQ(preloads[0].parameter, "inter-7");
        } else {
            // Huawei asks for no start-up rating; neither store preloads before consent.
            EXPECT_EQ(ratings.size(), std::string(store) == "Huawei" ? 0u : 1u);
            EXPECT_TRUE(preloads.empty());
        }
    }
}

} // namespace
