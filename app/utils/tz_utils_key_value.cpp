/*
 * Keeps small text settings on the platform side, with every read and write going through
 * TZUtilsBridge as one text parameter. The int and bool readers fetch the text with an empty
 * default, so empty text tells them to use their own default. The writers all end in
 * setPlatformKeyValue, which builds the "key=value" text.
 */
#include "app/utils/tz_utils_services.h"

#include "app/utils/tz_utils_bridge.h"

#include <climits>
#include <cstdlib>
#include <string>

// A key stored with an empty value gives the default too, because empty text is the only sign of a
// missing one.
std::string TZUtilsServices::getPlatformKeyValue(const char* key, const char* defaultValue) {
    std::string value = TZUtilsBridge::callaction_retstr(kActionGetPlatformKeyValue, key);
    if (value.empty()) {
        return defaultValue ? defaultValue : "";
    }
    return value;
}

int TZUtilsServices::getPlatformKeyValueInt(const char* key, int defaultValue) {
    const std::string value = getPlatformKeyValue(key, "");
    if (value.empty()) {
        return defaultValue;
    }
    // Text that starts with no number gives 0, not defaultValue, and "12abc" gives 12.
    const long number = std::strtol(value.c_str(), nullptr, 10);
    // A number past the int range reads as the nearest int, not as a wrapped one.
    if (number > INT_MAX) {
        return INT_MAX;
    }
    if (number < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(number);
}

bool TZUtilsServices::getPlatformKeyValueBool(const char* key, bool defaultValue) {
    const std::string value = getPlatformKeyValue(key, "");
    // The default wins unless the text is exactly the opposite word: with true, "0" still reads as
    // true; with false, "1" still reads as false.
    return defaultValue ? value != "false" : value == "true";
}

void TZUtilsServices::setPlatformKeyValue(const char* key, const char* value, bool mark) {
    // The mark goes in front of the key: "disadsp" with value 1 and the mark is sent as
    // "$disadsp=1".
    std::string parameter = mark ? "$" : "";
    parameter += key ? key : "";
    parameter += '=';
    parameter += value ? value : "";
    TZUtilsBridge::callaction_retstr(kActionSetPlatformKeyValue, parameter);
}

void TZUtilsServices::setPlatformKeyValueInt(const char* key, int value, bool mark) {
    setPlatformKeyValue(key, std::to_string(value).c_str(), mark);
}

void TZUtilsServices::setPlatformKeyValueDisSplash(bool waiting) {
    setPlatformKeyValueInt("disadsp", waiting ? 1 : 0, true);
}

void TZUtilsServices::removePlatformKeyValue(const char* key) {
    TZUtilsBridge::callaction_retstr(kActionRemovePlatformKeyValue, key);
}

void TZUtilsServices::clearPlatformKeyValue() {
    TZUtilsBridge::callaction_retstr(kActionClearPlatformKeyValue, "");
}
