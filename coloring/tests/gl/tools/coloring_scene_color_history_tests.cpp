// The colour change and the histories it feeds, on a scene opened on the headless GL context:
// the recent colours' order, their loading with palette colours and stored ones, the stored
// keys read back by plistlib after a full save and restored by the next opening, the recent
// fills' duplicate rule, the borrowing callback's veto, the tools' part of a colour change, the
// marks of the open pen strip, and the fill-texture pad's icon taps and closing.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "paint/pen/tz_pen.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/core/atomic_file.h"
#include "engine/gl/texture_cache.h"
#include "engine/input/touch.h"
#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using coloringtest::ColoringSceneGLTest;

// The selected colour expected of a picture opened with no stored colours; it must also stand
// first among its recent colours.
constexpr eng::Color3B kDefaultColour{205, 58, 132};
// A colour the tests bring in as new. It must not be among the recent colours already, because a
// colour found there keeps its place instead of going to the front.
constexpr eng::Color3B kNew{12, 34, 56};

// Joins the colours into one text, so that a failed comparison of two lists prints readable
// colours in their order.
std::string describe(const std::vector<eng::Color3B>& colours) {
    std::string text;
    for (const eng::Color3B& c : colours) {
        text += TZUtils::makeColorString(c) + " ";
    }
    return text;
}

// The expected entry for a plain colour fill. Its other fields keep their defaults, as two colour
// entries count as the same fill when their first colours match; a test that cares about the
// number checks it by itself.
FillHistoryItem colourFill(const eng::Color3B& colour) {
    FillHistoryItem item;
    item.kind = FillHistoryItem::kColour;
    item.first = colour;
    return item;
}

// The version answer is set in the constructor, so it is in place before a test opens its scene.
// The loops and the expected lists below count on the ten entries it gives.
class ColorHistory : public ColoringSceneGLTest {
protected:
    // A running version above 179: ten recent colours.
    ColorHistory() { keys.setAnswer(TZUtils::kActionAppVersionName, "2.3"); }

    // Opens a scene and lets half a second of frames pass before the test works on it. A test may
    // call it twice: the second scene then reads what the first one saved.
    ColoringScene* openScene() {
        ColoringScene* scene = open();
        stepSeconds(0.5);
        return scene;
    }
    // The store key of one recent colour of the current picture: for picture 7, entry 3 is
    // hisColor703. The factor 100 keeps pictures apart as long as the index stays below 100. It
    // reads the static picture number, so that must be right whenever this is called, even before
    // a scene is open.
    static std::string key(int index) {
        return "hisColor" + std::to_string(ColoringScene::s_coloringNo * 100 + index);
    }
    // The colours of palette 0, used as the set that a filled-in recent colour must come from.
    // Which of them is picked is left open, so the tests check only membership.
    static std::vector<eng::Color3B> palette0(ColoringScene* scene) {
        std::vector<eng::Color3B> colours;
        for (int i = 0; i < scene->getColorPlistPaletteColorCount(0); ++i) {
            colours.push_back(scene->getColorPlistColor(0, i));
        }
        return colours;
    }
};

TEST_F(ColorHistory, ANewPictureStartsWithItsColourAndPaletteColours) {
    ColoringScene* scene = openScene();
    ASSERT_EQ(scene->historyColorCount, 10);
    ASSERT_EQ(scene->historyColors.size(), 10u);
    EXPECT_EQ(scene->selectedColor, kDefaultColour);
    EXPECT_EQ(scene->historyColors[0], kDefaultColour);
    const std::vector<eng::Color3B> palette = palette0(scene);
    ASSERT_FALSE(palette.empty());
    // Starts at 1 because entry 0 is the picture's own colour, checked above, and need not be in
    // the palette.
    for (size_t i = 1; i < scene->historyColors.size(); ++i) {
        EXPECT_NE(std::find(palette.begin(), palette.end(), scene->historyColors[i]), palette.end())
            << i << ": " << TZUtils::makeColorString(scene->historyColors[i]);
    }
    // The recent fills are the colours, as colour entries of no number.
    ASSERT_EQ(scene->fillHistory.size(), 10u);
    // These first entries carry the colour in both fields and the number -1, whereas an entry
    // added by a colour change has the number 0.
    for (size_t i = 0; i < scene->fillHistory.size(); ++i) {
        const FillHistoryItem& fill = scene->fillHistory[i];
        EXPECT_EQ(fill.kind, FillHistoryItem::kColour);
        EXPECT_EQ(fill.first, scene->historyColors[i]);
        EXPECT_EQ(fill.second, scene->historyColors[i]);
        EXPECT_EQ(fill.number, -1);
    }
}

TEST_F(ColorHistory, StoredColoursComeBackAndTheFirstIsSelected) {
    // Entry 1 is damaged (black, as a colour string without two commas reads), entry 3 missing
    // (a palette colour).
    const char* stored[] = {"10,20,30", "garbage", "1,2,3", nullptr, "250,240,230",
                            "4,5,6",    "7,8,9",   "0,0,0", "9,9,9", "200,100,50"};
    // The keys are written before the scene opens, since the opening reads them. The null entry
    // writes nothing, which makes entry 3 the missing one.
    for (int i = 0; i < 10; ++i) {
        if (stored[i]) {
            store()->setStringForKey(key(i), stored[i]);
        }
    }
    ColoringScene* scene = openScene();
    ASSERT_EQ(scene->historyColors.size(), 10u);
    EXPECT_EQ(scene->selectedColor, (eng::Color3B{10, 20, 30}));
    // Each stored entry must return at its own index. Entry 7 is a real black and reads the same
    // as the damaged entry 1, so equal colours must not be merged while loading.
    for (int i = 0; i < 10; ++i) {
        if (stored[i]) {
            EXPECT_EQ(scene->historyColors[static_cast<size_t>(i)],
                      TZUtils::parseColorString(stored[i]))
                << i;
        }
    }
    // The loop runs the damaged text through the same parser on both sides, so it would accept
    // whatever colour came out; this line pins it to black.
    EXPECT_EQ(scene->historyColors[1], (eng::Color3B{0, 0, 0}));
    const std::vector<eng::Color3B> palette = palette0(scene);
    EXPECT_NE(std::find(palette.begin(), palette.end(), scene->historyColors[3]), palette.end());
}

TEST_F(ColorHistory, AFullSaveStoresTheColoursWhichTheNextOpeningRestores) {
    ColoringScene* scene = openScene();
    scene->changeSelectedColor(kNew, true);
    scene->changeSelectedColor({255, 255, 255}, true);
    // Copied before the save, as the expectation for both the file and the second scene.
    const std::vector<eng::Color3B> recent = scene->historyColors;
    ASSERT_TRUE(scene->saveColoring());

    // One line per entry in index order, as the script prints them. The script lists every
    // hisColor key in the store, so a key too many fails the comparison just as a missing one
    // does.
    std::string expected;
    for (int i = 0; i < 10; ++i) {
        expected += key(i) + " " + TZUtils::makeColorString(recent[static_cast<size_t>(i)]) + "\n";
    }
    // Reading the file with plistlib checks that another parser accepts it, not just the engine's
    // own reader. The sort key drops the eight letters of hisColor and compares numbers, because
    // as text hisColor1000 would come before hisColor999.
    const hltest::CommandResult python =
        hltest::runPython("import plistlib, sys\n"
                          "with open(sys.argv[1], 'rb') as f:\n"
                          "    store = plistlib.load(f)\n"
                          "keys = sorted((k for k in store if k.startswith('hisColor')),\n"
                          "              key=lambda k: int(k[8:]))\n"
                          "for k in keys:\n"
                          "    print(k, store[k])\n",
                          {m_dir.file(eng::UserDefault::kFileName)});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, expected);

    ColoringScene* reopened = openScene();
    EXPECT_EQ(describe(reopened->historyColors), describe(recent));
}

// The recent colours' flush failing loses neither the picture nor the colours: the save goes on
// and its own flush of the counters writes them.
TEST_F(ColorHistory, AFailedFlushOfTheColoursLeavesTheSaveWhole) {
    ColoringScene* scene = openScene();
    scene->changeSelectedColor(kNew, true);
    // Set right before the save, so that the save's own writes meet the failure. The result is
    // kept in a variable and the setting put back to 0 before the first check, because a failed
    // assertion leaves the test at once and would let the failure reach later tests.
    eng::setAtomicWriteFailure(1);
    const bool saved = scene->saveColoring();
    eng::setAtomicWriteFailure(0);
    EXPECT_TRUE(saved);
    // A missing key makes the script end with an error, so the exit code is checked before the
    // printed colour.
    const hltest::CommandResult python =
        hltest::runPython("import plistlib, sys\n"
                          "with open(sys.argv[1], 'rb') as f:\n"
                          "    print(plistlib.load(f)[sys.argv[2]])\n",
                          {m_dir.file(eng::UserDefault::kFileName), key(0)});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, TZUtils::makeColorString(kNew) + "\n");
}

TEST_F(ColorHistory, ARecentColourKeepsTheOrderAndANewOnePushesOutTheOldest) {
    ColoringScene* scene = openScene();
    std::vector<eng::Color3B> recent;
    // Ten different colours with the index in the red channel, so any entry that moved shows in
    // the text: {6,100,200} belongs at position 6.
    for (int i = 0; i < 10; ++i) {
        recent.push_back({static_cast<uint8_t>(i), 100, 200});
    }
    struct Case {
        const char* name;
        eng::Color3B colour;
        std::vector<eng::Color3B> expected;
    };
    // The new colour goes in front and the list stays ten long: kNew, then the colours with red 0
    // to 8, while {9,100,200} drops out.
    std::vector<eng::Color3B> pushed = recent;
    pushed.insert(pushed.begin(), kNew);
    pushed.pop_back();
    const Case cases[] = {
        {"the newest again", recent[0], recent},
        {"an older one", recent[6], recent},
        {"the oldest", recent[9], recent},
        {"a new one", kNew, pushed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same list and from a selected colour that none of the cases
        // uses. Choosing the colour already selected changes nothing, so without the reset a case
        // could pass without reaching the history at all.
        scene->historyColors = recent;
        scene->selectedColor = {1, 1, 1};
        scene->changeSelectedColor(c.colour, true);
        EXPECT_EQ(scene->selectedColor, c.colour);
        EXPECT_EQ(describe(scene->historyColors), describe(c.expected));
    }
}

TEST_F(ColorHistory, RecentFillsKeepOneEntryPerFill) {
    ColoringScene* scene = openScene();
    const eng::Color3B a{200, 10, 20};
    const eng::Color3B b{5, 100, 250};
    // Takes the fields in their declared order: kind, first colour, second colour, number, hue.
    const auto entry = [](int kind, eng::Color3B first, eng::Color3B second, int number,
                          float hue) {
        return FillHistoryItem{kind, first, second, number, hue};
    };
    const FillHistoryItem colour = entry(FillHistoryItem::kColour, a, b, 3, 0.5f);
    const FillHistoryItem gradient = entry(FillHistoryItem::kGradient, a, b, 0, 0);
    const FillHistoryItem light = entry(FillHistoryItem::kStarLight, a, b, 4, 0);
    const FillHistoryItem texture = entry(FillHistoryItem::kTexture, a, b, 20, 0.3f);
    const FillHistoryItem none = entry(FillHistoryItem::kNone, a, b, 0, 0);
    // A row marked same must be recognised as one of the four fills in the list below. The other
    // fields of such a row differ on purpose, to show that they do not count for its kind. The
    // kinds 1 to 4 in the rows are colour, gradient, star light and texture.
    struct Case {
        const char* name;
        FillHistoryItem item;
        bool same;
    } cases[] = {
        {"colour: another second colour, number and hue", entry(1, a, kNew, 9, 0.1f), true},
        {"colour: another colour", entry(1, kNew, b, 3, 0.5f), false},
        {"gradient: both colours", entry(2, a, b, 7, 0.7f), true},
        {"gradient: another end", entry(2, a, kNew, 0, 0), false},
        {"gradient: another start", entry(2, kNew, b, 0, 0), false},
        {"star light: colour and number", entry(3, a, kNew, 4, 0.9f), true},
        {"star light: another number", entry(3, a, b, 5, 0), false},
        {"star light: another colour", entry(3, kNew, b, 4, 0), false},
        {"texture: pattern and hue", entry(4, kNew, kNew, 20, 0.3f), true},
        {"texture: another hue", entry(4, a, b, 20, 0.31f), false},
        {"texture: another pattern", entry(4, a, b, 21, 0.3f), false},
        {"no kind is never the same", none, false},
        {"a colour is no gradient of the same colours", entry(2, a, a, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row: four real fills, then entries of no kind up to the ten that the
        // list must keep.
        scene->fillHistory = {colour, gradient, light, texture, none, none, none, none, none, none};
        scene->addHistoryFill(c.item);
        ASSERT_EQ(scene->fillHistory.size(), 10u);
        // A repeated fill leaves the list as it was. Index 4 shows it: it is the first entry of no
        // kind, and an insertion at the front would have pushed the texture there.
        if (c.same) {
            EXPECT_EQ(scene->fillHistory[0].kind, FillHistoryItem::kColour);
            EXPECT_EQ(scene->fillHistory[0].first, a);
            EXPECT_EQ(scene->fillHistory[4].kind, FillHistoryItem::kNone);
        } else {
            // A new fill stands in front, the old first entry moves to index 1, and the size
            // checked above shows that one fell off the end. An item of no kind goes in this way
            // too, although the list already holds such entries.
            EXPECT_EQ(scene->fillHistory[0].kind, c.item.kind);
            EXPECT_EQ(scene->fillHistory[0].first, c.item.first);
            EXPECT_EQ(scene->fillHistory[0].number, c.item.number);
            EXPECT_EQ(scene->fillHistory[1].kind, FillHistoryItem::kColour);
        }
    }
}

TEST_F(ColorHistory, ABorrowersVetoLeavesEveryListUnchanged) {
    ColoringScene* scene = openScene();
    // Gives the stroke canvas a pen tinted with the selected colour, so the loop can see whether a
    // refused colour reached it.
    scene->enterPenMode(2);
    const eng::Color3B selected = scene->selectedColor;
    const std::vector<eng::Color3B> recent = scene->historyColors;
    const std::vector<FillHistoryItem> fills = scene->fillHistory;
    std::vector<eng::Color3B> offered;
    // Returning false refuses the colour. The offered colours are collected to prove that the
    // callback was asked, as unchanged lists alone would also result from a change that stopped
    // earlier.
    scene->setColorPadBigColorChangedCallback([&](const eng::Color3B& c) {
        offered.push_back(c);
        return false;
    });
    for (int tool :
         {ColoringScene::kToolPen, ColoringScene::kToolFill, ColoringScene::kToolTopper}) {
        SCOPED_TRACE(tool);
        // Set directly instead of entering the tool, so the pen and the lists stay as they were
        // copied above. The selected colour stays the old one after each refusal, so kNew still
        // counts as a change on the next turn.
        scene->toolMode = tool;
        scene->changeSelectedColor(kNew, true);
        EXPECT_EQ(scene->selectedColor, selected);
        EXPECT_EQ(describe(scene->historyColors), describe(recent));
        ASSERT_EQ(scene->fillHistory.size(), fills.size());
        for (size_t i = 0; i < fills.size(); ++i) {
            EXPECT_TRUE(scene->fillHistory[i].isSameFill(fills[i])) << i;
        }
        EXPECT_EQ(scene->strokeCanvas->getPen()->getPenColor(), selected);
    }
    EXPECT_EQ(offered.size(), 3u);

    // A borrower that lets the colour through.
    scene->toolMode = ColoringScene::kToolPen;
    scene->setColorPadBigColorChangedCallback([](const eng::Color3B&) { return true; });
    scene->changeSelectedColor(kNew, true);
    EXPECT_EQ(scene->selectedColor, kNew);
    EXPECT_EQ(scene->historyColors.front(), kNew);
}

TEST_F(ColorHistory, EachToolTakesTheNewColourItsWay) {
    ColoringScene* scene = openScene();
    // Fill types are counted on from the number of recent colours. With ten of them, 11 is the
    // colour fill, 12 the gradient and 14 the transparent fill.
    const int base = scene->historyColorCount;

    // The pen is tinted; the recent fills stay.
    scene->enterPenMode(2);
    // Taken after the pen mode is entered, so the comparison below covers the colour change alone.
    const FillHistoryItem newestFill = scene->getFillHistoryEntry(0);
    scene->changeSelectedColor(kNew, true);
    EXPECT_EQ(scene->strokeCanvas->getPen()->getPenColor(), kNew);
    EXPECT_TRUE(scene->getFillHistoryEntry(0).isSameFill(newestFill));

    // The sticker tool: a colour entry.
    scene->enterTopperMode(1);
    const eng::Color3B sticker{90, 80, 70};
    scene->changeSelectedColor(sticker, true);
    EXPECT_TRUE(scene->getFillHistoryEntry(0).isSameFill(colourFill(sticker)));
    // Checked separately because the number plays no part in whether two colour fills are the
    // same.
    EXPECT_EQ(scene->getFillHistoryEntry(0).number, 0);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolTopper);

    // The fill tool re-enters its fill: a gradient stays a gradient, a transparent fill becomes
    // the colour fill.
    scene->enterFillMode(base + 2, 0, true);
    const eng::Color3B end{1, 200, 3};
    scene->changeSelectedColor(end, true);
    EXPECT_EQ(scene->fillType, base + 2);
    EXPECT_EQ(scene->getFillHistoryEntry(0).kind, FillHistoryItem::kGradient);
    // The new colour becomes the gradient's second colour.
    EXPECT_EQ(scene->getFillHistoryEntry(0).second, end);
    scene->enterFillMode(base + 4, 0, true);
    const eng::Color3B fill{44, 55, 66};
    scene->changeSelectedColor(fill, true);
    EXPECT_EQ(scene->fillType, base + 1);
    EXPECT_TRUE(scene->getFillHistoryEntry(0).isSameFill(colourFill(fill)));

    // The same colour again changes nothing.
    const std::vector<eng::Color3B> recent = scene->historyColors;
    // The fill type is put back to transparent by hand as a marker. Had the repeated colour been
    // handled like a new one, the fill tool would have turned it into the colour fill, as it did
    // just above.
    scene->fillType = base + 4;
    scene->changeSelectedColor(fill, true);
    EXPECT_EQ(scene->fillType, base + 4);
    EXPECT_EQ(describe(scene->historyColors), describe(recent));
}

TEST_F(ColorHistory, TheOpenPenStripMarksTheSelectedRecentColour) {
    ColoringScene* scene = openScene();
    // White and kNew stand out among equal colours at indexes 2 and 4, so their later places can
    // be followed.
    std::vector<eng::Color3B> recent(10, eng::Color3B{9, 9, 9});
    recent[2] = {255, 255, 255};
    recent[4] = kNew;
    scene->historyColors = recent;
    // Reads the file names from the strip's items on each call, so it shows their present look
    // after every change.
    const auto looks = [&] {
        std::vector<std::string> files;
        for (int i = 0; i < 10; ++i) {
            files.push_back(scene->getSubToolbarItem(i)->getSpriteFileName());
        }
        return files;
    };
    const std::vector<std::string> plain(10, "pencolortop.png");

    // Marked as the strip opens.
    scene->selectedColor = kNew;
    scene->onBottomToolsClick("pen");
    ASSERT_EQ(scene->subToolbarName, "pen");
    std::vector<std::string> expected = plain;
    expected[4] = "pencolortop_selected.png";
    EXPECT_EQ(looks(), expected);
    // The plates only carry the mark; the colour itself is on a child of each item, which must
    // show the recent colour of the same index.
    for (int i = 0; i < 10; ++i) {
        eng::Node* swatch =
            scene->getSubToolbarItem(i)->getChildByTag(ColoringScene::kRecentColourChildTag);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->getColor(), recent[static_cast<size_t>(i)]) << i;
    }

    // A new colour enters at the front and is marked there.
    const eng::Color3B fresh{1, 2, 3};
    scene->changeSelectedColor(fresh, true);
    // The strip is updated while open. The new colour takes index 0, which moves white from 2 to 3
    // and kNew from 4 to 5, and the old mark at 4 must be gone.
    expected = plain;
    expected[0] = "pencolortop_selected.png";
    EXPECT_EQ(looks(), expected);
    EXPECT_EQ(scene->getSubToolbarItem(0)
                  ->getChildByTag(ColoringScene::kRecentColourChildTag)
                  ->getColor(),
              fresh);

    // White is marked grey, so it shows on the white plate.
    scene->changeSelectedColor({255, 255, 255}, true);
    // White is already a recent colour, so it keeps index 3 and only the mark moves, from 0 to 3.
    expected[0] = "pencolortop.png";
    expected[3] = "pencolortop_selectedgray.png";
    EXPECT_EQ(looks(), expected);
}

// A fill-texture pad laid out as its builder does: a vertical list (6519) over (6, 76, 467, 367)
// of icons tagged with their fill types, the hue preview (9101) and the hue slider (9102) on the
// panel, inside a modal dialog that closes by the scene's handler.
struct TexturePad {
    // These pointers do not own their nodes. A closed dialog removes itself from the scene, so a
    // test that looks at it after further frames must retain it first.
    RQModalDialog* dialog = nullptr;
    TZLayer* panel = nullptr;
    TZVScrollLayer* list = nullptr;
    TZSpriteShaderHueValue* preview = nullptr;
    MySlider* slider = nullptr;
    // In the order of the types given to openPad, so icons[1] carries the second type as its tag.
    std::vector<TZSprite*> icons;
};

class FillTexturePad : public ColorHistory {
protected:
    // The panel's position in the scene. openPad places the panel there and touchAt adds the same
    // offset, so both must use these values.
    static constexpr float kPanelX = 100;
    static constexpr float kPanelY = 150;

    // Builds the pad and shows it through the scene's own layer and closing handler. The tags must
    // be the scene's constants, since its handlers are given only an icon or the dialog and not
    // this struct.
    TexturePad openPad(ColoringScene* scene, const std::vector<int>& types) {
        TexturePad pad;
        pad.panel = TZLayer::create();
        pad.panel->setContentSize({479, 457});
        pad.panel->setPosition(kPanelX, kPanelY);
        eng::Array* cells = eng::Array::create();
        const char* images[] = {"imgs/coloring/color/white2.png",
                                "imgs/coloring/color/colorpicker.png"};
        // The two images alternate, so neighbouring icons have different textures, and both differ
        // from the preview's first one. A change of the preview can therefore be seen.
        for (size_t i = 0; i < types.size(); ++i) {
            TZSprite* icon = TZSprite::create(images[i % 2]);
            pad.icons.push_back(icon);
            cells->addObject(TZScrollItem::create(icon, 461, 78));
        }
        pad.list = TZVScrollLayer::create();
        // The rectangle is an origin and a size: 6 + 461 = 467 and 76 + 291 = 367 give the far
        // edges of the list's window.
        pad.list->initWithItems(cells, {6, 76, 461, 291}, nullptr, false, nullptr, nullptr, 255,
                                eng::kWhite3B, false, false, true, 0, false, nullptr);
        // The list numbers its items; the pad tags them with their fill types afterwards.
        for (size_t i = 0; i < types.size(); ++i) {
            pad.icons[i]->setTag(types[i]);
        }
        pad.panel->addChild(pad.list, 0, ColoringScene::kFillTexturePadListTag);
        pad.preview = TZSpriteShaderHueValue::createWithTexture(
            eng::TextureCache::getInstance()->addImage("imgs/coloring/color/top.png"));
        // The hue of 0.4 here and the slider's 40, hidden, are values that a tap on a new icon
        // must change, so its reset to 0 and the showing of the slider can be told from the
        // starting state.
        pad.preview->setHueValue(0.4f);
        pad.panel->addChild(pad.preview, 0, ColoringScene::kFillTexturePreviewTag);
        pad.slider =
            MySlider::create("imgs/common/slider_light2.png", "imgs/common/slider_gray.png",
                             "imgs/common/slider_white.png", "%d", 0, 100);
        pad.slider->setValue(40, false);
        pad.slider->setVisible(false);
        pad.panel->addChild(pad.slider, 0, ColoringScene::kFillTextureHueSliderTag);
        pad.dialog = RQModalDialog::create(pad.panel);
        pad.dialog->setOnClickOutside(
            scene, rqoutside_selector(ColoringScene::onColorPadFillTextureOutsideClick));
        scene->uiRenderLayer->addChild(pad.dialog, ColoringScene::kPadZ);
        pad.dialog->show(ColoringScene::kPadShowType);
        stepFrame();
        // Moved away from 0 once the pad is shown, so that the closing has a recognisable scroll
        // position to keep.
        pad.list->setPositionY(-40);
        return pad;
    }
    // A touch at that point of the panel, as the icon's click hands it over.
    eng::Touch* touchAt(float x, float y) {
        // Touches count y from the top of the view while the panel counts it from the bottom, so y
        // is turned over. The panel point (200, 300) becomes x = 300 and y = the view height minus
        // 450.
        eng::Touch* touch = eng::Touch::create();
        touch->setTouchInfo(0, kPanelX + x, eng::touchViewHeight() - (kPanelY + y));
        return touch;
    }
};

TEST_F(FillTexturePad, ATappedIconBecomesThePreviewAndASecondTapClosesThePad) {
    ColoringScene* scene = openScene();
    const int base = scene->historyColorCount;
    scene->enterPenMode(2);
    // The first icon's type is the current choice, so the first valid tap on the second icon is a
    // change and not the repeated tap that closes the pad.
    scene->patternFillType = base + 6;
    scene->fillTextureHue = 0;
    TexturePad pad = openPad(scene, {base + 6, base + 40, base + 100});

    // Outside the list's window (the panel's space) a tap does nothing.
    scene->onColorPadFillTextureClick(pad.icons[1], touchAt(200, 70));
    // The two taps lie just past the window's edges: 70 is below 76 and 368 is above 367, with x
    // well inside.
    scene->onColorPadFillTextureClick(pad.icons[1], touchAt(200, 368));
    EXPECT_EQ(scene->patternFillType, base + 6);
    EXPECT_FALSE(pad.slider->isVisible());

    scene->onColorPadFillTextureClick(pad.icons[1], touchAt(200, 300));
    EXPECT_EQ(scene->patternFillType, base + 40);
    EXPECT_EQ(scene->fillTextureHue, 0);
    EXPECT_EQ(pad.preview->getTexture(), pad.icons[1]->getTexture());
    // The scale makes the preview 52 wide whatever the size of the icon's picture: a texture 104
    // wide would get 0.5.
    EXPECT_FLOAT_EQ(pad.preview->getScale(),
                    52 / pad.icons[1]->getTexture()->getContentSize().width);
    EXPECT_FLOAT_EQ(pad.preview->getHueValue(), 0);
    EXPECT_TRUE(pad.slider->isVisible());
    EXPECT_FLOAT_EQ(pad.slider->getValue(), 0);
    // The first tap only chooses the texture; the tool in use stays as it was.
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);

    // The same icon again closes the pad as an outside touch does: the pattern becomes the fill
    // (the tool stays), the list's position is kept, the borrower's hook goes.
    scene->setColorPadBigColorChangedCallback([](const eng::Color3B&) { return true; });
    // Drops the requests made so far, so the count below covers the closing alone.
    keys.clearRequests();
    scene->onColorPadFillTextureClick(pad.icons[1], touchAt(200, 300));
    EXPECT_EQ(scene->fillType, base + 40);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);
    EXPECT_FLOAT_EQ(scene->fillTexturePadScrollY, -40);
    EXPECT_FALSE(scene->colorPadBigColorChangedCallback);
    // The dialog stops taking input at once but stays in the tree until its closing has run.
    EXPECT_FALSE(pad.dialog->isEnabled());
    const std::vector<apptest::PlatformRequest> events = keys.fires(TZUtils::kActionAnalyticsEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].parameter.find("Texture-" + std::to_string(base + 40)), std::string::npos)
        << events[0];
    EXPECT_EQ(scene->getFillHistoryEntry(0).kind, FillHistoryItem::kTexture);
    // A texture entry stores the whole fill type as its number, here 10 + 40 = 50.
    EXPECT_EQ(scene->getFillHistoryEntry(0).number, base + 40);

    // A second close (the back key on the closing dialog) changes nothing more.
    scene->fillType = base + 1;
    // The fill type was set to another value beforehand as a marker: a second run of the closing
    // would put the texture's type back.
    scene->onColorPadFillTextureOutsideClick(pad.dialog, nullptr);
    EXPECT_EQ(scene->fillType, base + 1);
    // Held here, so its removal can be seen after it let go of itself.
    const eng::Ref<RQModalDialog> held = eng::retained(pad.dialog);
    // Long enough for the closing to finish and the dialog to leave its parent.
    stepSeconds(1.5);
    EXPECT_EQ(held->getParent(), nullptr) << "the closed pad removed itself";
}

TEST_F(FillTexturePad, AnOutsideTouchEntersTheChosenTexture) {
    ColoringScene* scene = openScene();
    const int base = scene->historyColorCount;
    // The chosen texture is set without tapping an icon, so the fill type checked below can come
    // only from the closing.
    scene->patternFillType = base + 100;
    TexturePad pad = openPad(scene, {base + 6, base + 100});
    // Retained before the tap, because the dialog is still read after the touch that closes it.
    const eng::Ref<RQModalDialog> held = eng::retained(pad.dialog);
    // The panel starts at x = 100, so this point is left of it at any height. The tap goes through
    // the touch handling and so also covers the link from the dialog to the scene's handler, which
    // the test above calls directly.
    tap(5, 5);
    stepFrame();
    EXPECT_EQ(scene->fillType, base + 100);
    EXPECT_FLOAT_EQ(scene->fillTexturePadScrollY, -40);
    EXPECT_FALSE(pad.dialog->isEnabled());
}

} // namespace
