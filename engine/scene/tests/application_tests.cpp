/*
 * Drives an application through its launch, its frame loop and its background changes, and checks
 * which language it reports. The application under test logs its callbacks, starts a scene on
 * launch and lets a timer in that scene end the director, so that run() can return. The fixture
 * resets the director before each test and restores the LANG variable and the language option
 * afterwards, because both belong to the process and would leak into the next test.
 */
#include "engine/scene/application.h"

#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TestApplication : public eng::Application {
public:
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        // Failing before a scene is created leaves the director with nothing to run.
        if (!launchSucceeds) {
            return false;
        }
        auto* scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
        // An interval of 0 fires on each frame, so the third frame calls end(). Without this timer
        // run() would keep looping.
        scene->schedule(
            [this](float) {
                if (++frames == 3) {
                    eng::Director::getInstance()->end();
                }
            },
            "count", 0);
        return true;
    }
    void applicationDidEnterBackground() override { calls.push_back("background"); }
    void applicationWillEnterForeground() override { calls.push_back("foreground"); }

    bool launchSucceeds = true;
    int frames = 0;
    std::vector<std::string> calls;
};

class ApplicationTest : public hltest::SceneTest {
protected:
    // Copies LANG into a string, since the pointer from getenv may stop being valid once a test
    // calls setenv.
    ApplicationTest() {
        const char* lang = std::getenv("LANG");
        m_savedLang = lang ? lang : "";
        m_hadLang = lang != nullptr;
        eng::Director::resetForTests();
    }
    ~ApplicationTest() override {
        if (m_hadLang) {
            setenv("LANG", m_savedLang.c_str(), 1);
        } else {
            unsetenv("LANG");
        }
        eng::Application::setLanguageOption("");
    }

private:
    std::string m_savedLang;
    // Tells the destructor whether to put LANG back or to remove it.
    bool m_hadLang = false;
};

TEST_F(ApplicationTest, LanguageComesFromTheOptionElseLang) {
    TestApplication app;
    // An option may be a language code in either letter case or a number, and one that matches
    // nothing gives English without trying LANG: "12" yields English although LANG is it_IT. In
    // LANG the letters before '_', '-' or '@' decide.
    const struct {
        const char* option;
        const char* lang;
        eng::LanguageType expected;
    } cases[] = {
        {"", "zh_CN.UTF-8", eng::kLanguageChinese},
        {"", "fr_FR", eng::kLanguageFrench},
        {"", "pt-BR", eng::kLanguagePortuguese},
        {"", "C", eng::kLanguageEnglish},
        {"", "", eng::kLanguageEnglish},
        {"", "de@euro", eng::kLanguageGerman},
        {"ja", "fr_FR", eng::kLanguageJapanese},
        {"KO", "", eng::kLanguageKorean},
        {"9", "zh_CN", eng::kLanguageHungarian},
        {"11", "", eng::kLanguageArabic},
        {"12", "it_IT", eng::kLanguageEnglish},
        {"xx", "ru_RU", eng::kLanguageEnglish},
        {"", "ru_RU.UTF-8", eng::kLanguageRussian},
        {"", "es_ES", eng::kLanguageSpanish},
        {"", "it", eng::kLanguageItalian},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " / " + c.lang);
        eng::Application::setLanguageOption(c.option);
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(app.getCurrentLanguage(), c.expected);
    }
    unsetenv("LANG");
    eng::Application::setLanguageOption("");
    EXPECT_EQ(app.getCurrentLanguage(), eng::kLanguageEnglish);
}

TEST_F(ApplicationTest, BackgroundAndForegroundReachTheHandlers) {
    TestApplication app;
    // Constructing the application is enough to register it as the instance.
    EXPECT_EQ(eng::Application::getInstance(), &app);
    app.simulateBackground();
    EXPECT_TRUE(app.isInBackground());
    app.simulateForeground();
    EXPECT_FALSE(app.isInBackground());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(ApplicationTest, RunLaunchesThenStepsFramesUntilTheDirectorEnds) {
    TestApplication app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"launch"}));
    EXPECT_EQ(app.frames, 3);
    // The third frame still counts although end() was called during it.
    EXPECT_EQ(director()->getTotalFrames(), 3u);
    EXPECT_TRUE(director()->isEnded());
}

TEST_F(ApplicationTest, FailedLaunchRunsNoFrame) {
    TestApplication app;
    app.launchSucceeds = false;
    // Must exist before run(), which logs the failure.
    hltest::LogCapture capture;
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(capture.contains("Application: applicationDidFinishLaunching failed"));
    EXPECT_EQ(director()->getTotalFrames(), 0u);
}

} // namespace
