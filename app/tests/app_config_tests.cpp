// The configuration property list: the packaged file, a file named in its place, and files
// that are missing or not a dictionary.

#include "app/base/app_config.h"

#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

class AppConfigTest : public hltest::EngineTest {
protected:
    // The configuration file and the file utilities are shared by the whole process, so both go
    // back to their defaults before another test runs.
    ~AppConfigTest() override {
        AppConfig::setFile("");
        eng::FileUtils::resetForTests();
    }
};

TEST_F(AppConfigTest, PackagedFileHoldsAValidImageKeyAndAdUnit) {
    eng::FileUtils::getInstance()->setResourceRoot(hltest::sourceDir() + "/res");
    AppConfig::setFile("");
    // regex_match must cover the whole string, so 31 or 33 characters fail as surely as a capital
    // letter does.
    EXPECT_TRUE(std::regex_match(AppConfig::imageResourceKey(), std::regex("[a-z0-9]{32}")))
        << AppConfig::imageResourceKey();
    EXPECT_FALSE(AppConfig::interstitialAdUnit().empty());
    // Python's reader agrees with ours.
    const hltest::CommandResult python =
        hltest::runPython("import plistlib, sys\n"
                          "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                          "print(d['imageResourceKey'], d['interstitialAdUnit'])\n",
                          {hltest::sourceDir() + "/res/config.plist"});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    // Python's print puts one space between its arguments and a newline at the end, so the
    // expected text is joined the same way.
    EXPECT_EQ(python.output,
              AppConfig::imageResourceKey() + " " + AppConfig::interstitialAdUnit() + "\n");
}

TEST_F(AppConfigTest, NamedFileReplacesThePackagedOne) {
    hltest::writeFile(m_dir.file("mine.plist"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>interstitialAdUnit</key><string>unit-7</string>"
                      "<key>count</key><integer>3</integer></dict></plist>\n");
    AppConfig::setFile(m_dir.file("mine.plist"));
    EXPECT_EQ(AppConfig::interstitialAdUnit(), "unit-7");
    // A key the named file lacks reads as empty; the packaged file's value does not show through.
    // An integer entry is still readable as text, here "3".
    EXPECT_EQ(AppConfig::imageResourceKey(), "");
    EXPECT_EQ(AppConfig::getString("count"), "3");
}

TEST_F(AppConfigTest, UnreadableFilesGiveEmptyValuesAndALogLine) {
    hltest::writeFile(m_dir.file("array.plist"),
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");
    hltest::writeFile(m_dir.file("broken.plist"), "<plist><dict><key>a</key>");
    // The three files fail in different ways: one does not exist, one is well formed but has an
    // array as its root, and one breaks off inside a dictionary.
    for (const std::string& file :
         {m_dir.file("missing.plist"), m_dir.file("array.plist"), m_dir.file("broken.plist")}) {
        // The capture starts before setFile, so it catches the line whether the file is read there
        // or at the first getter.
        hltest::LogCapture log;
        AppConfig::setFile(file);
        EXPECT_EQ(AppConfig::imageResourceKey(), "") << file;
        EXPECT_TRUE(log.contains("AppConfig: cannot read the configuration " + file)) << file;
    }
}

} // namespace
