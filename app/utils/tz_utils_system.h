#pragma once
// Device facts of TZUtils: the processor count and the language name.

#include <string>

class TZUtilsSystem {
public:
    // Processors online, 4 when the system reports none.
    static int getDeviceCpuCoreCount();
    // The English name of the current language (English without an application object).
    static std::string getDeviceLangName();
    // Codes 0..11 ("English", "Chinese", ...), "Unknown" for any other.
    static std::string getDeviceLangName(int code);

protected:
    TZUtilsSystem() = delete;
};
