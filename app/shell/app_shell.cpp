/*
 * Brings the application up, judges whether the device gets HD canvases, and handles the moves to
 * the background and back. The launch fills the shared globals for scale, GL limits, language and
 * HD before it runs the splash, because scenes read them while they build. Delayed work goes
 * through the AppShellTimer member, whose callbacks the engine's scheduler makes. The HD verdict
 * comes from a fill test and a read-back test and is kept in the user defaults, so later launches
 * can skip both. The background handler stores the time from which the foreground handler works
 * out how long the application was away.
 */
#include "app/shell/app_shell.h"

#include "app/base/app_config.h"
#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/app_hooks.h"
#include "app/shell/default_scene.h"
#include "app/utils/tz_utils.h"

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/gl/gl_caps.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/io/notification_center.h"
#include "engine/io/user_default.h"
#include "engine/net/http_client.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scheduler.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr float kDesignWidth = 768;
constexpr float kDesignHeight = 1024;
constexpr float kNarrowWidth = 576;
constexpr float kNarrowRatio = 0.5625f;
constexpr float kHdMinFrameHeight = 1280;
constexpr float kHdMinInches = 4.5f;
constexpr int kHttpConnectSeconds = 30;
constexpr int kHttpReadSeconds = 60;
constexpr const char* kRatingMessage =
    "Your review is the best incentive to us!\nThanks for your support!";

bool isHuawei() {
    return TZUtils::getPlatformStoreName() == "Huawei";
}

void requestRating() {
    if (isHuawei()) {
        return;
    }
    const std::string url = Common::getRateUrl();
    TZUtils::checkRatingOnStartup("", kRatingMessage, url.c_str(), false);
}

// The interval and the repeat count are both 0, so the selector runs once, `delay` seconds from
// now, and needs no unscheduling afterwards.
void scheduleOnce(AppShellTimer* timer, eng::SEL_SCHEDULE selector, float delay) {
    eng::Director::getInstance()->getScheduler()->schedule(selector, timer, 0, 0, delay, false);
}

} // namespace

void AppShellTimer::sessionStart() {
    scheduleOnce(this, schedule_selector(AppShellTimer::onSessionStartTimer), kSessionStartDelay);
}

void AppShellTimer::sessionResume() {
    scheduleOnce(this, schedule_selector(AppShellTimer::onSessionResumeTimer), kSessionResumeDelay);
}

void AppShellTimer::removeUnusedTextureDelay(float seconds) {
    scheduleOnce(this, schedule_selector(AppShellTimer::onRemoveUnusedTextureDelayTimer), seconds);
}

void AppShellTimer::onSessionStartTimer(float) {
    requestRating();
    if (!Common::isNeedAgreePrivacyPolicy()) {
        TZUtils::prepareAdsFullScreen(AppConfig::interstitialAdUnit().c_str());
    }
}

void AppShellTimer::onSessionResumeTimer(float) {
    requestRating();
    Common::showChartBoost(false, false, 0);
}

void AppShellTimer::onRemoveUnusedTextureDelayTimer(float) {
    eng::TextureCache::getInstance()->removeUnusedTextures();
}

// The timer is a plain member and dies with the shell whatever its reference count, so its pending
// callbacks must leave the scheduler here or they would reach a destroyed object.
AppShell::~AppShell() {
    eng::AudioEngine::getInstance()->end();
    eng::Director::getInstance()->getScheduler()->unscheduleAllForTarget(&m_timer);
}

bool AppShell::applicationDidFinishLaunching() {
    // 1-2: the workers, the random seed and the sound's mute mode.
    AppHooks::ensureWorkers(TZUtils::getDeviceCpuCoreCount());
    TZUtils::randomize();
    TZUtils::setVolume0ToMute(false);

    // 3-4: the design resolution and the scale globals.
    eng::Director* director = eng::Director::getInstance();
    // NO_BORDER fills the frame with the larger of the two axis scales and crops the rest, so the
    // visible size can be smaller than 768 x 1024. The scale globals are computed from that
    // visible size and must be set after this call.
    director->getOpenGLView()->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                                       eng::ResolutionPolicy::NO_BORDER);
    setScreenGlobals();

    // 5-6: the search paths as they are, and the device lines.
    std::vector<std::string> searchPaths = eng::FileUtils::getInstance()->getSearchPaths();
    const eng::Size frame = director->getOpenGLView()->getFrameSize();
    // The isRead() test comes first so that the capabilities are looked at only once they have
    // been read; the result serves the log line alone.
    const bool qcom =
        eng::GLCaps::isRead() && eng::GLCaps::get().extensions.find("GL_QCOM") != std::string::npos;
    eng::log("device arch-abi: %s", buildAbi());
    eng::log("device screen size=%dx%d, is GL_QCOM=%d", static_cast<int>(frame.width),
             static_cast<int>(frame.height), qcom ? 1 : 0);

    // 7-8: the HD default and the user's choice.
    decideHdDefault();
    // The player's stored choice wins. The default is only used while "useHdCus" has no value,
    // which is why decideHdDefault has to run before this line.
    s_isRetinaDevice =
        eng::UserDefault::getInstance()->getBoolForKey("useHdCus", s_isRetinaDeviceDefault);

    // 9-10: the GL version and limits.
    if (eng::GLCaps::isRead()) {
        const eng::GLCaps& caps = eng::GLCaps::get();
        applyGLLimits(caps.version.empty() ? nullptr : caps.version.c_str(),
                      caps.maxTextureImageUnits, caps.maxTextureSize);
    } else {
        // A null version and zero limits leave the three GL globals at their earlier values; the
        // call still logs them.
        applyGLLimits(nullptr, 0, 0);
    }

    // 11-14: the language folders, the start time, the image decryption, the first-run keys.
    applyLanguage(std::move(searchPaths));
    s_appStartTime = TZUtils::millisecond();
    // Decryption is switched on before the splash runs, so the images the first scenes load
    // already pass through it.
    AppHooks::setDecryptEnabled(true, AppConfig::imageResourceKey());
    recordFirstRun();

    // 15-16: the director and the splash, then the session timer.
    director->setDisplayStats(false);
    // The interval is in seconds per frame, so this asks for 60 frames a second.
    director->setAnimationInterval(1.0 / 60);
    director->runWithScene(DefaultScene::scene());
    m_timer.sessionStart();

    // 17-20: the store switches, the rating timer, the HTTP time-outs, the online parameters.
    const std::string store = TZUtils::getPlatformStoreName();
    s_showMiniGames = store == "Google" || store == "Amazon" || store == "MyWebSite";
    Common::clearRateTimeOnAppEnter();
    eng::HttpClient* http = eng::HttpClient::getInstance();
    http->setTimeoutForConnect(kHttpConnectSeconds);
    http->setTimeoutForRead(kHttpReadSeconds);
    Common::updateOnlineParameters();
    return true;
}

// Needs the design resolution to be set already. For a 1080 x 2400 frame the scale is max(1080 /
// 768, 2400 / 1024) = 2.34375, so 460.8 x 1024 units are visible: the height scale is 1, the width
// scale 0.6 and the narrow-screen scale 460.8 / 576 = 0.8.
void AppShell::setScreenGlobals() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size frame = director->getOpenGLView()->getFrameSize();
    const eng::Size visible = director->getVisibleSize();
    TO_SCALE_HEIGHT = visible.height * (1.0f / kDesignHeight);
    TO_SCALE_WIDTH = visible.width / kDesignWidth;
    // The height test avoids a division by zero. The comparison is strict: 1080 x 1920 gives
    // exactly 0.5625 and leaves the narrow-screen scale at its earlier value.
    if (frame.height > 0 && frame.width / frame.height < kNarrowRatio) {
        TO_SCALE_WIDTH_IF_LT_I5 = visible.width / kNarrowWidth;
    }
}

// Only ever raises the default to true. A frame of 1280 pixels or less in height returns at once,
// without a measurement or a log line.
void AppShell::decideHdDefault() {
    const eng::Size frame = eng::Director::getInstance()->getOpenGLView()->getFrameSize();
    if (frame.height <= kHdMinFrameHeight) {
        return;
    }
    const float inches = TZUtils::getAndroidDeviceScreenInches();
    // The size test stands first so that a screen of 4.5 inches or less never pays for the fill
    // and read-back tests.
    if (inches > kHdMinInches && canUseHdCanvas()) {
        s_isRetinaDeviceDefault = true;
    }
    eng::log("device screen inches: %f, hdcanvas default:%s", inches,
             s_isRetinaDeviceDefault ? "true" : "false");
}

// The language folder goes to the front because the paths are searched in order, so a localised
// file wins over one of the same name elsewhere. For other languages the list is set again
// unchanged and both flags keep their values.
void AppShell::applyLanguage(std::vector<std::string> searchPaths) {
    const eng::LanguageType language = getCurrentLanguage();
    if (language == eng::kLanguageChinese) {
        searchPaths.insert(searchPaths.begin(), "cn/");
        s_isChina = true;
    } else if (language == eng::kLanguageJapanese) {
        searchPaths.insert(searchPaths.begin(), "ja/");
        s_isJap = true;
    }
    eng::FileUtils::getInstance()->setSearchPaths(searchPaths);
}

// On a fresh store the first launch closes "firstOpenN" and records the date, the second closes
// "firstSession", and later launches write nothing. Each key counts as true while it is missing.
void AppShell::recordFirstRun() {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    // When "firstOpen" is stored as false, "firstOpenN" is closed without a date. The test below
    // then fails, so the same launch goes on to "firstSession".
    if (!store->getBoolForKey("firstOpen", true) && store->getBoolForKey("firstOpenN", true)) {
        store->setBoolForKey("firstOpenN", false);
        store->flush();
    }
    if (store->getBoolForKey("firstOpenN", true)) {
        store->setBoolForKey("firstOpenN", false);
        store->setStringForKey("firstOpenDate", TZUtils::getSystemYMD());
        store->flush();
    } else if (store->getBoolForKey("firstSession", true)) {
        store->setBoolForKey("firstSession", false);
        store->flush();
    }
}

// The prefix is skipped up to the first digit and strtod stops at the first character that is no
// part of a number: "OpenGL ES 3.2 build" gives 3.2. Without a digit the pointer ends on the
// terminator and strtod returns 0.
float AppShell::parseGLVersion(const char* version, float fallback) {
    if (!version) {
        return fallback;
    }
    const char* digit = version;
    while (*digit && (*digit < '0' || *digit > '9')) {
        ++digit;
    }
    return static_cast<float>(std::strtod(digit, nullptr));
}

void AppShell::applyGLLimits(const char* version, int textureUnits, int maxTextureSize) {
    // The current value is passed as the fallback, so a null version string leaves OPENGL_VER as
    // it was.
    OPENGL_VER = parseGLVersion(version, OPENGL_VER);
    if (textureUnits > 0) {
        // The count is capped at 16: a driver that reports 32 units gives 16, one that reports 8
        // gives 8. Zero or less keeps the earlier count.
        OPENGL_TEXTURE_UNITS_COUNT = std::min(textureUnits, 16);
    }
    // The GPU's own limit: a larger size would make texture creation fail.
    if (maxTextureSize >= 1) {
        OPENGL_TEXTURE_MAX_SIZE = maxTextureSize;
    }
    // A null pointer for %s is undefined behaviour, hence the empty string in its place.
    eng::log("device opengl version:%s, float:%f, maxTexUnits:%d(%d), maxTexSize:%d",
             version ? version : "", OPENGL_VER, textureUnits, OPENGL_TEXTURE_UNITS_COUNT,
             OPENGL_TEXTURE_MAX_SIZE);
}

const char* AppShell::buildAbi() {
#if defined(__aarch64__)
    return "arm64-v8a";
#elif defined(__arm__)
    return "armeabi-v7a";
#elif defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "x86";
#else
    return "unknown";
#endif
}

// A stored 0 or 1 is returned at once; the -1 for a missing key, or any other value, leads to the
// measurement. The exits for a failed test image and for a missing fill test store nothing, so a
// later call tries again. Once the fill test has given a result, the verdict is written and holds
// for later runs.
bool AppShell::canUseHdCanvas() {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    const int cached = store->getIntegerForKey("useHd", -1);
    if (cached == 1 || cached == 0) {
        return cached == 1;
    }
    // Four bytes of 255 per pixel make opaque white: 1536 x 2048 x 4 = 12,582,912 bytes.
    const std::vector<unsigned char> white(size_t(kHdWidth) * kHdHeight * 4, 255);
    // The new image starts with one reference owned by this function, so every way out from here
    // on has to release it.
    auto* image = new eng::Image();
    if (!image->initWithRawData(white.data(), kHdWidth, kHdHeight)) {
        eng::log("check can fill hd: cannot make the %dx%d test image", kHdWidth, kHdHeight);
        image->release();
        return false;
    }
    const std::optional<bool> fill = AppHooks::fillSpeedTest(image, kFillTestLimitMs);
    if (!fill) {
        eng::log("check can fill hd: not measured, no fill speed test");
        image->release();
        return false;
    }
    eng::log("check can fill hd:%d", *fill ? 1 : 0);
    // The read-back test only runs when the fill test finished in time.
    const bool passed = *fill && gpuCanHd();
    store->setIntegerForKey("useHd", passed ? 1 : 0);
    store->flush();
    image->release();

    const std::string model = TZUtils::getDeviceModel();
    if (passed) {
        TZUtils::umengEvent("UseHd", "hd", (model + "-use hd").c_str(), nullptr);
    } else {
        TZUtils::umengEvent("UseHd", "normal", model.c_str(), nullptr);
    }
    return passed;
}

// Clears a render texture and times the read-back of its pixels. A read-back has to wait for the
// GPU work queued before it, so the time can include the clear as well as the copy.
bool AppShell::gpuCanHd() {
    eng::RenderTexture* render = eng::RenderTexture::create(kHdWidth, kHdHeight);
    if (!render) {
        eng::log("check gpu time: no %dx%d render texture", kHdWidth, kHdHeight);
        return false;
    }
    // The buffer is allocated before the clock starts, so the cost of getting and zeroing 12 MB
    // does not count as GPU time.
    std::vector<uint8_t> pixels(size_t(kHdWidth) * kHdHeight * 4);
    render->beginWithClear(1, 1, 1, 1);
    const int64_t start = TZUtils::millisecond();
    const bool read = AppHooks::readFrameBuffer(pixels.data(), kHdWidth, kHdHeight);
    const int64_t elapsed = TZUtils::millisecond() - start;
    // Ends the drawing into the texture before any result is looked at, so both exits below leave
    // the render target as it was.
    render->end();
    if (!read) {
        eng::log("check gpu time: not measured, no frame-buffer read-back");
        return false;
    }
    // The limit itself fails: 49 ms passes, 50 ms does not.
    const bool fast = elapsed < kReadBackLimitMs;
    eng::log("check gpu time:%lld, hd:%d", static_cast<long long>(elapsed), fast ? 1 : 0);
    return fast;
}

void AppShell::removeUnusedTextureDelay(float seconds) {
    // The cast gives null both when no application exists and when the running one is of another
    // class; then nothing is purged.
    auto* shell = dynamic_cast<AppShell*>(eng::Application::getInstance());
    if (!shell) {
        eng::log("AppShell::removeUnusedTextureDelay: no AppShell runs");
        return;
    }
    shell->getTimer().removeUnusedTextureDelay(seconds);
}

// Common's entry to the same purge with a fixed delay of one second; it too needs a running
// AppShell.
void Common::removeUnusedTextureDelay() {
    constexpr float kTexturePurgeDelay = 1.0f;
    AppShell::removeUnusedTextureDelay(kTexturePurgeDelay);
}

// The notification goes out last, so its observers run with the director already paused, the music
// stopped and the background time stored.
void AppShell::applicationDidEnterBackground() {
    eng::Director* director = eng::Director::getInstance();
    director->stopAnimation();
    director->pause();
    TZUtils::pauseMusic();
    m_backgroundTime = TZUtils::millisecond();
    eng::NotificationCenter::getInstance()->postNotification(kNotificationDidEnterBackground);
}

void AppShell::applicationWillEnterForeground() {
    eng::Director* director = eng::Director::getInstance();
    // The director resumes before the notification, so observers can rely on a running engine.
    director->resume();
    director->startAnimation();
    eng::NotificationCenter::getInstance()->postNotification(kNotificationDidEnterForeground);
    TZUtils::resumeMusic();
    const int64_t now = TZUtils::millisecond();
    // The comparison is strict, so an absence of 30000 ms starts the session timer and one of
    // 29999 ms does not.
    if (now - m_backgroundTime > kResumeAfterMs) {
        m_timer.sessionResume();
    }
    Common::clearRateTimeOnAppEnter();
    // The refresh time is in seconds and is widened to 64 bits before the multiplication, since in
    // a 32-bit int the product would overflow above 2,147,483 seconds. A value of 3600 gives
    // 3,600,000 ms.
    if (now - TZUtils::getUpdateOnlineParametersSuccessTime() >
        int64_t(Common::getRefreshOnlineParameterTime()) * 1000) {
        // The three stored values are removed before the new update is asked for, so the old ones
        // do not outlive a refresh that brings none.
        TZUtils::removePlatformKeyValue("RateEnabled");
        TZUtils::removePlatformKeyValue("RateChinaOnly");
        TZUtils::removePlatformKeyValue("CrtServer");
        Common::updateOnlineParameters();
    }
}
