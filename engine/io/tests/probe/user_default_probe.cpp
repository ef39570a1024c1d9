// Sets, flushes and prints user defaults in a process of its own, so a test can check that the
// store persists across processes.
//
//   eng_io_userdefault_probe FOLDER COMMAND...
//   set-bool|set-int|set-float|set-double|set-string KEY VALUE, flush,
//   get-bool|get-int|get-float|get-double|get-string KEY (prints "KEY=VALUE")

#include "engine/core/locale.h"
#include "engine/io/file_utils.h"
#include "engine/io/user_default.h"

#include <cstdio>
#include <cstring>
#include <string>

// Runs the commands from left to right against one in-memory store, so a set command without a
// later flush is lost when the process ends. Exit code 2 means bad usage and 1 means the folder or
// the file failed. Either one stops at once, leaving earlier flushes on disk.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER COMMAND...\n", argv[0]);
        return 2;
    }
    // Must come before the first command, because the store picks its file path on first use.
    if (!eng::FileUtils::getInstance()->setWritablePath(argv[1])) {
        return 1;
    }
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (int i = 2; i < argc; ++i) {
        std::string command = argv[i];
        if (command == "flush") {
            if (!store->flush()) {
                return 1;
            }
            continue;
        }
        // True only when the command starts with "set-", since rfind from position 0 looks nowhere
        // else.
        bool isSet = command.rfind("set-", 0) == 0;
        int needed = isSet ? 2 : 1;
        // With argc 4, "set-int k" has i = 2 and needs index 4, so it stops here.
        if (i + needed >= argc) {
            std::fprintf(stderr, "missing arguments for %s\n", command.c_str());
            return 2;
        }
        std::string key = argv[i + 1];
        // Null for the get commands; only the set branches read it.
        const char* value = isSet ? argv[i + 2] : nullptr;
        i += needed;
        if (command == "set-bool") {
            store->setBoolForKey(key, std::strcmp(value, "1") == 0);
        } else if (command == "set-int") {
            store->setIntegerForKey(key, eng::parseLeadingInt(value));
        } else if (command == "set-float") {
            store->setFloatForKey(key, eng::parseFloat(value));
        } else if (command == "set-double") {
            store->setDoubleForKey(key, eng::parseDouble(value));
        } else if (command == "set-string") {
            store->setStringForKey(key, value);
        } else if (command == "get-bool") {
            std::printf("%s=%d\n", key.c_str(), store->getBoolForKey(key, false) ? 1 : 0);
        } else if (command == "get-int") {
            std::printf("%s=%d\n", key.c_str(), store->getIntegerForKey(key, -1));
        } else if (command == "get-float") {
            // Nine significant digits identify a float exactly and seventeen a double, so 0.1
            // prints as 0.10000000000000001 from get-double.
            std::printf("%s=%.9g\n", key.c_str(), store->getFloatForKey(key, -1.0f));
        } else if (command == "get-double") {
            std::printf("%s=%.17g\n", key.c_str(), store->getDoubleForKey(key, -1.0));
        } else if (command == "get-string") {
            std::printf("%s=%s\n", key.c_str(), store->getStringForKey(key, "<none>").c_str());
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
    }
    return 0;
}
