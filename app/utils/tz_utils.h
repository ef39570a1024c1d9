#pragma once
// TZUtils: the application's static toolbox, never instantiated. Each theme lives in a base of
// its own, declared in its own header, so `TZUtils::split`, `TZUtils::showScene` and the rest
// read as one class while every theme stays a file a reader can hold in mind.

#include "app/utils/tz_utils_bridge.h"
#include "app/utils/tz_utils_codec.h"
#include "app/utils/tz_utils_files.h"
#include "app/utils/tz_utils_geometry.h"
#include "app/utils/tz_utils_platform.h"
#include "app/utils/tz_utils_random.h"
#include "app/utils/tz_utils_services.h"
#include "app/utils/tz_utils_sound.h"
#include "app/utils/tz_utils_system.h"
#include "app/utils/tz_utils_text.h"
#include "app/utils/tz_utils_time.h"

class TZUtils : public TZUtilsText,
                public TZUtilsTime,
                public TZUtilsRandom,
                public TZUtilsSystem,
                public TZUtilsGeometry,
                public TZUtilsBridge,
                public TZUtilsPlatform,
                public TZUtilsServices,
                public TZUtilsFiles,
                public TZUtilsSound,
                public TZUtilsCodec {
public:
    TZUtils() = delete;
};
