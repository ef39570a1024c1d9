#pragma once
// The launch on the steppable director: a fresh writable folder and user defaults, the
// scripted Java side, every app global and hook at its load value, and the 16 scene numbers
// built as stand-ins.

#include "app/base/app_globals.h"
#include "app/shell/app_hooks.h"
#include "app/shell/app_shell.h"
#include "app/shell/loading.h"
#include "app/shell/scene_registry.h"
#include "app/shell/stand_in_scene.h"
#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/io/file_utils.h"
#include "engine/io/notification_center.h"
#include "engine/io/user_default.h"
#include "engine/net/http_client.h"
#include "engine/scene/application.h"
#include "engine/scene/director.h"
#include "tests/scene_harness/scene_harness.h"

#include <memory>
#include <string>
#include <vector>

namespace apptest {

inline void resetAppState() {
    resetAppGlobalsForTests();
    AppHooks::resetForTests();
    SceneRegistry::clear();
    TZUtils::resetBridgeForTests();
    TZUtils::resetPlatformForTests();
    TZUtils::resetSoundForTests();
    // Before the HTTP client goes: a fetch's target gives its time-outs back to it.
    TZUtils::resetServicesForTests();
    Loading::s_sceneFadeColor = eng::kBlack3B;
    Loading::s_nextSceneNo = 0;
    eng::NotificationCenter::getInstance()->removeAll();
    eng::HttpClient::destroyInstance();
}

inline void registerStandIns() {
    for (int n = SceneRegistry::kFirstScene; n <= SceneRegistry::kLastScene; ++n) {
        SceneRegistry::setBuilder(n, [n] { return StandInScene::scene(n == 8 ? 2 : n); });
    }
}

template <class Base> class AppShellFixture : public Base {
protected:
    AppShellFixture() {
        resetAppState();
        registerStandIns();
        eng::FileUtils::getInstance()->setWritablePath(this->m_dir.path() + "/");
        eng::UserDefault::getInstance()->reload();
        // The launch runs its splash as the first scene.
        eng::Director::resetForTests();
        this->useFrame(768, 1024);
    }
    ~AppShellFixture() override {
        m_shell.reset();
        eng::Director::resetForTests();
        resetAppState();
        eng::Application::setLanguageOption("");
        eng::FileUtils::resetForTests();
        eng::UserDefault::getInstance()->reload();
    }

    // A new AppShell launched on a frame of that size in pixels.
    void launch(float width = 768, float height = 1024) {
        m_shell.reset();
        eng::Director::resetForTests();
        this->useFrame(width, height);
        attachRenderer();
        m_shell = std::make_unique<AppShell>();
        ASSERT_TRUE(m_shell->applicationDidFinishLaunching());
    }

    // Called after every director reset: GL tests put their renderer back here.
    virtual void attachRenderer() {}

    std::vector<PlatformRequest> firesOf(int code) const {
        std::vector<PlatformRequest> found;
        for (const PlatformRequest& request : host.requests()) {
            if (request.kind == RequestKind::Fire && request.code == code) {
                found.push_back(request);
            }
        }
        return found;
    }

    ScriptedPlatformHost host;
    std::unique_ptr<AppShell> m_shell;
};

// The store page without a package id: these tests configure none.
inline const std::string kRatingFire =
    ",Your review is the best incentive to us!\nThanks for your support!,market://details?id=,0";

} // namespace apptest
