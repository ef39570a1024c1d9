/*
 * Starts the fetch of the online parameters from a main and an alternate address, and supplies the
 * refresh interval, 3600 seconds unless "RefreshTime" says otherwise.
 */
#include "app/base/app_config.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

#include "engine/core/log.h"

namespace {

constexpr int kDefaultRefreshSeconds = 3600;

} // namespace

void Common::updateOnlineParameters() {
    // Nothing is requested while consent is outstanding. setIsAgreedPrivacyPolicy() just stores
    // the answer, so this must be called again afterwards.
    if (isNeedAgreePrivacyPolicy()) {
        return;
    }
    const std::string mainUrl = AppConfig::getString("onlineParamsUrl");
    if (mainUrl.empty()) {
        eng::log("online parameters: no \"onlineParamsUrl\" configured, nothing is fetched");
        return;
    }
    // Without an alternate address the retries go to the main one.
    std::string alternateUrl = AppConfig::getString("onlineParamsAltUrl");
    if (alternateUrl.empty()) {
        alternateUrl = mainUrl;
    }
    TZUtils::updateOnlineParameters(mainUrl, alternateUrl);
}

int Common::getRefreshOnlineParameterTime() {
    return TZUtils::getPlatformKeyValueInt("RefreshTime", kDefaultRefreshSeconds);
}
