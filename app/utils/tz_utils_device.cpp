// Device and application facts asked of the Java side, the answers that need no bridge, and
// the stored facts they share.

#include "app/base/platform_format.h"
#include "app/utils/tz_utils.h"

#include "engine/core/locale.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Facts that cannot change during a run, kept once non-empty or non-zero.
struct StoredFacts {
    std::string deviceType;
    std::string deviceModel;
    std::string osVersion;
    std::string storeName;
    std::string versionName;
    float screenInches = 0;
    float density = 0;
    float screenScale = 0;
    int totalMemory = 0;
    // The device-type tests decided once: -2 (or -1) while undecided, then 0 or 1.
    int isIPhone5 = -2;
    int isLowPerformance = -2;
    int isIosLowPerformance = -1;
};

StoredFacts s_facts;

std::string ask(int action) {
    return TZUtils::callaction_retstr(action, "");
}

// An empty answer is not kept, so the next call asks again. The reference points into s_facts, so
// the public getters hand out copies.
const std::string& storedText(std::string& slot, int action) {
    if (slot.empty()) {
        slot = ask(action);
    }
    return slot;
}

// A number that is not finite (nan, inf, an overflow) reads as no answer.
float finiteNumber(const std::string& text) {
    const float value = eng::parseFloat(text.c_str());
    return std::isfinite(value) ? value : 0;
}

float storedFloat(float& slot, int action) {
    // Zero marks a fact as not yet known. An answer that is empty, unreadable or really 0 is
    // therefore asked for again on each call.
    if (slot == 0) {
        slot = finiteNumber(ask(action));
    }
    return slot;
}

bool isAnswerYes(int action) {
    // Only the exact text "Y" counts as yes; an empty answer reads as no.
    return ask(action) == "Y";
}

bool isOneOf(const std::string& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

// Decided on the first call and kept.
bool decidedOnce(int& slot, int undecided, bool (*decide)()) {
    // A "no" is kept as firmly as a "yes". The tests passed in read the device type, so a first
    // call made while that is still empty settles the answer for the run. The sentinel is a
    // parameter because the slots do not all start from the same value.
    if (slot == undecided) {
        slot = decide() ? 1 : 0;
    }
    return slot == 1;
}

} // namespace

std::string TZUtilsPlatform::getDeviceType() {
    return storedText(s_facts.deviceType, kActionDeviceType);
}

std::string TZUtilsPlatform::getDeviceModel() {
    return storedText(s_facts.deviceModel, kActionDeviceModel);
}

std::string TZUtilsPlatform::getDeviceOSVersionStr() {
    return storedText(s_facts.osVersion, kActionDeviceOSVersion);
}

float TZUtilsPlatform::getDeviceOSVersion() {
    // Parsed again on each call from the stored text, so the number and the text cannot disagree.
    return finiteNumber(getDeviceOSVersionStr());
}

// Not stored, unlike the type and the model: each call goes over the bridge, and so does each use
// of the cipher in TZUtilsCodec, which builds its stream from this answer.
std::string TZUtilsPlatform::getIDFV() {
    return ask(kActionDeviceId);
}

float TZUtilsPlatform::getAndroidDeviceScreenInches() {
    return storedFloat(s_facts.screenInches, kActionScreenInches);
}

float TZUtilsPlatform::getAndroidDensity() {
    return storedFloat(s_facts.density, kActionDensity);
}

float TZUtilsPlatform::getIosUIScreenScale() {
    return storedFloat(s_facts.screenScale, kActionIosScreenScale);
}

float TZUtilsPlatform::runtime2IosPoint(float pixels) {
    const float scale = getIosUIScreenScale();
    // With a scale of 2, 100 pixels are 50 points. While the scale is unknown (0) the pixels come
    // back unchanged, which also avoids the division by zero.
    return scale != 0 ? pixels / scale : pixels;
}

float TZUtilsPlatform::runtime2AndroidPoint(float pixels) {
    const float density = getAndroidDensity();
    // Same rule as for iOS: a density of 1.5 turns 300 pixels into 200, and an unknown density
    // leaves them as they are.
    return density != 0 ? pixels / density : pixels;
}

int TZUtilsPlatform::getDeviceTotalMemory() {
    if (s_facts.totalMemory == 0) {
        s_facts.totalMemory = eng::parseLeadingInt(ask(kActionTotalMemory).c_str());
    }
    return s_facts.totalMemory;
}

// Asked every time because the free memory changes during a run, while the total is stored.
int TZUtilsPlatform::getDeviceAvailMemory() {
    return eng::parseLeadingInt(ask(kActionAvailableMemory).c_str());
}

eng::Size TZUtilsPlatform::getDeviceScreenFullSize() {
    // Both start at 0, so a side that the parser does not write stays 0.
    float width = 0;
    float height = 0;
    TZUtils::parsePositionCString(ask(kActionScreenFullSize).c_str(), &width, &height);
    return eng::Size(width, height);
}

std::string TZUtilsPlatform::getPlatformStoreName() {
    return storedText(s_facts.storeName, kActionStoreName);
}

std::string TZUtilsPlatform::getAppVersionName() {
    return storedText(s_facts.versionName, kActionAppVersionName);
}

int TZUtilsPlatform::getAppVersionNameAsNumber() {
    return getAppVersionNameAsNumber(getAppVersionName());
}

// Drops the dots and pads on the right to three digits: "1.2" becomes "12", then 120; "1.2.3"
// gives 123 and "2" gives 200. Longer versions are not cut, so "1.10.0" gives 1100. An empty name
// gives 0.
int TZUtilsPlatform::getAppVersionNameAsNumber(const std::string& versionName) {
    std::string digits;
    std::remove_copy(versionName.begin(), versionName.end(), std::back_inserter(digits), '.');
    if (digits.size() < 3) {
        digits.append(3 - digits.size(), '0');
    }
    return eng::parseLeadingInt(digits.c_str());
}

bool TZUtilsPlatform::isNetworkAvailable() {
    return isAnswerYes(kActionNetworkAvailable);
}

bool TZUtilsPlatform::isWifiNetworkAvailable() {
    return isAnswerYes(kActionWifiAvailable);
}

bool TZUtilsPlatform::backPressed() {
    // Only the first character counts. Searching backwards from position 0 is a starts-with test.
    return ask(kActionBackPressed).rfind('1', 0) == 0;
}

namespace {
// Stays at its default value unless setSafeAreaInsetForTests changes it; getSafeAreaInset has no
// other source.
eng::Rect s_safeAreaInsetForTests;
} // namespace

eng::Rect TZUtilsPlatform::getSafeAreaInset() {
    return s_safeAreaInsetForTests;
}

void TZUtilsPlatform::setSafeAreaInsetForTests(const eng::Rect& inset) {
    s_safeAreaInsetForTests = inset;
}

bool TZUtilsPlatform::isScreenRecordAvailable() {
    return false;
}

bool TZUtilsPlatform::isIosRetina() {
    // The director must already have its GL view, since the pointer is used without a test.
    const eng::Size& frame = eng::Director::getInstance()->getOpenGLView()->getFrameSize();
    // Either side may reach the limit, so the orientation does not matter.
    return frame.width >= 960 || frame.height >= 960;
}

bool TZUtilsPlatform::isIPhone5() {
    return decidedOnce(s_facts.isIPhone5, -2, [] { return getDeviceType() == "iPhone5"; });
}

bool TZUtilsPlatform::isSmallScreen() {
    // A prefix test, so "iPhone5" counts as well as "iPhone". It is not decided once, so a type
    // that arrives late is still seen.
    return getDeviceType().rfind("iPhone", 0) == 0;
}

bool TZUtilsPlatform::isLowPerformanceDevice() {
    return decidedOnce(s_facts.isLowPerformance, -2, [] {
        const std::string type = getDeviceType();
        // "iPhone" has to match in full while "Android" is a prefix: "iPhone5" is not a
        // low-performance device, but every type that begins with "Android" is.
        return type == "iPhone" || type.rfind("Android", 0) == 0;
    });
}

bool TZUtilsPlatform::isIosLowPerformanceDevice() {
    return decidedOnce(s_facts.isIosLowPerformance, -1, [] {
        return isOneOf(getDeviceType(), {"iPad1", "iPhone"});
    });
}

bool TZUtilsPlatform::isIosLowPerformanceDeviceIPad2Mini1() {
    return isOneOf(getDeviceType(), {"iPhone", "iPad1", "iPad2", "iPadMini1"});
}

void TZUtilsPlatform::resetPlatformForTests() {
    // Clears the stored facts and the decided tests together; a kept decision would otherwise
    // outlive the device type it came from.
    s_facts = StoredFacts();
    s_safeAreaInsetForTests = eng::Rect();
    resetInterstitialCount();
}
