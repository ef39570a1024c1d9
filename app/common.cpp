/*
 * Most calls here only note their name in AppCallLog and return a constant, if anything.
 * getTermsOfServiceUrl differs: it leaves no note and builds its result from s_isChina, the store
 * name and a random number.
 */
#include "app/common.h"

#include "app/app_globals.h"
#include "app/app_hooks.h"
#include "app/tz_utils.h"

void Common::clearRateTimeOnAppEnter() {
    AppCallLog::note("Common::clearRateTimeOnAppEnter");
}

void Common::updateOnlineParameters() {
    AppCallLog::note("Common::updateOnlineParameters");
}

int Common::getRefreshOnlineParameterTime() {
    AppCallLog::note("Common::getRefreshOnlineParameterTime");
    return 3600;
}

std::string Common::getRateUrl() {
    AppCallLog::note("Common::getRateUrl");
    return "";
}

bool Common::isNeedAgreePrivacyPolicy() {
    AppCallLog::note("Common::isNeedAgreePrivacyPolicy");
    return true;
}

void Common::showChartBoost(bool, bool, int) {
    AppCallLog::note("Common::showChartBoost");
}

std::string Common::getTermsOfServiceUrl() {
    const char* page = s_isChina ? "vts_termsofservice_zh.html" : "vts_termsofservice.html";
    // The result starts with the bare page name, so it is a relative address.
    return std::string(page) + "?platform=android&store=" + TZUtils::getPlatformStoreName() +
           "&rnd=" + std::to_string(TZUtils::randomInt(1000000));
}
