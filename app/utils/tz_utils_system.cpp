// Device facts of TZUtilsSystem: the processor count and the language name.

#include "app/utils/tz_utils_system.h"

#include "app/base/app_globals.h"

#include "engine/core/processors.h"
#include "engine/scene/application.h"

// Answers each question at call time and keeps nothing between calls. The language name goes from
// the application's language code through a fixed table, while byLanguage goes by two flags and
// never looks at that code.
int TZUtilsSystem::getDeviceCpuCoreCount() {
    return eng::onlineProcessorCount();
}

std::string TZUtilsSystem::getDeviceLangName() {
    const eng::Application* application = eng::Application::getInstance();
    return getDeviceLangName(application ? application->getCurrentLanguage()
                                         : eng::kLanguageEnglish);
}

std::string TZUtilsSystem::getDeviceLangName(int code) {
    static const char* const kNames[] = {
        "English", "Chinese", "French",   "Italian",   "German",     "Spanish",
        "Russian", "Korean",  "Japanese", "Hungarian", "Portuguese", "Arabic",
    };
    constexpr int kCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
    // The bounds are tested before the table is read, so -1 and 12 both give "Unknown".
    return code >= 0 && code < kCount ? kNames[code] : "Unknown";
}

const char* TZUtilsSystem::byLanguage(const char* english, const char* chinese,
                                      const char* japanese) {
    // Chinese wins when both flags are set.
    return s_isChina ? chinese : s_isJap ? japanese : english;
}
