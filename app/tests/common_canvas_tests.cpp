// Common's canvas-size rules, blank thresholds, gallery ids, saved-picture markers, tool-skin
// files and dialog images.

#include "app/tests/common_test_fixture.h"

#include "engine/core/dictionary.h"
#include "engine/core/string_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using CommonCanvas = apptest::CommonTest;

// HD starts above 1024 on either side, so 1024 x 1024 is not HD while 1025 x 10 is. Both
// fixPadSize overloads change their argument in place and leave each side even: 767 goes up to
// 768, 768 stays, 1 becomes 2, and 0 stays 0 instead of being raised to a minimum.
TEST_F(CommonCanvas, HdAndEvenSizes) {
    EXPECT_FALSE(Common::isHdBySize(1024, 1024));
    EXPECT_TRUE(Common::isHdBySize(1025, 10));
    EXPECT_TRUE(Common::isHdBySize(10, 1025));

    const struct {
        int w, h, fixedW, fixedH;
    } ints[] = {{767, 1023, 768, 1024}, {768, 1024, 768, 1024}, {1, 0, 2, 0}};
    for (const auto& c : ints) {
        int w = c.w;
        int h = c.h;
        Common::fixPadSize(w, h);
        EXPECT_EQ(w, c.fixedW);
        EXPECT_EQ(h, c.fixedH);
    }
    // With fractions the result is still the next even number: 767.6 gives 768 and 3.2 gives 4,
    // not the nearer 2.
    eng::Size size(767.6f, 3.2f);
    Common::fixPadSize(size);
    EXPECT_EQ(size, eng::Size(768, 4));
}

// The rows pin three inputs that decide the limits. Without HD the range is 256 to 1024. With HD
// it is 512 to 2048 up to and including 1536 MB, and 512 to 4096 from 1537 MB. The texture limit
// then caps the maximum, so 2048 MB with a 2048 texture gives 2048 again. The function returns the
// minimum as well as writing it to its argument.
TEST_F(CommonCanvas, LimitsByMemoryAndTextureSize) {
    const struct {
        bool hd;
        const char* memory;
        int textureMax;
        int min, max;
    } cases[] = {
        {true, "1536", 8192, 512, 2048},  {true, "1537", 8192, 512, 4096},
        {true, "2048", 8192, 512, 4096},  {true, "2048", 2048, 512, 2048},
        {false, "2048", 8192, 256, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.memory << " MB, " << c.textureMax << ", hd " << c.hd);
        // Platform state is reset before the new memory answer is set, so a row cannot depend on
        // what an earlier row left behind.
        TZUtils::resetPlatformForTests();
        host.setAnswer(TZUtils::kActionTotalMemory, c.memory);
        OPENGL_TEXTURE_MAX_SIZE = c.textureMax;
        int min = 0;
        int max = 0;
        EXPECT_EQ(Common::getPadSizeMinMax(c.hd, min, max), c.min);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

TEST_F(CommonCanvas, FittingIntoTheLimits) {
    // The ratio is height over width: 4000 / 3000 is 1.3333. For "portrait by width" the width
    // 3000 is cut to 1024, which asks for a height of 1365; that is cut to 1024, and the width is
    // worked out again as 1024 / 1.3333, giving 768.
    const struct {
        const char* name;
        bool byWidth;
        int w, h;
        float ratio;
        int min, max;
        int fittedW, fittedH;
    } cases[] = {
        {"portrait by width", true, 3000, 4000, 1.3333f, 256, 1024, 768, 1024},
        // Truncation both ways: 600 x 1.3333 gives 799, 799 / 1.3333 gives 599.
        {"inside by width", true, 600, 800, 1.3333f, 256, 1024, 599, 799},
        {"small raised", true, 100, 100, 1.0f, 256, 1024, 256, 256},
        {"flat by width clamps the width last", true, 4000, 400, 0.1f, 512, 2048, 2048, 512},
        {"tall by height clamps the height last", false, 400, 4000, 10.0f, 512, 2048, 512, 2048},
        {"landscape by height", false, 4000, 3000, 0.75f, 256, 1024, 1024, 768},
        {"inside by height", false, 800, 600, 0.75f, 256, 1024, 800, 600},
    };
    // In extreme shapes the limits win over the ratio. For 4000 x 400 at 0.1, width 2048 asks for
    // height 204, raised to 512; that would need width 5120, so the width is clamped once more to
    // 2048 and the final shape is 4:1, not 10:1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int w = c.w;
        int h = c.h;
        if (c.byWidth) {
            Common::fixPadSizeInMinMaxByWidth(w, h, c.ratio, c.min, c.max);
        } else {
            Common::fixPadSizeInMinMaxByHeight(w, h, c.ratio, c.min, c.max);
        }
        EXPECT_EQ(w, c.fittedW);
        EXPECT_EQ(h, c.fittedH);
        // These two checks hold for any row added later, even one whose expected numbers were
        // typed in wrongly.
        EXPECT_GE(std::min(w, h), c.min);
        EXPECT_LE(std::max(w, h), c.max);
    }
}

// The ratio is used as a divisor, so zero, negative, NaN and infinite values must be turned away
// before any arithmetic. NaN needs its own care because a comparison such as ratio <= 0 is false
// for it. The size must come back untouched, even though 4000 x 3000 lies outside the limits.
TEST_F(CommonCanvas, AnUnusableRatioLeavesTheSize) {
    for (float ratio : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(ratio);
        for (bool byWidth : {true, false}) {
            // A fresh capture for each call makes both the width and the height variant prove that
            // they log the refusal themselves.
            hltest::LogCapture log;
            int w = 4000;
            int h = 3000;
            if (byWidth) {
                Common::fixPadSizeInMinMaxByWidth(w, h, ratio, 512, 2048);
            } else {
                Common::fixPadSizeInMinMaxByHeight(w, h, ratio, 512, 2048);
            }
            EXPECT_EQ(w, 4000);
            EXPECT_EQ(h, 3000);
            EXPECT_TRUE(log.containsFragment("is not a positive number, size left as it is"));
        }
    }
    // A tiny ratio makes a huge product, which still ends inside the limits.
    int w = 4000;
    int h = 10;
    // Height 10 is raised to 512, and 512 / 1e-30 is far beyond the range of int. Converting such
    // a float to int is undefined, so the clamp to 2048 has to come before the conversion.
    Common::fixPadSizeInMinMaxByHeight(w, h, 1e-30f, 512, 2048);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(h, 512);
}

// The fraction is returned and the colour to compare with comes back through the last argument.
// For kinds 3 and 2 the custom flag makes no difference.
TEST_F(CommonCanvas, BlankThresholdsByKind) {
    const struct {
        int kind;
        bool custom;
        eng::Color3B colour;
        float fraction;
    } cases[] = {
        {3, false, {255, 255, 255}, 0.02f}, {3, true, {255, 255, 255}, 0.02f},
        {2, false, {127, 127, 127}, 0.60f}, {2, true, {127, 127, 127}, 0.60f},
        {1, false, {255, 255, 255}, 0.10f}, {0, true, {255, 255, 255}, 0.15f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " custom " << c.custom);
        eng::Color3B colour;
        EXPECT_FLOAT_EQ(Common::getColoringBlankFraction(c.kind, c.custom, colour), c.fraction);
        EXPECT_EQ(colour, c.colour);
    }
    eng::Color3B colour;
    EXPECT_FLOAT_EQ(Common::getLineBlankFraction(colour), 0.01f);
    EXPECT_EQ(colour, (eng::Color3B{255, 255, 255}));
    // The stored value is a whole percentage: "20" replaces the built-in 0.10 of kind 1 with 0.20.
    host.values["chkImgBlankLine"] = "20";
    EXPECT_FLOAT_EQ(Common::getColoringBlankFraction(1, false, colour), 0.20f);
}

// Each id has a built-in default that a stored value replaces. The text form hands the stored
// value on unchanged, while the number form takes the leading digits: "42abc" gives 42, and "none"
// gives 0.
TEST_F(CommonCanvas, GalleryIds) {
    EXPECT_EQ(Common::getHomeBgServerPicId(), "2217483");
    EXPECT_EQ(Common::getHomeBgServerPicIdInt(), 2217483);
    EXPECT_EQ(Common::getSkinToolsServerPicId(), "1892481");
    EXPECT_EQ(Common::getSkinToolsServerPicIdInt(), 1892481);
    host.values["homeBgId"] = "42abc";
    host.values["skinToolsId"] = "none";
    EXPECT_EQ(Common::getHomeBgServerPicId(), "42abc");
    EXPECT_EQ(Common::getHomeBgServerPicIdInt(), 42);
    EXPECT_EQ(Common::getSkinToolsServerPicIdInt(), 0);
}

// The files are written by Python's plistlib, so the reader is tested against an independent
// writer. Numbers are padded to at least three digits, which makes 17 look for 017.plist, while
// 1234 keeps all four.
TEST_F(CommonCanvas, SavedPictureMarkersFromPlistlibFiles) {
    std::filesystem::create_directories(m_dir.file("saved"));
    const hltest::CommandResult result =
        hltest::runPython("import plistlib, sys\n"
                          "folder = sys.argv[1]\n"
                          "def put(name, info):\n"
                          "    with open(folder + '/' + name, 'wb') as f:\n"
                          "        plistlib.dump(info, f)\n"
                          "put('017.plist', {'isSkinTools': 1, 'isHomeBg': 0, 'name': 'skin'})\n"
                          "put('1234.plist', {'isHomeBg': 1})\n"
                          "put('005.plist', {'isSkinTools': 2, 'isHomeBg': True})\n",
                          {m_dir.file("saved")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The text breaks off inside the dictionary, so the file exists but cannot be parsed. It must
    // behave like the absent number 99: a null dictionary and both markers false.
    hltest::writeFile(m_dir.file("saved/006.plist"), "<plist><dict><key>isSkinTools</key>");

    // In the row for 5, a skin marker of 2 does not count as set, whereas a plist boolean true for
    // the home background counts just like the integer 1 in 1234.
    const struct {
        int number;
        bool found;
        bool skin;
        bool homeBg;
    } cases[] = {
        {17, true, true, false},  {1234, true, false, true}, {5, true, false, true},
        {6, false, false, false}, {99, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(Common::getArchivePlist(c.number) != nullptr, c.found);
        EXPECT_EQ(Common::isSkinForToolsArchive(c.number), c.skin);
        EXPECT_EQ(Common::isHomeBgArchive(c.number), c.homeBg);
    }
    eng::Dictionary* info = Common::getArchivePlist(17);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->valueForKey("name"), nullptr);
    EXPECT_EQ(info->valueForKey("name")->str(), "skin");
}

// Two things are kept: a copy of the picture at a fixed path and the number it came from, with -1
// for none. The steps follow them through a failed import, a successful one, a vanished file and
// the return to the default.
TEST_F(CommonCanvas, ToolSkinFiles) {
    const std::string custom = m_dir.file("saved/maintools.png");
    EXPECT_EQ(Common::getSkinForToolsUsedCustomizeFileName(), custom);
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), -1);
    EXPECT_EQ(Common::getSkinForToolsFileName(), "imgs/coloring/toolbar/bottom/maintools.png");
    EXPECT_EQ(Common::getImportFileName(17), m_dir.file("import/017.png"));

    // No imported picture: nothing changes.
    EXPECT_FALSE(Common::useImportImageAsSkinForTools(17));
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), -1);

    hltest::writeFile(m_dir.file("import/017.png"), "an imported picture");
    ASSERT_TRUE(Common::useImportImageAsSkinForTools(17));
    // cmp exits with 0 only when both files are identical byte for byte, so this proves a full
    // copy. The paths are quoted because the command goes through a shell.
    EXPECT_EQ(hltest::runCommand("cmp " + hltest::shellQuote(m_dir.file("import/017.png")) + " " +
                                 hltest::shellQuote(custom))
                  .exitCode,
              0);
    // Reloading first checks the number as it was stored, not just as it was held in memory.
    defaults()->reload();
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), 17);
    EXPECT_EQ(Common::getSkinForToolsFileName(), custom);

    // The file decides, whatever the number says.
    std::filesystem::remove(custom);
    // The stored number is still 17 here, yet the bundled picture is returned because the copy is
    // gone.
    EXPECT_EQ(Common::getSkinForToolsFileName(), "imgs/coloring/toolbar/bottom/maintools.png");
    ASSERT_TRUE(Common::useImportImageAsSkinForTools(17));
    Common::useDefaultSkinForTools();
    EXPECT_FALSE(std::filesystem::exists(custom));
    defaults()->reload();
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), -1);
}

TEST_F(CommonCanvas, DialogImagesOfTheWhiteTheme) {
    // The expected names hold for the white theme alone, so the test stops here if another one is
    // active.
    ASSERT_TRUE(UI_BG_WHITE);
    EXPECT_EQ(Common::getDialogTopFileName(), "imgs/coloring/color/colorpadtop_9sprite_white.png");
    EXPECT_EQ(Common::getDialogBottomFileName(),
              "imgs/coloring/color/colorpadbottom_9sprite_white.png");
    EXPECT_EQ(Common::getDialogSliderFileName(), "imgs/common/slider_light2.png");
    EXPECT_EQ(Common::getDialogSliderLightFileName(), "imgs/common/slider_gray.png");
    EXPECT_EQ(Common::getDialogSliderButtonFileName(), "imgs/common/slider_white.png");
}

} // namespace
