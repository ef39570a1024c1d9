// A damaged platform key-value store is set aside byte for byte before the next write replaces
// it, so the keys it held are not lost for good.

#include "host/desktop/desktop_platform_host.h"

#include "app/utils/tz_utils.h"
#include "tests/harness/harness.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plants broken store files and runs hosts on them. The constructor only names the run folder, so
// a test must create its host folder before writing a store file there.
class DamagedStoreTest : public hltest::SceneTest {
protected:
    DamagedStoreTest() {
        TZUtils::resetBridgeForTests();
        options.root = m_dir.file("run");
    }
    ~DamagedStoreTest() override {
        // Unregistered here because the members, m_host among them, are destroyed only after this
        // body.
        PlatformHost::setCurrent(nullptr);
        TZUtils::resetBridgeForTests();
    }

    // Stands for a new run on the same folder. The old host is unregistered first, since the
    // assignment to m_host destroys it.
    void start() {
        PlatformHost::setCurrent(nullptr);
        m_host = std::make_unique<host::DesktopPlatformHost>(options);
        PlatformHost::setCurrent(m_host.get());
    }

    // Full paths of the files set aside so far, in whatever order the directory yields them.
    std::vector<std::string> setAside() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(options.root + "/host")) {
            if (entry.path().filename().string().rfind("key-values.plist.damaged-", 0) == 0) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }

    host::HostOptions options;
    std::unique_ptr<host::DesktopPlatformHost> m_host;
};

TEST_F(DamagedStoreTest, TheDamagedFileIsSetAsideAndTheNewStoreHoldsTheNewKey) {
    // Cut off inside a string, an empty file, a sound list with an array as its root, and a
    // dictionary without the values key.
    const std::string damaged[] = {
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>values</key><dict><key>user"
        "</key><string>kept</str",
        "",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>user</string></array>"
        "</plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>marked</key><array/></dict>"
        "</plist>",
    };
    for (const std::string& bytes : damaged) {
        // Wiped for each sample, so the count of one below belongs to this sample alone.
        fs::remove_all(options.root);
        fs::create_directories(options.root + "/host");
        const std::string path = options.root + "/host/key-values.plist";
        hltest::writeFile(path, bytes);
        start();
        hltest::LogCapture log;
        // The store file is read at the first store request, so this read finds the damage; the
        // log capture must already be in place.
        EXPECT_EQ(TZUtils::getPlatformKeyValue("user", "none"), "none") << bytes;
        TZUtils::setPlatformKeyValue("fresh", "1");

        const std::vector<std::string> aside = setAside();
        ASSERT_EQ(aside.size(), 1u) << bytes;
        EXPECT_EQ(hltest::readFile(aside[0]), bytes);
        EXPECT_TRUE(log.contains("desktop host: the key-value store " + path +
                                 " is unreadable, set aside as " + aside[0] + "; starting empty"))
            << bytes;
        // The second run loads what the write above stored, which proves the new file is readable.
        start();
        EXPECT_EQ(TZUtils::getPlatformKeyValue("fresh", "none"), "1") << bytes;
        EXPECT_EQ(setAside().size(), 1u) << "a sound store is not set aside";
    }
}

TEST_F(DamagedStoreTest, EachDamagedFileGetsANameOfItsOwn) {
    fs::create_directories(options.root + "/host");
    for (const char* bytes : {"first", "second"}) {
        hltest::writeFile(options.root + "/host/key-values.plist", bytes);
        start();
        // A read alone is enough to set the file aside; no write follows in this test.
        TZUtils::getPlatformKeyValue("user", "none");
    }
    std::vector<std::string> contents;
    for (const std::string& path : setAside()) {
        contents.push_back(hltest::readFile(path));
    }
    // Directory order is unspecified, so the contents are sorted before comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

} // namespace
