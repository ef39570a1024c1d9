// Banner and full-screen ads, the interstitial pacing and the more-games panel.

#include "app/base/platform_format.h"
#include "app/utils/tz_utils.h"

#include "engine/core/locale.h"
#include "engine/core/log.h"
#include "engine/io/user_default.h"

namespace {

// Interstitial requests since the last interstitial was shown.
int s_interstitialCount = 0;

const char* const kFirstOpenKey = "firstOpenCB";

// Positions of 0 or more are design units; negative ones are symbolic and pass through.
int bannerX(float x, int alignment) {
    // Zero counts as a position and is converted; -1 is passed on as -1.
    return x >= 0 ? static_cast<int>(TZUtils::design2RuntimeX(x, alignment)) : static_cast<int>(x);
}

int bannerY(float y, int alignment) {
    return y >= 0 ? static_cast<int>(TZUtils::design2RuntimeY(y, alignment)) : static_cast<int>(y);
}

// Converts whatever the sign, so a caller with symbolic sizes must test for them first, as showAds
// does.
int designWidth(float width) {
    return static_cast<int>(TZUtils::design2RuntimeW(width));
}

int designHeight(float height) {
    return static_cast<int>(TZUtils::design2RuntimeH(height));
}

} // namespace

// Has external linkage so that code outside can restart the count, which is private to this
// source.
void resetInterstitialCount() {
    s_interstitialCount = 0;
}

void TZUtilsPlatform::showAds(const char* adUnit, char type, float x, float y, float width,
                              float height, int alignment, const eng::Point& offset) {
    // Only sizes above 0 are design units to convert; 0 and negative sizes go out unscaled, with
    // any fraction dropped.
    const int w = width > 0 ? designWidth(width) : static_cast<int>(width);
    const int h = height > 0 ? designHeight(height) : static_cast<int>(height);
    // The parameter is one comma-separated line: type, position, size, ad unit, offset. The offset
    // is scaled whatever its sign, so a negative one is a real distance and not a symbol.
    TZUtils::callaction_void(
        kActionShowAds, eng::formatString("%c,%d,%d,%d,%d,%s,%d,%d", type, bannerX(x, alignment),
                                          bannerY(y, alignment), w, h, platformText(adUnit).c_str(),
                                          designWidth(offset.x), designHeight(offset.y)));
}

void TZUtilsPlatform::hideAds() {
    TZUtils::callaction_void(kActionHideAds, "");
}

bool TZUtilsPlatform::isAdsVisible() {
    // Any reply other than exactly "Y", an empty one included, counts as not visible.
    return TZUtils::callaction_retstr(kActionAdsVisible, "") == "Y";
}

bool TZUtilsPlatform::isAdsReallyVisible() {
    return TZUtils::callaction_retstr(kActionAdsReallyVisible, "") == "Y";
}

eng::Size TZUtilsPlatform::getAdsSize(char type) {
    float width = 0;
    float height = 0;
    TZUtils::parsePositionCString(
        TZUtils::callaction_retstr(kActionAdsSize, std::string(1, type)).c_str(), &width, &height);
    // The reply is in runtime units, so it is converted back to design units, the reverse of what
    // showAds does.
    return eng::Size(TZUtils::runtime2DesignW(width), TZUtils::runtime2DesignH(height));
}

void TZUtilsPlatform::prepareAdsFullScreen(const char* adUnit) {
    TZUtils::callaction_void(kActionPrepareAdsFullScreen, adUnit);
}

void TZUtilsPlatform::showAdsFullScreen() {
    TZUtils::callaction_void(kActionShowAdsFullScreen, "");
}

void TZUtilsPlatform::showChartboost(int location) {
    TZUtils::callaction_void(kActionShowChartboost, std::to_string(location));
}

int TZUtilsPlatform::getChartboostLostTime() {
    return eng::parseLeadingInt(TZUtils::callaction_retstr(kActionChartboostLostTime, "").c_str());
}

void TZUtilsPlatform::showChartboost(int minCount, bool force, bool force2, int location,
                                     int minSeconds) {
    const int lostSeconds = getChartboostLostTime();
    ++s_interstitialCount;
    // Either force flag skips both limits. Otherwise, with minCount 3 and minSeconds 60, the first
    // two requests show nothing, and the third shows an ad only if more than 60 seconds have
    // passed. If it is too early the count is kept, so a later request needs only the time. Every
    // ad shown here, forced or not, restarts the count.
    if (force || force2 || (lostSeconds > minSeconds && s_interstitialCount >= minCount)) {
        showChartboost(location);
        s_interstitialCount = 0;
    }
}

void TZUtilsPlatform::showChartboostOnAppStartup() {
    eng::UserDefault* defaults = eng::UserDefault::getInstance();
    // A missing key reads as true, which marks the first launch: the flag is stored as false and
    // no ad is shown. Later launches go on to the call below.
    if (defaults->getBoolForKey(kFirstOpenKey, true)) {
        defaults->setBoolForKey(kFirstOpenKey, false);
        return;
    }
    showChartboost(1, true, true, kChartboostLocationStartup, 0);
}

void TZUtilsPlatform::showChartboostOnAppResume() {
    // One flag is enough to force the ad, so the limits of 1 request and 0 seconds do not matter
    // here; the call still restarts the count.
    showChartboost(1, true, false, kChartboostLocationResume, 0);
}

void TZUtilsPlatform::showMoreGameButton(float x, float y, float width, float height, const char* a,
                                         const char* b, int alignment, char c) {
    // The size is scaled without the test for symbolic values that showAds makes. The character c
    // goes out ahead of the two texts, although it is the last argument.
    const std::string parameter =
        eng::formatString("%d,%d,%d,%d,%c", bannerX(x, alignment), bannerY(y, alignment),
                          designWidth(width), designHeight(height), c) +
        ',' + platformText(a) + ',' + platformText(b);
    TZUtils::callaction_void(kActionShowMoreGameButton, parameter);
}

void TZUtilsPlatform::hideMoreGameButton() {
    TZUtils::callaction_void(kActionHideMoreGameButton, "");
}

void TZUtilsPlatform::updateMoreGameData(const char* a, bool flag, const char* b) {
    TZUtils::callaction_void(kActionUpdateMoreGameData,
                             platformText(a) + ',' + platformFlag(flag) + ',' + platformText(b));
}

void TZUtilsPlatform::setMoreGameFolder(const char* folder) {
    TZUtils::callaction_void(kActionSetMoreGameFolder, folder);
}

void TZUtilsPlatform::showMoreGameDialog(const char* a, const char* b) {
    TZUtils::callaction_void(kActionShowMoreGameDialog, platformText(a) + ',' + platformText(b));
}
