// A configuration named on the command line is read at once, and says why when it cannot be
// used, so the host can stop the run before its first frame.

#include "app/base/app_config.h"

#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class AppConfigNamedFile : public hltest::EngineTest {
protected:
    ~AppConfigNamedFile() override { AppConfig::setFile(""); }
};

TEST_F(AppConfigNamedFile, AGoodFileIsReadAtOnceAndItsValuesKept) {
    const std::string path = m_dir.file("mine.plist");
    hltest::writeFile(path, "<plist version=\"1.0\"><dict><key>interstitialAdUnit</key>"
                            "<string>unit-9</string></dict></plist>");
    std::string error;
    ASSERT_TRUE(AppConfig::useFile(path, error)) << error;
    // Gone from the disk, still known: nothing is read again.
    std::remove(path.c_str());
    EXPECT_EQ(AppConfig::interstitialAdUnit(), "unit-9");
}

TEST_F(AppConfigNamedFile, WhatCannotBeUsedSaysWhy) {
    hltest::writeFile(m_dir.file("damaged.plist"), "<plist><dict><key>a</key>");
    hltest::writeFile(m_dir.file("empty.plist"), "");
    hltest::writeFile(m_dir.file("array.plist"), "<plist version=\"1.0\"><array/></plist>");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {m_dir.file("missing.plist"), "No such file or directory"},
        {m_dir.path(), "it is a folder"},
        {m_dir.file("damaged.plist"), "not a property list ("},
        {m_dir.file("empty.plist"), "not a property list (empty input)"},
        {m_dir.file("array.plist"), "its root is an array, not a dictionary"},
    };
    for (const auto& c : cases) {
        hltest::LogCapture log;
        std::string error;
        EXPECT_FALSE(AppConfig::useFile(c.path, error)) << c.path;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.path << ": " << error;
        EXPECT_EQ(AppConfig::interstitialAdUnit(), "") << c.path;
        EXPECT_TRUE(log.lines().empty()) << "the caller says it, once";
    }
}

} // namespace
