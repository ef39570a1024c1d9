// The colour picker's palettes: counts and colours of a crafted palette file (empty palettes,
// entries that are not palettes, indexes outside, a missing file or key), and the packaged
// palette file read by our reader equal to what Python's plistlib reads.

#include "coloring/pads/my_color_pad_palettes.h"

#include "app/utils/tz_utils.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test gets a resource root of its own in the test folder, so the palette file is absent
// until writePalettes makes it. A test that wants another root sets it after this constructor.
class PalettesTest : public hltest::EngineTest {
protected:
    PalettesTest() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    }
    ~PalettesTest() override { eng::FileUtils::resetForTests(); }

    // Takes the plist's inner XML and puts the header and the plist element round it. Call it
    // before building the MyColorPadPalettes that should read it.
    void writePalettes(const std::string& body) {
        std::filesystem::create_directories(m_dir.path() + "/imgs/coloring/color");
        hltest::writeFile(m_dir.file(MyColorPadPalettes::kPaletteFile),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
                              body + "</plist>\n");
    }
};

TEST_F(PalettesTest, CountsAndColoursOfACraftedFile) {
    writePalettes("<dict><key>solid</key><array>"
                  "<array><string>1,2,3</string><string>4,5,6</string></array>"
                  "<array/><string>not a palette</string>"
                  "</array></dict>");
    MyColorPadPalettes palettes;
    // The string entry counts as a palette with no colours, so the indexes of the entries stay
    // those of the file.
    EXPECT_EQ(palettes.getColorPlistPaletteCount(), 3);
    EXPECT_EQ(palettes.getColorPlistPaletteColorCount(0), 2);
    EXPECT_EQ(palettes.getColorPlistPaletteColorCount(1), 0);
    EXPECT_EQ(palettes.getColorPlistPaletteColorCount(2), 0);
    EXPECT_EQ(palettes.getColorPlistPaletteColorCount(-1), 0);
    EXPECT_EQ(palettes.getColorPlistColor(0, 1), (eng::Color3B{4, 5, 6}));
    // With no colour to choose from, in an empty palette or at a palette index past the end, the
    // answer is black.
    EXPECT_EQ(palettes.getColorPlistColor(1, 0), (eng::Color3B{0, 0, 0}));
    EXPECT_EQ(palettes.getColorPlistColor(7, 0), (eng::Color3B{0, 0, 0}));
    // Outside the palette: one of its own colours, both in turn under a seeded generator.
    TZUtils::seedRandomInt(7);
    // One slot for each of the two colours: color.r == 4 is false for 1,2,3 and true for 4,5,6.
    // The fixed seed makes the 40 draws the same on every run.
    bool seen[2] = {false, false};
    for (int i = 0; i < 40; ++i) {
        // Palette 0 has the indexes 0 and 1, so even turns ask just below it with -1 and odd turns
        // just past it with 2.
        const eng::Color3B color = palettes.getColorPlistColor(0, i % 2 ? 2 : -1);
        ASSERT_TRUE(color == (eng::Color3B{1, 2, 3}) || color == (eng::Color3B{4, 5, 6}));
        seen[color.r == 4] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    const std::vector<std::vector<eng::Color3B>> all = palettes.getColorPlistPalettes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].size(), 2u);
    EXPECT_TRUE(all[1].empty() && all[2].empty());
}

TEST_F(PalettesTest, AMissingFileOrKeyGivesNoPalettes) {
    {
        MyColorPadPalettes palettes;
        EXPECT_EQ(palettes.getColorPlistPaletteCount(), 0);
        EXPECT_TRUE(palettes.getColorPlistPalettes().empty());
    }
    // The first object is gone by now; a fresh one reads the file, which parses but has no "solid"
    // key.
    writePalettes("<dict><key>other</key><array/></dict>");
    MyColorPadPalettes palettes;
    EXPECT_EQ(palettes.getColorPlistPaletteCount(), 0);
    EXPECT_EQ(palettes.getColorPlistColor(0, 0), (eng::Color3B{0, 0, 0}));
}

TEST_F(PalettesTest, ThePackagedPalettesReadAsPythonReadsThem) {
    const std::string root = std::string(HUELINE_BUILD_DIR) + "/res";
    // Replaces the test folder set by the fixture with the built resources; the destructor's reset
    // undoes this too.
    eng::FileUtils::getInstance()->setResourceRoot(root);
    MyColorPadPalettes palettes;
    std::ostringstream ours;
    for (const std::vector<eng::Color3B>& palette : palettes.getColorPlistPalettes()) {
        EXPECT_FALSE(palette.empty());
        for (const eng::Color3B& color : palette) {
            // The channels are bytes and would be streamed as characters without the int casts.
            ours << int(color.r) << ',' << int(color.g) << ',' << int(color.b) << ' ';
        }
        ours << '\n';
    }
    // Keeps the comparison from passing on two empty outputs.
    EXPECT_GE(palettes.getColorPlistPaletteCount(), 1);
    // Python checks that each entry has three numbers from 0 to 255, then prints the entry's own
    // text. The match is thus on the text as well: an entry written "1, 2, 3" would differ from
    // our "1,2,3".
    const hltest::CommandResult python = hltest::runPython(
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f:\n"
        "    solid = plistlib.load(f)['solid']\n"
        "for palette in solid:\n"
        "    for c in palette:\n"
        "        parts = [int(v) for v in c.split(',')]\n"
        "        assert len(parts) == 3 and all(0 <= v <= 255 for v in parts), c\n"
        "    print(''.join(c + ' ' for c in palette))\n",
        {root + "/" + MyColorPadPalettes::kPaletteFile});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, ours.str());
}

} // namespace
