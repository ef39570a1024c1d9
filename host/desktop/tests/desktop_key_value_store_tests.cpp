// The desktop stand-in's platform key-value store (a property list in the run folder's host/
// folder, read by plistlib and kept across runs) and its photo album answers.

#include "host/desktop/desktop_platform_host.h"

#include "app/utils/tz_utils.h"
#include "tests/harness/harness.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs one or more hosts on a single run folder and checks the store through the bridge as well as
// through Python's own property list reader.
class DesktopStoreTest : public hltest::SceneTest {
protected:
    DesktopStoreTest() {
        TZUtils::resetBridgeForTests();
        options.root = m_dir.file("run");
    }
    ~DesktopStoreTest() override {
        // The bridge must let go of the host before m_host is destroyed, which happens after this
        // body.
        PlatformHost::setCurrent(nullptr);
        TZUtils::resetBridgeForTests();
    }

    // A new host (a new run) on the same run folder.
    host::DesktopPlatformHost& start() {
        // Unregistered before the assignment below destroys the previous host, so the bridge does
        // not point at a dead one.
        PlatformHost::setCurrent(nullptr);
        m_host = std::make_unique<host::DesktopPlatformHost>(options);
        PlatformHost::setCurrent(m_host.get());
        return *m_host;
    }

    // The store file as plistlib reads it: "<values> <marked>" as Python prints them.
    std::string storeSeenByPython() {
        // Reading the file with an independent parser shows that it is a real property list, not
        // just something the host can read back. Values are sorted by key; the marked list is
        // printed in file order.
        hltest::CommandResult result =
            hltest::runPython("import plistlib, sys\n"
                              "with open(sys.argv[1], 'rb') as f:\n"
                              "    root = plistlib.load(f)\n"
                              "print(sorted(root['values'].items()), root['marked'])",
                              {m_host->keyValueStorePath()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        std::string out = result.output;
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    host::HostOptions options;
    std::unique_ptr<host::DesktopPlatformHost> m_host;
};

// Follows marked, unmarked and removed keys through one run. The third argument of
// setPlatformKeyValue sets the mark.
TEST_F(DesktopStoreTest, WritesReadsAndRemovesWithTheMarkKept) {
    start();
    EXPECT_EQ(m_host->keyValueStorePath(), options.root + "/host/key-values.plist");
    EXPECT_EQ(TZUtils::getPlatformKeyValue("a", "none"), "none");
    TZUtils::setPlatformKeyValue("c", "3", true);
    // The value holds an equals sign itself, so this checks that it comes back whole.
    TZUtils::setPlatformKeyValue("a", "x=y");
    TZUtils::setPlatformKeyValue("gone", "1");
    // Writes the key disadsp with the value 1 and marks it, as the file contents below show.
    TZUtils::setPlatformKeyValueDisSplash(true);
    TZUtils::removePlatformKeyValue("gone");
    EXPECT_EQ(TZUtils::getPlatformKeyValue("a", "none"), "x=y");
    EXPECT_EQ(TZUtils::getPlatformKeyValueInt("c", 0), 3);
    EXPECT_EQ(TZUtils::getPlatformKeyValue("gone", "none"), "none");
    // The removed key has left the file too, so the write is not delayed until the host ends.
    EXPECT_EQ(storeSeenByPython(), "[('a', 'x=y'), ('c', '3'), ('disadsp', '1')] ['c', 'disadsp']");
    // An unmarked write of a marked key drops the mark.
    TZUtils::setPlatformKeyValue("c", "4");
    EXPECT_EQ(storeSeenByPython(), "[('a', 'x=y'), ('c', '4'), ('disadsp', '1')] ['disadsp']");
}

// The second start builds a new host with nothing in memory, so its answers can come only from the
// file.
TEST_F(DesktopStoreTest, TheStorePersistsAcrossRunsUntilCleared) {
    start();
    TZUtils::setPlatformKeyValue("RefreshTime", "600", true);
    TZUtils::setPlatformKeyValue("homeBgId", "42");
    start();
    // The default differs from the stored 600, so a lost key would show up as 3600.
    EXPECT_EQ(TZUtils::getPlatformKeyValueInt("RefreshTime", 3600), 600);
    EXPECT_EQ(TZUtils::getPlatformKeyValue("homeBgId", ""), "42");
    EXPECT_EQ(storeSeenByPython(), "[('RefreshTime', '600'), ('homeBgId', '42')] ['RefreshTime']");

    TZUtils::clearPlatformKeyValue();
    // Clearing leaves a valid store with no values and no marks rather than no file at all.
    EXPECT_EQ(storeSeenByPython(), "[] []");
    start();
    EXPECT_EQ(TZUtils::getPlatformKeyValue("homeBgId", "none"), "none");
}

TEST_F(DesktopStoreTest, ADamagedStoreFileStartsEmptyWithALogLine) {
    fs::create_directories(options.root + "/host");
    hltest::writeFile(options.root + "/host/key-values.plist", "<plist><dict><key>values");
    start();
    // Capturing after start is early enough, because the store is loaded by the first request and
    // not by the constructor.
    hltest::LogCapture log;
    EXPECT_EQ(TZUtils::getPlatformKeyValue("a", "none"), "none");
    EXPECT_TRUE(log.containsFragment("key-value store")) << "one line names the store";
    TZUtils::setPlatformKeyValue("a", "1");
    // A parameter without an equals sign names no value, so the store must stay as it was.
    TZUtils::callaction_retstr(TZUtils::kActionSetPlatformKeyValue, "no equals sign");
    EXPECT_EQ(storeSeenByPython(), "[('a', '1')] []");
}

TEST_F(DesktopStoreTest, TheAlbumIsAFolderOfTheRunFolderAndSavesAreLogged) {
    start();
    const std::string album = TZUtils::callaction_retstr(TZUtils::kActionAlbumFolder, "Tessolune");
    // The answer is absolute and normalised, with no trailing slash, so callers add their own, as
    // the picture paths below do.
    EXPECT_EQ(album, fs::absolute(options.root + "/album/Tessolune").lexically_normal().string());
    EXPECT_TRUE(fs::is_directory(album));
    TZUtils::callaction_void(TZUtils::kActionAlbumPictureAdded, album + "/a.png");
    TZUtils::callaction_void(TZUtils::kActionAlbumPictureScan, album + "/a.png");
    // The whole log is compared, so an extra line would fail too. Only the query carries an answer
    // after the arrow.
    EXPECT_EQ(hltest::readFile(m_host->requestLogPath()),
              "query 5 \"Tessolune\" -> \"" + album + "\"\nfire 17 \"" + album +
                  "/a.png\"\nfire 34 \"" + album + "/a.png\"\n");
}

TEST_F(DesktopStoreTest, AWindowedRunUsesThePicturesFolder) {
    const char* previous = std::getenv("XDG_PICTURES_DIR");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    setenv("XDG_PICTURES_DIR", m_dir.file("Pictures").c_str(), 1);
    start().setWindowed(true);
    const std::string album = TZUtils::callaction_retstr(TZUtils::kActionAlbumFolder, "Velmara");
    // Restored before the checks, and removed again if it was unset, so later tests see the same
    // environment.
    if (previous) {
        setenv("XDG_PICTURES_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_PICTURES_DIR");
    }
    EXPECT_EQ(album, m_dir.file("Pictures/Velmara"));
    EXPECT_TRUE(fs::is_directory(album));
}

} // namespace
