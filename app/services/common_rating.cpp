// Common's rating prompt and the update notice.

#include "app/base/app_config.h"
#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"

namespace {

constexpr const char* kAlreadyRateKey = "AlreadyRate2";
constexpr const char* kRateDateKey = "rateDateTime";
constexpr const char* kRateLastAlertKey = "rateLastAlertTime";
constexpr const char* kUpdateSkipKey = "updateSkipVer";
constexpr int kDefaultRateNeedSeconds = 10;

// Narrowed to int because the times are stored through setIntegerForKey(). The comparisons below
// widen to int64_t again before subtracting.
int nowSeconds() {
    return static_cast<int>(TZUtils::getSystemSeconds());
}

const char* laterButton() {
    return s_isChina ? "下次" : s_isJap ? "後で" : "Later";
}

bool updateIsForced() {
    return TZUtils::getPlatformKeyValue("UpdateMust", "") == "true";
}

} // namespace

std::string Common::getRateUrl() {
    const char* prefix = TZUtils::getPlatformStoreName() == "Huawei" ? "appmarket://details?id="
                                                                     : "market://details?id=";
    return prefix + AppConfig::getString("appPackageId");
}

// A rating can't be observed directly, so it is inferred from the time spent away after the store
// was opened. kRateDateKey holds that moment, and zero means that no visit is pending. With the
// default of 10 seconds and a visit begun at 1000, a check at 1010 still says no and one at 1011
// says yes. The yes is stored for good, so later calls return at the first test.
bool Common::refreshRateResult() {
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    if (defaults->getBoolForKey(kAlreadyRateKey, false)) {
        return true;
    }
    const int rateTime = defaults->getIntegerForKey(kRateDateKey, 0);
    if (rateTime <= 0) {
        return false;
    }
    const int needSeconds = TZUtils::getPlatformKeyValueInt("RateNeedS", kDefaultRateNeedSeconds);
    if (int64_t(nowSeconds()) - rateTime > needSeconds) {
        defaults->setBoolForKey(kAlreadyRateKey, true);
        defaults->flush();
        return true;
    }
    return false;
}

// Coming back too early cancels the pending visit. Without the reset, the seconds spent in the app
// afterwards would count as time in the store, and the next check would take the user as having
// rated.
void Common::clearRateTimeOnAppEnter() {
    if (refreshRateResult()) {
        return;
    }
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    defaults->setIntegerForKey(kRateDateKey, 0);
    defaults->flush();
}

bool Common::isNeedRate() {
    const int64_t now = TZUtils::millisecond();
    // The answer is reused for kRateReuseMs, so frequent callers don't repeat the lookups. Zero
    // marks that nothing has been worked out yet.
    if (s_lastNeedRateTime != 0 && now - s_lastNeedRateTime <= kRateReuseMs) {
        return s_lastNeedRate;
    }
    s_lastNeedRateTime = now;
    bool need = false;
    // The prompt is off unless "RateEnabled" is "true". "RateChinaOnly" counts as "true" when it
    // is missing, so other regions see the prompt only after it is set to something else.
    if (!refreshRateResult() && TZUtils::getPlatformKeyValue("RateEnabled", "") == "true" &&
        (s_isChina || TZUtils::getPlatformKeyValue("RateChinaOnly", "true") != "true")) {
        const int interval = TZUtils::getPlatformKeyValueInt("RateInterval", 0);
        const int lastAlert =
            eng::UserDefault::getInstance()->getIntegerForKey(kRateLastAlertKey, 0);
        // With an interval of 86400, a prompt shown at time T is due again from T + 86400 on. A
        // missing last time reads as zero, so the first prompt doesn't have to wait for an
        // ordinary interval.
        need = int64_t(nowSeconds()) - lastAlert >= interval;
    }
    s_lastNeedRate = need;
    return need;
}

bool Common::checkNeedRate(eng::Object* target, SEL_ActionCallback function) {
    if (!isNeedRate()) {
        return false;
    }
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    // The time is stored before the dialog opens, so a dialog that is never answered also starts
    // the interval.
    defaults->setIntegerForKey(kRateLastAlertKey, nowSeconds());
    defaults->flush();
    const char* text =
        s_isChina ? "评分|本APP为全免费，请花费不超过1分钟时间支持开发者给个评价吧！感激不尽！"
        : s_isJap ? "アプリを評価|アプリが好きなら、ご評価いただきありがとうございます。"
                  : "Please Rate|If you like this app, Please take a moment to rate it. Thanks for "
                    "your support!";
    showRateDialog(text, target, function);
    return true;
}

// The target and function wait in the single Common instance until answerRateDialog() uses them,
// so a second call replaces the first pair. The target must still exist when the answer arrives.
// Both may be null when nobody needs the answer.
void Common::showRateDialog(const char* text, eng::Object* target, SEL_ActionCallback function) {
    TZUtils::umengEvent0("RateShow");
    Common* common = getInstance();
    common->m_rateTarget = target;
    common->m_rateFunction = function;
    const char* rateButton = s_isChina ? "♥️现在评分!"
                             : s_isJap ? "♥️評価する"
                                       : "♥️Rate It!";
    // The fields are separated by "|": title and message come in with text, then the buttons.
    // Their order fixes the answers, '1' for rating and '2' for later, so text must not contain
    // further separators.
    const std::string dialog =
        std::string(text ? text : "") + "|" + rateButton + "|" + laterButton();
    TZUtils::showMessage3Buttons(dialog.c_str(), kTagRateDialog, common,
                                 actioncallback_selector(Common::onActionCallback), false);
}

void Common::showRateDialog() {
    const char* text =
        s_isChina ? "评分|如果您喜欢本APP，请花费不超过1分钟时间支持开发者给个评价吧！感激不尽！"
        : s_isJap ? "アプリを評価|アプリが好きなら、ご評価いただきありがとうございます。"
                  : "Please Rate|If you like this app, Please take a moment to rate it. Thanks for "
                    "your support!";
    showRateDialog(text, nullptr, nullptr);
}

void Common::answerRateDialog(char answer) {
    // Any other answer is ignored: no callback, no event and no stored time.
    if (answer != '1' && answer != '2') {
        return;
    }
    const bool rate = answer == '1';
    if (m_rateTarget && m_rateFunction) {
        (m_rateTarget->*m_rateFunction)(kTagRateDialog, rate ? "Y" : "L");
    }
    TZUtils::umengEvent1("RateYesNo", rate ? "Yes" : "No");
    if (!rate) {
        return;
    }
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    // The start of the visit is stored and flushed before the store opens, because the app may be
    // put in the background or closed from then on. refreshRateResult() measures from this time.
    defaults->setIntegerForKey(kRateDateKey, nowSeconds());
    defaults->flush();
    TZUtils::openRate(getRateUrl().c_str());
}

bool Common::isOpenableUpdateUrl(const std::string& url) {
    for (const char* scheme : {"http://", "https://", "market://", "appmarket://"}) {
        if (TZUtils::startWith(url, scheme)) {
            return true;
        }
    }
    return false;
}

bool Common::checkAppNeedUpdate() {
    const std::string url = TZUtils::getPlatformKeyValue("UpdateUrl", "");
    if (url.empty()) {
        return false;
    }
    // The address comes from the server: nothing but a web or store page is opened.
    if (!isOpenableUpdateUrl(url)) {
        eng::log("update notice: refused the update address %s", url.c_str());
        return false;
    }
    const std::string version = TZUtils::getPlatformKeyValue("UpdateNewVer", "");
    // A version the user chose to skip isn't offered again, but a newer one is, since the texts
    // then differ. When no version is announced and none was skipped, both are empty and no notice
    // appears.
    if (version == eng::UserDefault::getInstance()->getStringForKey(kUpdateSkipKey, "")) {
        return false;
    }
    std::string text =
        s_isChina ? "更新({ver})|新版本已发布，请更新到最新版本！"
        : s_isJap ? "新しいバージョン({ver})|最新バージョンに更新してください。"
                  : "Update({ver})|New version is now available, Please update to the latest "
                    "version!";
    TZUtils::replace(text, "{ver}", version);
    const char* updateButton = s_isChina ? "立即更新" : s_isJap ? "更新する" : "Update";
    text += std::string("|") + updateButton;
    // A forced update offers a single button. Otherwise the order is update, skip, later, which
    // answerUpdateDialog() receives as '1', '2' and '3'.
    if (!updateIsForced()) {
        text += std::string("|") + (s_isChina ? "忽略" : s_isJap ? "無視" : "Skip");
        text += std::string("|") + laterButton();
    }
    TZUtils::callaction_void_callback(TZUtils::kActionMessage3Buttons, kTagUpdateDialog, text,
                                      getInstance(),
                                      actioncallback_selector(Common::onActionCallback));
    return true;
}

void Common::answerUpdateDialog(char answer) {
    // The setting and the address are read again at the time of the answer. They may have changed
    // while the dialog was open, so the address goes through the same check as before.
    const bool forced = updateIsForced();
    if (forced || answer == '1') {
        const std::string url = TZUtils::getPlatformKeyValue("UpdateUrl", "");
        if (!isOpenableUpdateUrl(url)) {
            eng::log("update notice: refused the update address %s", url.c_str());
            return;
        }
        TZUtils::openURL(url.c_str());
        // The designed forced update: whatever was answered, the store page and quit.
        if (forced) {
            eng::Director::getInstance()->end();
        }
    } else if (answer == '2') {
        eng::UserDefault* defaults = eng::UserDefault::getInstance();
        // This stores the version that checkAppNeedUpdate() compares with. Answering later stores
        // nothing, so the notice can come back.
        defaults->setStringForKey(kUpdateSkipKey, TZUtils::getPlatformKeyValue("UpdateNewVer", ""));
        defaults->flush();
    }
}
