#pragma once
// The project's configuration: values the product leaves to the build, read from the packaged
// property list "config.plist" (a dictionary of strings) or from the file the host names in its
// place. Read once, at the first question; main thread only.

#include <string>

class AppConfig {
public:
    AppConfig() = delete;

    // The file to read in place of the packaged one (empty: the packaged one). Forgets what was
    // read, so the next question reads again.
    static void setFile(const std::string& path);
    // Reads `path` (a path as given, not looked up) now, in place of the packaged file. False
    // with `error` saying why when it cannot be read, is not a property list or its root is
    // not a dictionary; nothing is then known. A missing packaged file is only logged, later.
    static bool useFile(const std::string& path, std::string& error);

    // The value of a key; "" when the file or the key is missing.
    static std::string getString(const std::string& key);
    // 32 lower-case letters and digits: the key of the enciphered image resources.
    static std::string imageResourceKey();
    // The interstitial ad unit preloaded 2 s after launch.
    static std::string interstitialAdUnit();

    static constexpr const char* kPackagedFile = "config.plist";
};
