#pragma once
// Device facts of TZUtils: the processor count, the language name and texts by language.

#include <string>

class TZUtilsSystem {
public:
    // Processors online, 4 when the system reports none.
    static int getDeviceCpuCoreCount();
    // The English name of the current language (English without an application object).
    static std::string getDeviceLangName();
    // Codes 0..11 ("English", "Chinese", ...), "Unknown" for any other.
    static std::string getDeviceLangName(int code);
    // The text of the application's language: Chinese with s_isChina, Japanese with s_isJap,
    // else English.
    static const char* byLanguage(const char* english, const char* chinese, const char* japanese);

protected:
    TZUtilsSystem() = delete;
};
