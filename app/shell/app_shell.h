#pragma once
// AppShell: the application object the host creates once. Its launch brings the system up in
// a fixed order (worker pool, screen geometry and scale globals, HD default, GL limits,
// language folders, start time, image decryption, first-run markers, the splash, the session
// timer, the store switches, HTTP time-outs, the online parameters); its background and
// foreground handlers pause and resume the engine and the sound and tell the scenes through
// two notifications. AppShellTimer is the target of its delayed callbacks.

#include "engine/core/object.h"
#include "engine/scene/application.h"

#include <cstdint>
#include <string>
#include <vector>

class AppShellTimer : public eng::Object {
public:
    static constexpr float kSessionStartDelay = 2.0f;
    static constexpr float kSessionResumeDelay = 1.0f;

    void sessionStart();
    void sessionResume();
    void removeUnusedTextureDelay(float seconds);

    // The rating check (not on "Huawei"), then the interstitial preload unless the privacy
    // policy still waits.
    void onSessionStartTimer(float elapsed);
    // The rating check (not on "Huawei"), then the interstitial policy.
    void onSessionResumeTimer(float elapsed);
    void onRemoveUnusedTextureDelayTimer(float elapsed);
};

class AppShell : public eng::Application {
public:
    static constexpr const char* kNotificationDidEnterBackground = "notifiAppDidEnterBackground";
    static constexpr const char* kNotificationDidEnterForeground = "notifiAppDidEnterForeground";
    static constexpr int64_t kResumeAfterMs = 29999;
    static constexpr int kFillTestLimitMs = 200;
    static constexpr int64_t kReadBackLimitMs = 50;
    static constexpr int kHdWidth = 1536;
    static constexpr int kHdHeight = 2048;

    AppShell() = default;
    // Ends the audio engine, then lets go of the timer's callbacks.
    ~AppShell() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Whether this device may open HD canvases: "useHd" when an earlier run stored it, else the
    // fill test and the read-back test, whose result is stored in "useHd".
    static bool canUseHdCanvas();
    // The frame-buffer read-back of a 1536 x 2048 render texture takes less than 50 ms.
    static bool gpuCanHd();
    // Purges the unused textures after `seconds`, through the running AppShell's timer.
    static void removeUnusedTextureDelay(float seconds);

    // The number in a GL version string from its first decimal digit on (0 without a digit);
    // `fallback` for a null string.
    static float parseGLVersion(const char* version, float fallback);
    // Sets OPENGL_VER, OPENGL_TEXTURE_UNITS_COUNT and OPENGL_TEXTURE_MAX_SIZE from the GL
    // version string (null when there is none) and the two limits, and logs them.
    static void applyGLLimits(const char* version, int textureUnits, int maxTextureSize);
    // "x86_64", "arm64-v8a", ...: the ABI this build runs.
    static const char* buildAbi();

    AppShellTimer& getTimer() { return m_timer; }
    int64_t getBackgroundTime() const { return m_backgroundTime; }

private:
    void setScreenGlobals();
    void decideHdDefault();
    void applyLanguage(std::vector<std::string> searchPaths);
    static void recordFirstRun();

    int64_t m_backgroundTime = 0;
    AppShellTimer m_timer;
};
