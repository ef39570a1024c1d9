// Common's banner and interstitial pacing.

#include "app/base/app_config.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"

namespace {

// The character '5', not the number 5.
constexpr char kBannerType = '5';
// The Java side's symbolic banner position: centred horizontally, at the bottom.
constexpr float kBannerX = -2;
constexpr float kBannerY = -1;
constexpr int kDefaultInterstitialCount = 1;
constexpr int kDefaultInterstitialSeconds = 180;

} // namespace

void Common::showAds() {
    // Checked first, so the ad unit is not even looked up while consent is missing.
    if (isNeedAgreePrivacyPolicy()) {
        return;
    }
    TZUtils::showAds(AppConfig::getString("bannerAdUnit").c_str(), kBannerType, kBannerX, kBannerY,
                     0, 0, 0, eng::Point(0, 0));
}

void Common::showChartBoost(bool force, bool force2, int location) {
    // Neither force flag gets past this check.
    if (isNeedAgreePrivacyPolicy()) {
        return;
    }
    // Both values are read on every call, so a changed parameter counts from the next one. They
    // are passed on with the flags; no pacing is decided here.
    const int count = TZUtils::getPlatformKeyValueInt("CBInterval", kDefaultInterstitialCount);
    const int seconds =
        TZUtils::getPlatformKeyValueInt("CBIntervalTime", kDefaultInterstitialSeconds);
    TZUtils::showChartboost(count, force, force2, location, seconds);
}
