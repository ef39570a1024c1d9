// The colour picker's favourites file: where it lives, what an add and a delete write (and
// when they write nothing), read back by Python's plistlib, the clear, and a damaged file,
// which is set aside, never written over.

#include "coloring/pads/my_color_pad_favorites.h"

#include "engine/core/array.h"
#include "engine/core/dictionary.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr eng::Color3B kRed{200, 10, 0};
constexpr eng::Color3B kTeal{0, 128, 128};

// The base class owns m_dir, so the folder exists before this constructor points the writable path
// at it and is still there when the destructor resets FileUtils. Each test therefore starts with
// no saved folder.
class FavoritesTest : public hltest::EngineTest {
protected:
    FavoritesTest() { eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/"); }
    ~FavoritesTest() override { eng::FileUtils::resetForTests(); }

    std::string file() const { return m_dir.path() + "/saved/favColors.plist"; }

    // The "colors" array as Python's plistlib reads it, one entry a line.
    std::string pythonColors() const {
        // plistlib raises on a broken plist or a missing "colors" key, which shows here as a
        // non-zero exit code. print adds one newline at the end, so a single colour reads as
        // "200,10,0\n".
        const hltest::CommandResult python =
            hltest::runPython("import plistlib, sys\n"
                              "with open(sys.argv[1], 'rb') as f:\n"
                              "    print('\\n'.join(plistlib.load(f)['colors']))\n",
                              {file()});
        EXPECT_EQ(python.exitCode, 0) << python.output;
        return python.output;
    }
};

TEST_F(FavoritesTest, TheFileLivesInTheSavedFolderWhichIsMadeOnDemand) {
    EXPECT_EQ(MyColorPadFavorites::getFavoritesColorPlistName(), file());
    // Asking for the name is the only favourites call so far, so it is that call which has to make
    // the folder. The file itself is not made: the next two lines read an absent file as empty.
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.path() + "/saved"));
    EXPECT_EQ(MyColorPadFavorites::getFavoritesColorPlist()->count(), 0u);
    EXPECT_TRUE(MyColorPadFavorites::getFavoritesColors().empty());
}

TEST_F(FavoritesTest, AddsAppendInOrderAndOnlyChangesAreWritten) {
    // Deleting from an absent file changes nothing, so it returns false and must not leave an
    // empty file behind.
    EXPECT_FALSE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, false));
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, true));
    EXPECT_TRUE(MyColorPadFavorites::addOrDelFavoritesColor(kTeal, true));
    EXPECT_EQ(pythonColors(), "200,10,0\n0,128,128\n");

    const auto written = std::filesystem::last_write_time(file());
    const std::string bytes = hltest::readFile(file());
    // The time is set back an hour because a rewrite right after the first could get the same time
    // stamp and go unnoticed. Any write would now move it forward.
    std::filesystem::last_write_time(file(), written - std::chrono::hours(1));
    // Two calls that change nothing: a colour already in the list, then a delete of one that was
    // never there. Both the time and the bytes must stay as they were.
    EXPECT_FALSE(MyColorPadFavorites::addOrDelFavoritesColor(kTeal, true));
    EXPECT_FALSE(MyColorPadFavorites::addOrDelFavoritesColor({1, 2, 3}, false));
    EXPECT_EQ(std::filesystem::last_write_time(file()), written - std::chrono::hours(1));
    EXPECT_EQ(hltest::readFile(file()), bytes);

    // Taking out the first entry leaves the later one in place, and the file is written again.
    EXPECT_TRUE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, false));
    EXPECT_EQ(pythonColors(), "0,128,128\n");
    const std::vector<eng::Color3B> colors = MyColorPadFavorites::getFavoritesColors();
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0], kTeal);
}

// An add to a valid plist creates the missing array inside the existing dictionary. The unrelated
// key must survive, so the file has to be changed and not built afresh.
TEST_F(FavoritesTest, AFileWithoutTheColorsKeyGetsIt) {
    std::filesystem::create_directories(m_dir.path() + "/saved");
    hltest::writeFile(file(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<plist version=\"1.0\"><dict><key>other</key><string>kept</string>"
                              "</dict></plist>\n");
    EXPECT_TRUE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, true));
    EXPECT_EQ(pythonColors(), "200,10,0\n");
    EXPECT_NE(hltest::readFile(file()).find("kept"), std::string::npos);
}

TEST_F(FavoritesTest, ClearDeletesTheFile) {
    // Asserted, since without a file on disk the checks after the clear would pass without proving
    // anything.
    ASSERT_TRUE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, true));
    MyColorPadFavorites::clearFavoritesColor();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(MyColorPadFavorites::getFavoritesColors().empty());
}

TEST_F(FavoritesTest, ADamagedFileReadsEmptyAndIsSetAsideBeforeANewOneIsWritten) {
    std::filesystem::create_directories(m_dir.path() + "/saved");
    // The text ends inside the open array, so it cannot be parsed as a plist.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>colors</key><array>";
    const std::string aside = file() + ".bad";
    // A file already set aside earlier is in the way; the add below has to replace it with the
    // newly damaged one.
    hltest::writeFile(aside, "an older damaged file");
    hltest::writeFile(file(), damaged);
    EXPECT_TRUE(MyColorPadFavorites::getFavoritesColors().empty());
    // A delete has nothing to take out: the damaged file stays where it is.
    EXPECT_FALSE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, false));
    EXPECT_EQ(hltest::readFile(file()), damaged);
    EXPECT_EQ(hltest::readFile(aside), "an older damaged file");

    // The add starts from an empty list, so the new file holds just this colour, and the damaged
    // bytes move unchanged to the .bad name.
    EXPECT_TRUE(MyColorPadFavorites::addOrDelFavoritesColor(kRed, true));
    EXPECT_EQ(hltest::readFile(aside), damaged);
    EXPECT_EQ(pythonColors(), "200,10,0\n");
}

} // namespace
