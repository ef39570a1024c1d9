#pragma once
// TZUtils services the launch, the lifecycle and the scene switch call whose stores do not
// exist yet: the online-parameter fetch time, the platform key-value store's removal and the
// last screenshot. Each call is noted in AppCallLog.

#include <cstdint>
#include <string>

class TZUtilsServices {
public:
    // Wall-clock ms of the last successful fetch of the online parameters: 0, as no fetch has
    // succeeded before one exists.
    static int64_t getUpdateOnlineParametersSuccessTime();
    // Removes a key of the platform key-value store; the keys the shell removes are never
    // stored before that store exists, so nothing is removed.
    static void removePlatformKeyValue(const char* key);
    // Drops the screenshot kept for sharing; none is kept before screenshots are taken.
    static void releaseLastScreenShot();
};
