#pragma once
// Common: the application services (rating, online parameters, interstitials, the gallery's
// pages). Main thread only.

#include <string>

class Common {
public:
    Common() = delete;

    // Resets the rating prompt's timer on every entry into the app. Noted in AppCallLog; the
    // rating timer does not exist yet, so nothing is reset.
    static void clearRateTimeOnAppEnter();
    // Starts the fetch of the online parameters unless the privacy policy still waits. Noted;
    // there is no parameter server address yet, so nothing is fetched.
    static void updateOnlineParameters();
    // Seconds after which the online parameters are fetched again: 3600 until the "RefreshTime"
    // parameter is read.
    static int getRefreshOnlineParameterTime();
    // The store page the rating prompt opens; "" until the store addresses are configured.
    static std::string getRateUrl();
    // Whether the user still has to accept the privacy policy: true until the consent dialog
    // exists, so nothing that needs consent (ad preloads, fetches) starts.
    static bool isNeedAgreePrivacyPolicy();
    // The interstitial policy of scene changes and returns from the background. Noted; no
    // interstitial is shown until the ad pacing is wired.
    static void showChartBoost(bool force, bool force2, int location);
    // The terms-of-service page of the gallery server, with the platform, the store and a random
    // number to defeat caches. The server part is empty until the server address is chosen.
    static std::string getTermsOfServiceUrl();
};
