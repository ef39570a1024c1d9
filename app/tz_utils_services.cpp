/*
 * Each function adds a line under its TZUtils name to AppCallLog and does nothing else.
 */
#include "app/tz_utils_services.h"

#include "app/app_hooks.h"

int64_t TZUtilsServices::getUpdateOnlineParametersSuccessTime() {
    AppCallLog::note("TZUtils::getUpdateOnlineParametersSuccessTime");
    return 0;
}

void TZUtilsServices::removePlatformKeyValue(const char* key) {
    // A null key is noted as empty text, since appending a null pointer to a string is undefined.
    AppCallLog::note(std::string("TZUtils::removePlatformKeyValue ") + (key ? key : ""));
}

void TZUtilsServices::releaseLastScreenShot() {
    AppCallLog::note("TZUtils::releaseLastScreenShot");
}
