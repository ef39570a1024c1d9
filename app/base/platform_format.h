#pragma once
// What the platform wrapper files share: a null text is sent empty, a flag is one character.

#include <string>

inline std::string platformText(const char* text) {
    return text ? std::string(text) : std::string();
}

inline const char* platformFlag(bool flag) {
    return flag ? "1" : "0";
}

// The interstitial count back to 0 (tz_utils_ads.cpp).
void resetInterstitialCount();
