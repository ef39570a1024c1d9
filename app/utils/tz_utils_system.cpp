// Device facts of TZUtilsText: the processor count and the language name.

#include "app/tz_utils_text.h"

#include "engine/scene/application.h"

#include <unistd.h>

int TZUtilsText::getDeviceCpuCoreCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 4;
}

std::string TZUtilsText::getDeviceLangName() {
    const eng::Application* application = eng::Application::getInstance();
    return getDeviceLangName(application ? application->getCurrentLanguage()
                                         : eng::kLanguageEnglish);
}

std::string TZUtilsText::getDeviceLangName(int code) {
    static const char* const kNames[] = {
        "English", "Chinese", "French",   "Italian",   "German",     "Spanish",
        "Russian", "Korean",  "Japanese", "Hungarian", "Portuguese", "Arabic",
    };
    constexpr int kCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
    return code >= 0 && code < kCount ? kNames[code] : "Unknown";
}
