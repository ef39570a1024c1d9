// Common's terms-of-service dialog and the privacy consent.

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"
#include "engine/io/user_default.h"
#include "engine/scene/director.h"
#include "engine/scene/scheduler.h"

namespace {

constexpr const char* kAgreedTermsKey = "agreeuts";
constexpr const char* kAgreedPrivacyKey = "agreepp";

// Title, message and three buttons, separated by "|". The order of the buttons must be the same in
// each language, as answerTermsDialog() reads '1' as accept and '2' as show the terms.
const char* termsText() {
    if (s_isChina) {
        return "用户协议|在使用此功能之前，您需要先接受此\"用户协议\"。|我接受|用户协议|否";
    }
    if (s_isJap) {
        return "利用規約|本サービスの利用を希望する場合には、本規約に同意していただく必要があります"
               "。|同意する|利用規約|同意しない";
    }
    return "Terms of Service|In order to use this feature, you must certify that you accept "
           "\"Terms of Service\".|I Accept|Terms of Service|No";
}

// An interval and repeat count of zero make this a single call after kTermsDelay.
void scheduleOnce(Common* common, eng::SEL_SCHEDULE selector) {
    eng::Director::getInstance()->getScheduler()->schedule(selector, common, 0, 0,
                                                           Common::kTermsDelay, false);
}

} // namespace

// False means that the terms were accepted earlier: the caller goes on by itself and the callback
// isn't used. True means that the dialog is open and the caller must stop, because the feature
// continues through the callback once the user accepts.
bool Common::checkNeedAgreeUserTermsOfService(const TermsCallback& callback) {
    if (eng::UserDefault::getInstance()->getBoolForKey(kAgreedTermsKey, false)) {
        return false;
    }
    Common* common = getInstance();
    common->m_termsCallback = callback;
    TZUtils::showMessage3Buttons(termsText(), kTagTermsDialog, common,
                                 actioncallback_selector(Common::onActionCallback), false);
    return true;
}

void Common::answerTermsDialog(char answer) {
    if (!m_termsCallback) {
        return;
    }
    if (answer == '1') {
        eng::UserDefault* defaults = eng::UserDefault::getInstance();
        defaults->setBoolForKey(kAgreedTermsKey, true);
        defaults->flush();
        // The callback is kept here because the delayed method still needs it. That is why this
        // branch returns before the reset at the end.
        scheduleOnce(this, schedule_selector(Common::onDelayAcceptUserTermsService));
        return;
    }
    // Opening the terms doesn't count as accepting them. The callback is dropped as it is for a
    // refusal, so the user has to start the feature again.
    if (answer == '2') {
        scheduleOnce(this, schedule_selector(Common::onDelayOpenUserTermsService));
    }
    m_termsCallback = nullptr;
}

void Common::onDelayAcceptUserTermsService(float) {
    // Moved out first: the callback may start a feature that asks for the terms again.
    TermsCallback callback = std::move(m_termsCallback);
    // A move doesn't promise to leave its source empty, so the member is cleared explicitly.
    m_termsCallback = nullptr;
    if (callback) {
        callback(kTagTermsDialog, "Y");
    }
}

void Common::onDelayOpenUserTermsService(float) {
    const std::string url = getTermsOfServiceUrl();
    if (url.empty()) {
        eng::log("terms of service: no server host is configured, nothing to open");
        return;
    }
    TZUtils::openURLInInnerWebView(url.c_str(), false, false);
}

std::string Common::getTermsOfServiceUrl() {
    const std::string host = getServerHost();
    if (host.empty()) {
        return std::string();
    }
    const char* page = s_isChina ? "/vts_termsofservice_zh.html" : "/vts_termsofservice.html";
    // These pages lie at the root of the host, not in the product folder. The random number keeps
    // an older cached copy from being shown.
    return "http://" + host + page + "?platform=android&store=" + TZUtils::getPlatformStoreName() +
           "&rnd=" + std::to_string(TZUtils::rand());
}

bool Common::isNeedAgreePrivacyPolicy() {
    const std::string store = TZUtils::getPlatformStoreName();
    // These stores never ask for consent here. For any other store it is needed until the stored
    // flag is true.
    if (store == "Google" || store == "Amazon" || store == "MyWebSite") {
        return false;
    }
    return !eng::UserDefault::getInstance()->getBoolForKey(kAgreedPrivacyKey, false);
}

// Passing false withdraws the consent, after which isNeedAgreePrivacyPolicy() asks again in the
// stores that require it.
void Common::setIsAgreedPrivacyPolicy(bool agreed) {
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    defaults->setBoolForKey(kAgreedPrivacyKey, agreed);
    defaults->flush();
}
