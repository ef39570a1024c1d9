// The colour picker dialog on the headless GL context with the packaged images, driven by
// touches and by the scripted Java side: the report rule, the favourites file (read by Python's
// plistlib), the Saturation and Luminance tables and their focus against colorsys, the HSB
// field against colorsys read back from the screen, its dots and repaints, the RGB tab's hex
// input and mixing picture, and the tab bar's layout per language.

#include "coloring/pads/my_color_pad.h"

#include "coloring/pads/color_pad_math.h"

#include "app/base/app_globals.h"
#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"
#include "paint/tz_graphics.h"
#include "tests/gl_harness/gl_harness.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture_cache.h"
#include "engine/gl/texture_loader.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/gl_view.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The same number goes into setReplyAnswer, to choose the scripted answer, and into the expected
// PlatformRequest, so each must equal the action code the pad sends. With another number the
// request comparison would fail.
constexpr int kActionMessageYesNo = 3;
constexpr int kActionInputDialog = 128;

// std::to_string gives the channels as numbers, as in "200,30,30"; streaming an 8-bit channel
// straight into a message would print a character instead.
std::string describe(const eng::Color3B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The tolerance holds per channel and includes its limit: with 1, a 64 matches 65 but not 66. The
// channels are promoted to int before the subtraction, so 0 - 1 gives -1 and not a wrapped 255.
bool near(const eng::Color3B& a, const eng::Color3B& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Lines of "r g b" (or any integers) from a Python script's output.
std::vector<std::vector<int>> numberRows(const std::string& output) {
    // A row's index equals the script's line number only while the script prints no blank line,
    // since those are dropped. The table tests depend on this, as they use the row index as a
    // block tag.
    std::vector<std::vector<int>> rows;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<int> row;
        int value = 0;
        // Extraction stops at the end of the line or at the first word that is no integer, and the
        // rest of that line is then dropped without an error.
        while (words >> value) {
            row.push_back(value);
        }
        if (!row.empty()) {
            rows.push_back(row);
        }
    }
    return rows;
}

// One call of the callback given to showColorPad. pick is true when the Pick Color tab closed the
// pad and false when another way of closing reported a changed colour.
struct Report {
    eng::Color3B color;
    bool pick;
};

// Holds one pad for a whole test, so a second opening meets the state the first one left, such as
// the current tab. The helpers turn node positions into world points and send real touches, so hit
// testing and clipping are exercised too.
class MyColorPadTest : public hltest::GLTest {
protected:
    MyColorPadTest() {
        resetAppGlobalsForTests();
        TZUtils::resetBridgeForTests();
        director()->setFrameRenderer(eng::GLRenderer::getInstance());
        // The resource root and the writable path are set after this reset so that they are what
        // the pad sees. The writable path lies in the test's own directory, so favourites never
        // pass from one test to the next.
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(HUELINE_PACKAGED_RES);
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
        clearCaches();
    }
    ~MyColorPadTest() override {
        eng::TextureLoader* loader = eng::TextureLoader::getInstance();
        // Texture requests still running would otherwise finish after the caches and paths below
        // are reset, in the middle of a later test. The limit of 400 frames lets a stuck request
        // end the wait instead of hanging the run.
        for (int i = 0; i < 400 && loader->pendingRequestCount() > 0; ++i) {
            stepFrame();
        }
        clearCaches();
        TZUtils::resetBridgeForTests();
        eng::FileUtils::resetForTests();
        resetAppGlobalsForTests();
    }

    static void clearCaches() {
        // Frames go before textures because a sprite frame refers to the texture it is cut from.
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
    }

    MyColorPad* pad() {
        // The pad is made on first use and not in the constructor, so a test can write favourites
        // or a damaged file before any pad exists.
        if (!m_pad) {
            m_pad = MyColorPad::create();
            EXPECT_NE(m_pad, nullptr);
            scene()->addChild(m_pad, 999);
        }
        return m_pad;
    }

    void open(const eng::Color3B& color) {
        // Reports pile up over several openings in the order they arrive. A test that counts the
        // reports of one opening must clear m_reports first or know that the earlier openings
        // reported nothing.
        pad()->showColorPad(color, [this](const eng::Color3B& chosen, bool pick) {
            m_reports.push_back({chosen, pick});
        });
        stepFrame();
    }

    void openOn(const eng::Color3B& color, int tab) {
        open(color);
        tapTab(tab);
        // A failed ASSERT here leaves only this helper, not the test that called it; the test goes
        // on with the wrong tab and is marked as failed.
        ASSERT_EQ(pad()->getCurrentTab(), tab);
    }

    eng::Point world(eng::Node* node, const eng::Point& point) const {
        return node->convertToWorldSpace(point);
    }
    eng::Point contentToWorld(const eng::Point& point) const {
        // This const helper can't create the pad, so it reads m_pad directly: pad() or open() must
        // have run before, or the pointer is null.
        return m_pad->getContentLayer()->convertToWorldSpace(point);
    }
    void tapAt(const eng::Point& worldPoint) {
        tap(worldPoint.x, worldPoint.y);
        // The frame after the touch lets the pad act on it before the test looks at the result.
        stepFrame();
    }
    void tapTab(int tag) {
        eng::Node* bar = pad()->getControl(MyColorPad::kTagTabBar);
        auto* tab = static_cast<TZButton*>(bar->getChildByTag(tag));
        // The title's box is in the bar's space, which is why its middle is converted through the
        // bar and not through the tab. The cast is unchecked, so the tag must belong to a tab
        // button.
        const eng::Rect title = tab->boundingBoxTitle();
        tapAt(world(bar, eng::Point(title.getMidX(), title.getMidY())));
    }
    void tapBlock(int tag) {
        // Nothing is scrolled here, so the block must already lie inside the list's view; a touch
        // on a clipped block has no effect.
        TZSprite* block = pad()->getBlock(tag);
        tapAt(world(block->getParent(), block->getPosition()));
    }
    void tapControl(int tag) {
        eng::Node* control = pad()->getControl(tag);
        // getPosition is in the parent's space, so the parent does the conversion. Converting
        // through the control itself would add its offset twice.
        tapAt(world(control->getParent(), control->getPosition()));
    }
    // A point near the screen's corner, clear of the dialog. The pad takes a touch there as a
    // request to close.
    void tapOutside() { tapAt(eng::Point(10, 10)); }

    // Node points of a control to world points (the control's own space).
    eng::Point fieldPoint(eng::Node* field, float x, float y) const {
        return world(field, eng::Point(x, y));
    }

    std::vector<std::pair<int, eng::Color3B>> visibleBlocks() {
        std::vector<std::pair<int, eng::Color3B>> blocks;
        // 585 is 45 rows of 13 blocks, and a tag is row * 13 + column. Row 44 is the top one, so
        // tag order runs from the bottom row upwards: the result ends with the top row. Tags
        // without a block and hidden blocks are skipped.
        for (int tag = 0; tag < 585; ++tag) {
            TZSprite* block = pad()->getBlock(tag);
            if (block && block->isVisible()) {
                blocks.emplace_back(tag, block->getColor());
            }
        }
        return blocks;
    }

    // The path under the writable directory where the pad keeps its favourites; the constructor
    // and this helper must agree on the directory.
    std::string favoritesFile() const { return m_dir.path() + "/saved/favColors.plist"; }

    // The "colors" array as plistlib reads it, one entry a line; "(none)" without a file.
    std::string pythonFavorites() const {
        // Reading with plistlib checks the file format independently of the engine's own reader.
        // print ends its output with a newline, so expected strings end in one as well. An empty
        // array would give a blank line, which keeps it apart from "(none)".
        const hltest::CommandResult python =
            hltest::runPython("import os, plistlib, sys\n"
                              "if not os.path.exists(sys.argv[1]):\n"
                              "    print('(none)')\n"
                              "else:\n"
                              "    with open(sys.argv[1], 'rb') as f:\n"
                              "        print('\\n'.join(plistlib.load(f)['colors']))\n",
                              {favoritesFile()});
        EXPECT_EQ(python.exitCode, 0) << python.output;
        return python.output;
    }

    // The file's bytes, and its time set back an hour so that a rewrite shows.
    std::pair<std::string, std::filesystem::file_time_type> markFavorites() const {
        // The file must exist, as this form of last_write_time throws otherwise. Without the
        // hour's shift, a rewrite within the clock's resolution could leave the same time and go
        // unnoticed.
        const auto earlier =
            std::filesystem::last_write_time(favoritesFile()) - std::chrono::hours(1);
        std::filesystem::last_write_time(favoritesFile(), earlier);
        return {hltest::readFile(favoritesFile()), earlier};
    }
    void expectFavoritesUntouched(
        const std::pair<std::string, std::filesystem::file_time_type>& mark) const {
        // The time is the telling check: writing the same list again would leave the bytes equal
        // but move the time forward.
        EXPECT_EQ(std::filesystem::last_write_time(favoritesFile()), mark.second);
        EXPECT_EQ(hltest::readFile(favoritesFile()), mark.first);
    }

    MySlider* slider(int tag) { return pad()->getSlider(tag); }

    apptest::ScriptedPlatformHost m_host;
    // Null until pad() first runs. The pad stays in the scene after closing, so node pointers
    // taken from it remain usable at the next opening.
    MyColorPad* m_pad = nullptr;
    // Filled by the callback that open() installs, over all openings of the test.
    std::vector<Report> m_reports;
};

// A close reports when the new colour differs from the one given at opening, and a pick reports
// even when it does not. The four openings cover unchanged, picked, changed, and unchanged on
// another tab.
TEST_F(MyColorPadTest, ReportsOnlyChangesAndPicksAtMostOncePerOpening) {
    const eng::Color3B colour{200, 30, 30};
    // The first opening shows the HSB tab, whose field rounds colours to its steps: showing it
    // is no change.
    open(colour);
    EXPECT_EQ(pad()->getCurrentTab(), MyColorPad::kTagTabHSB);
    EXPECT_TRUE(pad()->isVisible());
    EXPECT_EQ(pad()->getNewColor(), colour);
    tapOutside();
    stepFrame();
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(pad()->isVisible());

    open(colour);
    tapTab(MyColorPad::kTagTabPickColor);
    // The colour is the one the pad opened with, so this report comes from the pick alone.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].color, colour);
    EXPECT_TRUE(m_reports[0].pick);
    // The pad is closing: a second close in the same opening reports nothing.
    pad()->closeColorPad(true);
    // The second close asks for a pick too, so a missing guard would show here as a second report.
    EXPECT_EQ(m_reports.size(), 1u);

    // A change through the RGB tab, reported by the outside touch.
    m_reports.clear();
    openOn(colour, MyColorPad::kTagTabRGB);
    // The second argument true makes the slider notify the pad. The colour follows in one channel:
    // green goes from 30 to 99, while red and blue stay.
    slider(MyColorPad::kTagGreenSlider)->setValue(99, true);
    EXPECT_EQ(pad()->getNewColor(), (eng::Color3B{200, 99, 30}));
    tapOutside();
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].color, (eng::Color3B{200, 99, 30}));
    EXPECT_FALSE(m_reports[0].pick);

    // The tab survives closing: the next opening is on RGB.
    m_reports.clear();
    open(colour);
    EXPECT_EQ(pad()->getCurrentTab(), MyColorPad::kTagTabRGB);
    pad()->closeColorPad(false);
    EXPECT_TRUE(m_reports.empty());
}

// The key follows the same two branches as the outside touch: no report for an unchanged colour,
// one for a changed colour.
TEST_F(MyColorPadTest, TheBackKeyClosesByTheSameRule) {
    const eng::Color3B colour{10, 200, 90};
    openOn(colour, MyColorPad::kTagTabRGB);
    stepSeconds(0.3);
    pad()->keyBackClicked();
    stepFrame();
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(pad()->isVisible());

    open(colour);
    // Blue goes from 90 to 91, the smallest possible step, so a comparison with any tolerance
    // would miss it.
    slider(MyColorPad::kTagBlueSlider)->setValue(91, true);
    stepSeconds(0.3);
    pad()->keyBackClicked();
    // The first opening reported nothing, so the single entry belongs to the second.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].color, (eng::Color3B{10, 200, 91}));
}

TEST_F(MyColorPadTest, TheSliderArrowsStepTheValueWithNotification) {
    openOn({100, 50, 25}, MyColorPad::kTagTabRGB);
    MySlider* red = slider(MyColorPad::kTagRedSlider);
    std::vector<TZButton*> arrows;
    // The arrows are found by type among the slider's children. Their order counts: the tests
    // below use index 0 as the arrow that lowers the value and index 1 as the one that raises it.
    for (unsigned i = 0; i < red->getChildrenCount(); ++i) {
        if (auto* arrow = dynamic_cast<TZButton*>(red->getChildren()->objectAtIndex(i))) {
            arrows.push_back(arrow);
        }
    }
    ASSERT_EQ(arrows.size(), 2u);
    tapAt(world(red, arrows[1]->getPosition()));
    tapAt(world(red, arrows[1]->getPosition()));
    // Two taps up take red from 100 to 102. The tap down that follows gives 101, or hex 65; green
    // 50 is hex 32 and blue 25 is hex 19, hence the label "#653219".
    EXPECT_EQ(pad()->getNewColor(), (eng::Color3B{102, 50, 25}));
    tapAt(world(red, arrows[0]->getPosition()));
    EXPECT_EQ(red->getValue(), 101);
    EXPECT_EQ(pad()->getHexLabel()->getString(), "#653219");
}

TEST_F(MyColorPadTest, ABlockOfTheOldColourClosesWithoutAReportAnotherReportsItsColour) {
    // This opening only puts the pad on the Standard tab, so that the next ones start there, and
    // lets the palette's colours be read from the blocks.
    open({0, 0, 0});
    tapTab(MyColorPad::kTagTabStandard);
    const std::vector<std::pair<int, eng::Color3B>> blocks = visibleBlocks();
    ASSERT_GE(blocks.size(), 2u);
    pad()->closeColorPad(false);
    stepFrame();

    // The top row's first two palette colours.
    const eng::Color3B first = pad()->getBlock(44 * 13)->getColor();
    const eng::Color3B second = pad()->getBlock(44 * 13 + 1)->getColor();
    // With equal colours, the last tap would be on a block of the old colour and rightly report
    // nothing, so the test would prove nothing.
    ASSERT_FALSE(first == second);
    open(first);
    ASSERT_EQ(pad()->getCurrentTab(), MyColorPad::kTagTabStandard);
    // The dot marks the first block of the colour.
    ASSERT_NE(pad()->getBlockDot(), nullptr);
    EXPECT_TRUE(pad()->getBlockDot()->isVisible());
    EXPECT_EQ(pad()->getBlockDot()->getPosition(), pad()->getBlock(44 * 13)->getPosition());
    // A touch on a block both chooses its colour and closes the pad. Here the chosen colour equals
    // the old one, so the close stays silent.
    tapBlock(44 * 13);
    stepFrame();
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(pad()->isVisible());

    open(first);
    // The neighbour's colour differs from the old one, so the same kind of touch now reports, with
    // pick false because no picking was asked for.
    tapBlock(44 * 13 + 1);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].color, second);
    EXPECT_FALSE(m_reports[0].pick);
}

TEST_F(MyColorPadTest, ABlockTouchOutsideTheListsViewDoesNothing) {
    // Hue 8 focuses the top row, so the list stays at its top position; just under the view
    // there lies a block of row 32, clipped away.
    openOn({191, 81, 64}, MyColorPad::kTagTabSaturation);
    // The check pins the scroll position, since the point used below has the clipped block under
    // it only while the list stands at its top.
    ASSERT_FLOAT_EQ(pad()->getBlockList()->getScrollPosition(),
                    pad()->getBlockList()->getMinPosition());
    const eng::Point content(34.5f, 150);
    TZSprite* block = pad()->getBlock(32 * 13);
    ASSERT_TRUE(block->isVisible());
    const eng::Point centre = world(block->getParent(), block->getPosition());
    const eng::Point under = contentToWorld(content);
    // A row is 53.01 high, so a distance below 26 puts the touch inside the block's height.
    // Together with the next check this proves that the list's lower edge is what keeps the block
    // from being hit.
    ASSERT_LT(std::abs(centre.y - under.y), 26.0f);
    ASSERT_LT(under.y, contentToWorld(MyColorPad::blockListRect().origin).y);
    const eng::Color3B before = pad()->getNewColor();
    tapAt(under);
    // Had the block taken the touch, the pad would have closed; that it is open with the same
    // colour rules out a silent choice as well.
    EXPECT_TRUE(pad()->isOpen());
    EXPECT_EQ(pad()->getNewColor(), before);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(MyColorPadTest, FavouritesAddDeleteAddExistingAndClearAsPlistlibReadsThem) {
    // Set before anything is asked, so the first clear question is answered no.
    m_host.setReplyAnswer(kActionMessageYesNo, "N");
    const eng::Color3B a{10, 20, 30};
    const eng::Color3B b{200, 100, 0};
    openOn(a, MyColorPad::kTagTabFavorites);
    // With no file yet, the tab shows an empty list and no dot. The next check also allows for a
    // dot that has not been created.
    EXPECT_TRUE(visibleBlocks().empty());
    EXPECT_FALSE(pad()->getBlockDot() && pad()->getBlockDot()->isVisible());
    tapControl(MyColorPad::kTagAddFavorite);
    EXPECT_EQ(pythonFavorites(), "10,20,30\n");
    // The dot marks the favourite of the new colour.
    ASSERT_NE(pad()->getBlockDot(), nullptr);
    EXPECT_TRUE(pad()->getBlockDot()->isVisible());
    pad()->closeColorPad(false);
    stepFrame();

    open(b);
    tapControl(MyColorPad::kTagAddFavorite);
    EXPECT_EQ(pythonFavorites(), "10,20,30\n200,100,0\n");
    // Marked after b was added, so the next tap tries to add a colour the list already has. That
    // must leave the file unwritten, not just without a duplicate.
    const auto mark = markFavorites();
    tapControl(MyColorPad::kTagAddFavorite);
    expectFavoritesUntouched(mark);
    const std::vector<std::pair<int, eng::Color3B>> shown = visibleBlocks();
    ASSERT_EQ(shown.size(), 2u);
    // Favourites fill from the left of the top row in the order they were added: tags 572 and 573.
    EXPECT_EQ(shown[0], std::make_pair(44 * 13, a));
    EXPECT_EQ(shown[1], std::make_pair(44 * 13 + 1, b));
    pad()->closeColorPad(false);
    stepFrame();

    open({1, 2, 3});
    const auto mark2 = markFavorites();
    // The new colour 1,2,3 is not in the list, so there is nothing to delete and no reason to
    // write the file.
    tapControl(MyColorPad::kTagDeleteFavorite);
    expectFavoritesUntouched(mark2);
    pad()->closeColorPad(false);
    stepFrame();
    open(a);
    // Delete works on the new colour, which is a right after this opening, so a goes and b stays.
    tapControl(MyColorPad::kTagDeleteFavorite);
    EXPECT_EQ(pythonFavorites(), "200,100,0\n");
    EXPECT_EQ(visibleBlocks().size(), 1u);

    // The question, answered no, then yes.
    m_host.clearRequests();
    tapControl(MyColorPad::kTagClearFavorites);
    ASSERT_EQ(m_host.requests().size(), 1u);
    EXPECT_EQ(m_host.requests()[0],
              (apptest::PlatformRequest{apptest::RequestKind::Reply, kActionMessageYesNo,
                                        MyColorPad::kTagClearFavorites,
                                        "Clear|Are you sure you want to clear?"}));
    // The answer comes back through the platform bridge, so a few frames must pass before a
    // missing effect means anything.
    stepFrames(3);
    EXPECT_EQ(pythonFavorites(), "200,100,0\n");
    m_host.setReplyAnswer(kActionMessageYesNo, "Y");
    tapControl(MyColorPad::kTagClearFavorites);
    stepFrames(3);
    // "(none)" is printed only when the path does not exist, so clearing removes the file and does
    // not leave an empty array behind.
    EXPECT_EQ(pythonFavorites(), "(none)\n");
    EXPECT_TRUE(visibleBlocks().empty());
    EXPECT_TRUE(pad()->isOpen());
}

TEST_F(MyColorPadTest, FourteenFavouritesFillARowAndOneBlockAndGiveTwoRowsOfLength) {
    // These calls are static and run before the pad exists, so the dialog has to find the colours
    // by itself when it opens. The reds run from 0 to 130, all different, because a repeated
    // colour would not be added.
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(MyColorPad::addOrDelFavoritesColor({static_cast<uint8_t>(i * 10), 5, 5}, true));
    }
    openOn({130, 5, 5}, MyColorPad::kTagTabFavorites);
    const std::vector<std::pair<int, eng::Color3B>> shown = visibleBlocks();
    // In tag order: the one block of row 43, then the top row.
    ASSERT_EQ(shown.size(), 14u);
    // Tag 43 * 13 is 559, below the top row's first tag 572, so the fourteenth favourite comes
    // first in the list although it was added last.
    EXPECT_EQ(shown[0], std::make_pair(43 * 13, eng::Color3B{130, 5, 5}));
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(shown[static_cast<size_t>(i + 1)],
                  std::make_pair(44 * 13 + i, eng::Color3B{static_cast<uint8_t>(i * 10), 5, 5}));
    }
    // The scroll length counts started rows: 14 blocks need two rows of 13 places, so the length
    // is 106.02 and not the 45 rows of a full table.
    EXPECT_FLOAT_EQ(pad()->getBlockList()->getContentLength(), 2 * 53.01f);
    // The fourteenth is the new colour: the dot is on it and the short list stays at its top.
    EXPECT_EQ(pad()->getBlockDot()->getPosition(), pad()->getBlock(43 * 13)->getPosition());
    EXPECT_FLOAT_EQ(pad()->getBlockList()->getScrollPosition(),
                    pad()->getBlockList()->getMinPosition());
}

TEST_F(MyColorPadTest, AnUnreadableFavouritesFileIsSetAsideBeforeANewOneIsWritten) {
    // The directory is made by hand because no favourite has been saved yet.
    std::filesystem::create_directories(m_dir.path() + "/saved");
    // Cut off in the middle of a tag, so no plist reader can take it for a complete document.
    const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>colors</key><arr";
    hltest::writeFile(favoritesFile(), damaged);
    openOn({7, 8, 9}, MyColorPad::kTagTabFavorites);
    // Unreadable counts as empty for display; the pad still opens and works.
    EXPECT_TRUE(visibleBlocks().empty());
    tapControl(MyColorPad::kTagAddFavorite);
    // The damaged bytes survive unchanged under the added suffix, while the new file holds just
    // the colour that was added.
    EXPECT_EQ(hltest::readFile(favoritesFile() + ".bad"), damaged);
    EXPECT_EQ(pythonFavorites(), "7,8,9\n");
    EXPECT_EQ(visibleBlocks().size(), 1u);
}

// The table of a tab from Python's colorsys, one "r g b" line per block in tag order.
std::vector<std::vector<int>> colorsysTable(float a, float b, float c, float d) {
    // Saturation runs from a to b and lightness from c to d over the 13 columns, in percent. Row 0
    // has hue 0, row 1 has 352 and row 44 has 8. With c = 98 and d = 10, column 6 has lightness 98
    // - 44 = 54. Rows form the outer loop, so the output line number is the block's tag.
    const hltest::CommandResult python = hltest::runPython(
        "import colorsys, sys\n"
        "a, b, c, d = map(float, sys.argv[1:5])\n"
        "for r in range(45):\n"
        "    for k in range(13):\n"
        "        h = ((360 - 8 * r) % 360) / 360.0\n"
        "        s = (a + k * (b - a) / 12) / 100.0\n"
        "        l = (c + k * (d - c) / 12) / 100.0\n"
        "        print(' '.join(str(round(v * 255)) for v in colorsys.hls_to_rgb(h, l, s)))\n",
        {std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d)});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    return numberRows(python.output);
}

// The block colorsys puts nearest the colour on a tab: the row of the nearest hue (no
// wrap-around), then the column of the nearest lightness (Saturation tab) or saturation.
int colorsysNearest(const eng::Color3B& color, bool saturationTab, int value) {
    // For 64,149,191 the hue is about 199.8, nearest to row 20 at hue 200. On the Saturation tab
    // lightness 50 is nearer to column 7 (46.7) than to column 6 (54), giving block 267; on the
    // other, saturation 49.8 gives column 6 and block 266. The index in each key settles ties for
    // the lower one. Hue 359 goes to row 1 at 352, not to row 0, because distances don't wrap.
    const hltest::CommandResult python = hltest::runPython(
        "import colorsys, sys\n"
        "r, g, b, sat, v = map(int, sys.argv[1:6])\n"
        "h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)\n"
        "h, l, s = h * 360, l * 100, s * 100\n"
        "rows = [(360 - 8 * i) % 360 for i in range(45)]\n"
        "row = min(range(45), key=lambda i: (abs(rows[i] - h), i))\n"
        "if sat:\n"
        "    cols = [98 + k * (10 - 98) / 12 for k in range(13)]\n"
        "    col = min(range(13), key=lambda k: (abs(cols[k] - l), k))\n"
        "else:\n"
        "    cols = [k * 100 / 12 for k in range(13)]\n"
        "    col = min(range(13), key=lambda k: (abs(cols[k] - s), k))\n"
        "print(row * 13 + col)\n",
        {std::to_string(color.r), std::to_string(color.g), std::to_string(color.b),
         saturationTab ? "1" : "0", std::to_string(value)});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    return std::atoi(python.output.c_str());
}

TEST_F(MyColorPadTest, SaturationAndLuminanceTablesFollowColorsysAndFocusTheNearestBlock) {
    // HSL (200, 50, 50): both sliders stand at 50.
    const eng::Color3B colour{64, 149, 191};
    // A tab, the slider that belongs to it, and which of the two table shapes to ask colorsys for.
    struct Case {
        int tab;
        int sliderTag;
        bool saturationTab;
    };
    const Case cases[] = {
        {MyColorPad::kTagTabSaturation, MyColorPad::kTagSaturationSlider, true},
        {MyColorPad::kTagTabLuminance, MyColorPad::kTagLightnessSlider, false},
        // Back on the first tab with the same slider value: the blocks are computed again.
        {MyColorPad::kTagTabSaturation, MyColorPad::kTagSaturationSlider, true},
    };
    // One opening serves all the cases, so the tabs are switched on a live pad and the blocks are
    // reused with new colours.
    open(colour);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        tapTab(c.tab);
        const int value = slider(c.sliderTag)->getValue();
        // The exact saturation is 49.8 percent, which the slider shows as 50. The table follows
        // the slider's whole number, so the reference is built from that.
        EXPECT_EQ(value, 50);
        const std::vector<std::vector<int>> reference =
            c.saturationTab ? colorsysTable(float(value), float(value), 98, 10)
                            : colorsysTable(0, 100, float(value), float(value));
        const std::vector<std::pair<int, eng::Color3B>> shown = visibleBlocks();
        // Every tag must be visible here, since the loop below takes the position in the list for
        // the tag when it looks up the reference row.
        ASSERT_EQ(shown.size(), 585u);
        ASSERT_EQ(reference.size(), 585u);
        for (size_t i = 0; i < shown.size(); ++i) {
            const eng::Color3B expected{static_cast<uint8_t>(reference[i][0]),
                                        static_cast<uint8_t>(reference[i][1]),
                                        static_cast<uint8_t>(reference[i][2])};
            // The tolerance of 1 allows for different rounding in the two calculations. ASSERT
            // stops at the first bad block, so a wrong table doesn't print hundreds of failures.
            ASSERT_TRUE(near(shown[i].second, expected, 1))
                << i << ": " << describe(shown[i].second) << " vs " << describe(expected);
        }
        EXPECT_FLOAT_EQ(pad()->getBlockList()->getContentLength(), MyColorPad::kFullBlockHeight);

        const int nearest = colorsysNearest(colour, c.saturationTab, value);
        TZSprite* block = pad()->getBlock(nearest);
        ASSERT_TRUE(pad()->getBlockDot()->isVisible());
        EXPECT_EQ(pad()->getBlockDot()->getPosition(), block->getPosition());
        // Scrolled so the focused block shows inside the view.
        const eng::Point onScreen = world(block->getParent(), block->getPosition());
        const eng::Rect view = MyColorPad::blockListRect();
        // Both sides are in world space: the block through its scrolled parent, the view's edges
        // through the content layer. A block that was focused but left scrolled away would fail
        // one of the two checks.
        EXPECT_GT(onScreen.y, contentToWorld(view.origin).y);
        EXPECT_LT(onScreen.y, contentToWorld(eng::Point(0, view.getMaxY())).y);
    }
}

// The slider changes one HSL component of the colour the pad was opened with and keeps the other
// two; v in each formula stands in the place of the replaced one.
TEST_F(MyColorPadTest, TheTableSlidersReplaceTheBaseColoursSaturationOrLightness) {
    const eng::Color3B colour{64, 149, 191};
    struct Case {
        int tab;
        int sliderTag;
        const char* formula;
    };
    const Case cases[] = {
        {MyColorPad::kTagTabSaturation, MyColorPad::kTagSaturationSlider, "hls_to_rgb(h, l, v)"},
        {MyColorPad::kTagTabLuminance, MyColorPad::kTagLightnessSlider, "hls_to_rgb(h, v, s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // Each case opens the pad anew on the same colour, so the second doesn't start from the
        // first one's result.
        openOn(colour, c.tab);
        // On the Saturation tab this gives hue 199.8, lightness 0.5 and saturation 0.3: the
        // channels lie between 0.35 and 0.65, which comes to 89,140,166.
        slider(c.sliderTag)->setValue(30, true);
        const hltest::CommandResult python = hltest::runPython(
            std::string("import colorsys, sys\n"
                        "h, l, s = colorsys.rgb_to_hls(64 / 255, 149 / 255, 191 / 255)\n"
                        "v = 0.3\n"
                        "print(' '.join(str(round(x * 255)) for x in colorsys.") +
            c.formula + "))\n");
        ASSERT_EQ(python.exitCode, 0) << python.output;
        // at(0) throws if the script printed no numbers, where plain indexing would read past the
        // end.
        const std::vector<int> rgb = numberRows(python.output).at(0);
        const eng::Color3B expected{static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                    static_cast<uint8_t>(rgb[2])};
        EXPECT_TRUE(near(pad()->getNewColor(), expected, 1))
            << describe(pad()->getNewColor()) << " vs " << describe(expected);
        pad()->closeColorPad(false);
        stepFrame();
    }
}

// Checks the field twice: each texel of the generated image against colorsys, then a sample of the
// same texels in the rendered frame, which also proves the placing, the orientation and the
// filtering on screen.
TEST_F(MyColorPadTest, TheHsbFieldsPixelsFollowColorsysOnScreen) {
    const eng::Color3B colour{40, 90, 200};
    open(colour);
    stepFrame();
    eng::Image* image = pad()->getSquareImage();
    ASSERT_NE(image, nullptr);
    const float hue = slider(MyColorPad::kTagHueSlider)->getValue();
    COLOR_HSB hsb;
    TZGraphics::rgb2hsb(colour, hsb);
    EXPECT_NEAR(hue, hsb.hue, 0.5f);
    // The reference hue is worked out from the dot's place on the bar and not from the slider,
    // whose whole number could be up to half a degree away and shift the colours beyond the
    // tolerance.
    const float painted = ColorPadMath::hueFromBarDotY(
        pad()->getHueBar()->getChildByTag(MyColorPad::kTagHueDot)->getPositionY(), 360);
    // Image row i counts from the top and has brightness 1 - i / 99; column j has saturation j /
    // 99. So 0,0 is white, row 0 column 99 is the pure hue, and row 99 is black throughout.
    const hltest::CommandResult python = hltest::runPython(
        "import colorsys, sys\n"
        "h = float(sys.argv[1]) / 360\n"
        "for i in range(100):\n"
        "    for j in range(100):\n"
        "        print(' '.join(str(round(v * 255)) for v in colorsys.hsv_to_rgb(h, j / 99, "
        "1 - i / 99)))\n",
        {std::to_string(painted)});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const std::vector<std::vector<int>> reference = numberRows(python.output);
    ASSERT_EQ(reference.size(), 10000u);

    TZSprite* square = pad()->getSquare();
    // The dot is drawn over the field and hides the colours beneath it, so its place is needed to
    // leave those samples out.
    const eng::Point dot = square->getChildByTag(MyColorPad::kTagSquareDot)->getPosition();
    eng::Image* frame = readFrame();
    ASSERT_NE(frame, nullptr);
    // World points become frame pixels by the view's scale and then the viewport's origin; leaving
    // out the origin would shift the samples whenever the view doesn't start at the window's
    // corner.
    const eng::Rect viewport = director()->getOpenGLView()->getViewPortRect();
    const float scale = director()->getOpenGLView()->getScaleX();
    int compared = 0;
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            const std::vector<int>& want = reference[static_cast<size_t>(i * 100 + j)];
            const eng::Color3B expected{static_cast<uint8_t>(want[0]),
                                        static_cast<uint8_t>(want[1]),
                                        static_cast<uint8_t>(want[2])};
            const eng::Color4B pixel = hltest::pixelOf(image, j, i);
            ASSERT_TRUE(near({pixel.r, pixel.g, pixel.b}, expected, 1))
                << i << "," << j << ": " << describe({pixel.r, pixel.g, pixel.b});
            // On screen: the texel's centre, away from the dot.
            const float x = j + 0.5f;
            // Node space counts upwards and image rows count downwards: row 0 has its centre at
            // 99.5 and row 99 at 0.5.
            const float y = 99.5f - i;
            // Sampling every ninth row and column gives 12 * 12 = 144 points. The excluded square
            // around the dot is under 8 wide, so it can take out at most one of them.
            if (i % 9 != 0 || j % 9 != 0 || (std::abs(x - dot.x) < 4 && std::abs(y - dot.y) < 4)) {
                continue;
            }
            const eng::Point at = fieldPoint(square, x, y);
            const int px = static_cast<int>(at.x * scale + viewport.origin.x);
            const int py = static_cast<int>(at.y * scale + viewport.origin.y);
            // The frame's rows count from the top while py counts from the bottom, hence the flip.
            const eng::Color4B shown = hltest::pixelOf(frame, px, frame->getHeight() - 1 - py);
            // The screen gets a tolerance of 2, one more than the image, to leave room for drawing
            // and reading back.
            EXPECT_TRUE(near({shown.r, shown.g, shown.b}, expected, 2))
                << "screen " << i << "," << j << ": " << describe({shown.r, shown.g, shown.b})
                << " vs " << describe(expected);
            ++compared;
        }
    }
    // Guards against a pass in which the sampling skipped everything.
    EXPECT_GT(compared, 100);
}

TEST_F(MyColorPadTest, HsbDotsAndTheFieldRepaintedOnlyWhenTheHueChanges) {
    // No saturation: the field's dot on its left edge.
    open({128, 128, 128});
    // These nodes are looked up once and used over two openings, since the pad keeps them when it
    // closes.
    TZSprite* square = pad()->getSquare();
    TZSprite* bar = pad()->getHueBar();
    eng::Node* squareDot = square->getChildByTag(MyColorPad::kTagSquareDot);
    eng::Node* hueDot = bar->getChildByTag(MyColorPad::kTagHueDot);
    EXPECT_FLOAT_EQ(squareDot->getPositionX(), 0);
    EXPECT_EQ(slider(MyColorPad::kTagHsbSaturationSlider)->getValue(), 0);
    pad()->closeColorPad(false);
    stepFrame();

    // Green at full saturation and brightness: the dot at the field's top right.
    open({0, 255, 0});
    // The field is 100 texels wide, so its positions run from 0 to 99 and full saturation lies at
    // 99, not 100.
    EXPECT_FLOAT_EQ(squareDot->getPositionX(), 99);
    EXPECT_FLOAT_EQ(squareDot->getPositionY(), 99);
    // Only differences from this count are tested, as opening the pad paints the field too.
    const int painted = pad()->getSquarePaintCount();

    // A drag from the bar down past its bottom: the dot at 0, hue 360, red.
    const eng::Point start = fieldPoint(bar, 1, 100);
    // The touch starts on the bar and leaves it below. The bar keeps the touch, and the place is
    // limited to its range, so -40 counts as 0.
    const eng::Point below = fieldPoint(bar, 1, -40);
    touchBegin(1, start.x, start.y);
    stepFrame();
    // One paint for the new hue at the touch's start; the move adds the second. The end comes at
    // the same place, changes no hue and adds none.
    EXPECT_EQ(pad()->getSquarePaintCount(), painted + 1);
    touchMove(1, below.x, below.y);
    stepFrame();
    touchEnd(1, below.x, below.y);
    stepFrame();
    EXPECT_FLOAT_EQ(hueDot->getPositionY(), 0);
    EXPECT_EQ(slider(MyColorPad::kTagHueSlider)->getValue(), 360);
    // Hue 360 gives the same red as hue 0. Saturation and brightness are still full from the
    // opening, so the colour is pure.
    EXPECT_EQ(pad()->getNewColor(), (eng::Color3B{255, 0, 0}));
    EXPECT_EQ(pad()->getSquarePaintCount(), painted + 2);
    // The bar never moves.
    EXPECT_EQ(bar->getPosition(), eng::Point(696, 801));

    // The same hue again, touches on the field and the field's sliders: no repaint.
    const eng::Point bottom = fieldPoint(bar, 1, 0.25f);
    tapAt(bottom);
    tapAt(bottom);
    // Counted after the first taps, because 0.25 is not quite the 0 where the drag ended and may
    // itself have caused a paint. From here on the hue stays the same.
    const int afterTaps = pad()->getSquarePaintCount();
    tapAt(fieldPoint(bar, 1, 0.25f));
    tapAt(fieldPoint(square, 30, 60));
    slider(MyColorPad::kTagBrightnessSlider)->setValue(40, true);
    slider(MyColorPad::kTagHsbSaturationSlider)->setValue(70, true);
    EXPECT_EQ(pad()->getSquarePaintCount(), afterTaps);
    // The sliders move the dot by the same scale as touches: 70 percent gives 69.3 across and 40
    // percent gives 39.6 up.
    EXPECT_FLOAT_EQ(squareDot->getPositionX(), 0.7f * 99);
    EXPECT_FLOAT_EQ(squareDot->getPositionY(), 0.4f * 99);
    // Another hue paints once.
    tapAt(fieldPoint(bar, 1, 200));
    EXPECT_EQ(pad()->getSquarePaintCount(), afterTaps + 1);
    // The dot at 69.3, 39.6 falls on column 69 and, counted from the top, on row 59, as 99 - 39.6
    // = 59.4. The new colour must equal that texel exactly, so it also shows that a new hue
    // updates the colour and not just the picture.
    const eng::Color4B pixel = hltest::pixelOf(pad()->getSquareImage(), 69, 59);
    EXPECT_EQ(pad()->getNewColor(), (eng::Color3B{pixel.r, pixel.g, pixel.b}));
}

TEST_F(MyColorPadTest, HexAnswersFromTheTextInput) {
    // The answer's first letter tells whether the input was confirmed; the text follows it. Digits
    // are read in pairs from the left, and what is absent counts as 0: "ff8" gives ff, 8 and 0, so
    // 255,8,0, and "12" gives 18,0,0. An empty text changes nothing, like a refusal.
    struct Case {
        const char* answer;
        eng::Color3B color;
    };
    const eng::Color3B start{200, 30, 30};
    const Case cases[] = {
        {"Y#ff8", {255, 8, 0}},
        {"Y12", {18, 0, 0}},
        {"Y", start},
        {"N", start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        openOn(start, MyColorPad::kTagTabRGB);
        // Requests of the previous case would otherwise be counted in the size check below.
        m_host.clearRequests();
        m_host.setReplyAnswer(kActionInputDialog, c.answer);
        tapControl(MyColorPad::kTagHexBox);
        ASSERT_EQ(m_host.requests().size(), 1u);
        // The dialog is offered the current colour as its text: 200 is hex c8 and 30 is hex 1e.
        // The request carries the input's own tag, not that of the box that was touched.
        EXPECT_EQ(m_host.requests()[0],
                  (apptest::PlatformRequest{apptest::RequestKind::Reply, kActionInputDialog,
                                            MyColorPad::kTagHexInput, "Input|0|7|0|#c81e1e"}));
        stepFrames(3);
        EXPECT_EQ(pad()->getNewColor(), c.color) << describe(pad()->getNewColor());
        // The sliders and the label are checked along with the colour, since an answer has to
        // update all of them, not only the stored value.
        EXPECT_EQ(slider(MyColorPad::kTagRedSlider)->getValue(), c.color.r);
        EXPECT_EQ(slider(MyColorPad::kTagGreenSlider)->getValue(), c.color.g);
        EXPECT_EQ(slider(MyColorPad::kTagBlueSlider)->getValue(), c.color.b);
        EXPECT_EQ(pad()->getHexLabel()->getString(), ColorPadMath::hexText(c.color));
        EXPECT_TRUE(pad()->isOpen());
        pad()->closeColorPad(false);
        stepFrame();
    }
}

TEST_F(MyColorPadTest, TheHexLabelIsWhiteUpToBrightnessPointSevenAndBlackAbove) {
    // Brightness here is the largest channel, not an average: 179,10,10 is dark on the whole but
    // counts as 0.702 and gets black text.
    struct Case {
        eng::Color3B color;
        eng::Color3B text;
    };
    // 178 / 255 is just under 0.7, 179 / 255 just over, 181 / 255 about 0.71.
    const Case cases[] = {
        {{178, 178, 178}, {255, 255, 255}},
        {{179, 10, 10}, {0, 0, 0}},
        {{20, 181, 60}, {0, 0, 0}},
        {{0, 0, 0}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.color));
        openOn(c.color, MyColorPad::kTagTabRGB);
        EXPECT_EQ(pad()->getHexLabel()->getColor(), c.text);
        auto* box = static_cast<eng::LayerColor*>(pad()->getControl(MyColorPad::kTagHexBox));
        // The box behind the label takes the colour itself, which is why the text has to change
        // between white and black to stay readable.
        EXPECT_EQ(box->getColor(), c.color);
        pad()->closeColorPad(false);
        stepFrame();
    }
}

TEST_F(MyColorPadTest, TheMixingPictureAddsTheDiscsAndFollowsTheSlidersEveryFrame) {
    openOn({200, 120, 40}, MyColorPad::kTagTabRGB);
    stepFrame();
    eng::Node* mixing = pad()->getControl(MyColorPad::kTagMixing);
    ASSERT_NE(mixing, nullptr);
    // The picture's own points from its centre: 128 - its side / 2.
    auto onScreen = [&](float x, float y) {
        // Taking 128 off both coordinates turns a point of the 256-point picture into an offset
        // from the node's origin, which lies at its centre.
        return pixelAt(world(mixing, eng::Point(x - 128, y - 128)));
    };
    // The expected colour is a function of the current one, so the same four points serve for both
    // colours. The lambdas capture nothing, which lets them convert to plain function pointers.
    struct Probe {
        float x;
        float y;
        eng::Color3B (*expected)(const eng::Color3B&);
    };
    // The first three points lie where a single disc covers the picture and show one channel each.
    // The last lies where all three overlap, and adding the channels there gives the whole colour
    // back.
    const Probe probes[] = {
        {129, 205,
         [](const eng::Color3B& c) {
             return eng::Color3B{c.r, 0, 0};
         }},
        {45, 90,
         [](const eng::Color3B& c) {
             return eng::Color3B{0, c.g, 0};
         }},
        {213, 90,
         [](const eng::Color3B& c) {
             return eng::Color3B{0, 0, c.b};
         }},
        {129, 121, [](const eng::Color3B& c) { return c; }},
    };
    for (const eng::Color3B& colour : {eng::Color3B{200, 120, 40}, eng::Color3B{30, 250, 160}}) {
        SCOPED_TRACE(describe(colour));
        // The colour is changed without a touch, and one frame must be enough for the picture to
        // follow; a picture drawn once at opening would fail for the second colour.
        pad()->refreshRGBColors(colour.r, colour.g, colour.b);
        stepFrame();
        for (const Probe& probe : probes) {
            const eng::Color4B pixel = onScreen(probe.x, probe.y);
            const eng::Color3B expected = probe.expected(colour);
            EXPECT_TRUE(near({pixel.r, pixel.g, pixel.b}, expected, 2))
                << probe.x << "," << probe.y << ": " << describe({pixel.r, pixel.g, pixel.b})
                << " vs " << describe(expected);
        }
    }
}

TEST_F(MyColorPadTest, TabsAreLabelledAndSpacedByLanguage) {
    // The two language flags, the first tab's expected title, and the space between neighbouring
    // titles in that language.
    struct Case {
        bool china;
        bool japan;
        const char* standard;
        float gap;
    };
    const Case cases[] = {
        {false, false, "Standard", 25},
        {true, false, "基本色", 48},
        {false, true, "標準色", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        // The flags are set before create() because the labels and spacing are decided as the pad
        // is built. For the same reason each case makes its own dialog instead of using pad(). The
        // fixture's destructor puts the flags back.
        s_isChina = c.china;
        s_isJap = c.japan;
        MyColorPad* dialog = MyColorPad::create();
        ASSERT_NE(dialog, nullptr);
        eng::Node* bar = dialog->getControl(MyColorPad::kTagTabBar);
        // The order from left to right, which is not the order of the tags: 216 stands before 215.
        const int order[] = {210, 211, 212, 213, 214, 216, 215};
        float x = 0;
        float end = 0;
        for (int tag : order) {
            auto* tab = static_cast<TZButton*>(bar->getChildByTag(tag));
            ASSERT_NE(tab, nullptr);
            EXPECT_FLOAT_EQ(tab->getPositionX(), x) << tag;
            // A title takes up half of its content width on the bar. A title 101 wide at 0 ends at
            // 50.5, and with a gap of 25 the next one starts at floor(75.5) = 75.
            end = x + tab->getTitleControl()->getContentSize().width * 0.5f;
            x = std::floor(end + c.gap);
        }
        EXPECT_EQ(static_cast<TZButton*>(bar->getChildByTag(210))->getTitleControl()->getString(),
                  c.standard);
        // The bar ends with the last title and has no gap after it; an extra gap would put the
        // centred bar off to the left.
        EXPECT_FLOAT_EQ(bar->getContentSize().width, end);
        EXPECT_FLOAT_EQ(bar->getPositionX(), MyColorPad::kContentWidth / 2);
        // The longer titles may need the bar to be scaled down, so the width is compared after
        // scaling.
        EXPECT_LE(end * bar->getScale(), MyColorPad::kContentWidth);
    }
}

TEST_F(MyColorPadTest, EveryTabDrawsItsControls) {
    // Gives the favourites tab some blocks to draw, as it would otherwise be empty.
    for (int i = 0; i < 3; ++i) {
        MyColorPad::addOrDelFavoritesColor({static_cast<uint8_t>(60 * i), 120, 200}, true);
    }
    open({220, 90, 40});
    const int tabs[] = {210, 211, 212, 213, 214, 216};
    for (int tab : tabs) {
        SCOPED_TRACE(tab);
        tapTab(tab);
        stepFrames(2);
        eng::Image* frame = readFrame();
        ASSERT_NE(frame, nullptr);
        // Kept as a picture for looking at; nothing compares it with a reference.
        saveArtefact(frame, "tab" + std::to_string(tab));
        // The bottom panel is as high as the tab needs, behind the boxes.
        const float height =
            tab == 213 || tab == 214 ? MyColorPad::kToolsHeightSliders : MyColorPad::kToolsHeight;
        EXPECT_FLOAT_EQ(pad()->getControl(MyColorPad::kTagBottomPanel)->getContentSize().height,
                        height);
        const eng::Node* box = pad()->getControl(MyColorPad::kTagNewColor);
        // A point beside the position of the new colour's box, converted through the parent
        // because that is the space the position is in.
        const eng::Point inBox = world(box->getParent(), box->getPosition() + eng::Point(25, 0));
        const eng::Color4B shown = pixelAt(inBox);
        // Reading the box's colour from the screen shows that the panel, whose height has just
        // changed with the tab, has not been drawn over it.
        EXPECT_TRUE(near({shown.r, shown.g, shown.b}, pad()->getNewColor(), 2))
            << describe({shown.r, shown.g, shown.b});
    }
}

} // namespace
