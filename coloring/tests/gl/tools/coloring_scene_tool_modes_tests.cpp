// Tool modes and pens on the running scene: the item numbering for both history counts, the
// eraser's pen, the kept pen object, the refusals, the fill tool's layer and types, texture
// brushes from a texture list written by plistlib (and the packaged one, by a stroke read
// back), the pen items' marks in a strip built here, and replaying, which changes the tool
// state alone.

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/pen/tz_pen.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;

// Switches a running scene between pens, eraser, fills, texture brushes and toppers, and checks
// the tool state, the interface and the pen object left on the stroke canvas. Pen pointers are
// held across a switch to tell a kept object from a newly made one. The texture brush tests depend
// on process-wide state, the file search paths and the HD flags, so these are set before the scene
// opens and put back by the destructor. Python scripts write the test resources and read the
// finished picture, which keeps those steps apart from the program's own image code. TextureSetUp
// extends the fixture to run one set of checks at two canvas scales.
class ToolModes : public coloringtest::StrokeGLTest {
protected:
    // The search paths and the HD globals outlive the fixture, so a test that changed them would
    // otherwise alter the next one in the same process. Restoring is harmless after a test that
    // changed nothing, because the saved paths then equal the current ones.
    ~ToolModes() override {
        eng::FileUtils::getInstance()->setSearchPaths(m_savedSearchPaths);
        s_isRetinaDevice = false;
        s_isRetinaCanvas = false;
        s_retinaScale = 1;
    }

    static size_t count(const char* hook) { return calls({hook}).size(); }

    static PenEx* presetOf(ColoringScene* scene) { return scene->strokePenEx(); }

    // Row 1 carries the mode and refusal tips, row 2 the names of the special pens. An absent tip,
    // a tip without children and a first child that is no label all give "", so expecting ""
    // amounts to expecting no readable tip in that row.
    std::string tipText(ColoringScene* scene, int row) {
        eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + row);
        if (!tip || !tip->getChildren() || tip->getChildren()->count() == 0) {
            return "";
        }
        auto* label = dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0));
        return label ? label->getString() : "";
    }

    // A resource folder searched before the packaged one: a texture list written by plistlib
    // from JSON and square white tips of the given sizes ("path:side").
    void writeTextureResources(const std::string& listJson, const std::vector<std::string>& tips) {
        // The trailing slash belongs to the search path registered below. The script receives the
        // root as its first argument, the list as its second and the tips from the third on, so
        // the order in which args is filled matters.
        const std::string root = m_dir.file("textures") + "/";
        std::vector<std::string> args{root, listJson};
        args.insert(args.end(), tips.begin(), tips.end());
        // The folder of each tip is made separately because names such as "002/001.png" bring a
        // subfolder of their own. The side after the colon becomes the width and height in pixels,
        // from which the expected draw steps in the tests are derived.
        const char* script = R"(import json, os, plistlib, sys
from PIL import Image
root, entries = sys.argv[1], json.loads(sys.argv[2])
folder = os.path.join(root, 'imgs/coloring/texture')
os.makedirs(os.path.join(folder, 'big'), exist_ok=True)
with open(os.path.join(folder, 'texture.plist'), 'wb') as f:
    plistlib.dump(entries, f)
for tip in sys.argv[3:]:
    name, side = tip.split(':')
    path = os.path.join(folder, 'big', name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    Image.new('RGBA', (int(side), int(side)), (255, 255, 255, 255)).save(path)
)";
        const hltest::CommandResult result = hltest::runPython(script, args);
        // A failed ASSERT returns from this helper alone, not from the calling test. It stops here
        // before the search paths are touched, so no half-written folder is registered.
        ASSERT_EQ(result.exitCode, 0) << result.output;
        eng::FileUtils* files = eng::FileUtils::getInstance();
        // The paths have to be read before the new folder is added, or the destructor would
        // restore a list that still contains the temporary folder. The new folder goes to the
        // front so that its texture.plist is found ahead of the packaged file of the same name.
        m_savedSearchPaths = files->getSearchPaths();
        files->addSearchPath(root, true);
    }

    // Tests compare the returned pointer with the textures a pen holds. That works because the
    // texture cache hands out one object per image name, so equal pointers mean the pen loaded
    // exactly this tip.
    static eng::Texture2D* cachedTip(const std::string& name) {
        return eng::TextureCache::getInstance()->addImage("imgs/coloring/texture/big/" + name);
    }

    // Filled at construction, so the destructor has a valid list even in tests that never write
    // texture resources.
    std::vector<std::string> m_savedSearchPaths = eng::FileUtils::getInstance()->getSearchPaths();
};

// The test texture list: a preset, three tips in a folder, single tips with and without keys.
const char* const kTestTextureList = R"({
  "001": {"penExNo": 3},
  "002": {"count": 3, "randomTexture": false},
  "003": {},
  "004": {"drawSpace": 0},
  "005": {"penSize": 1.5, "randomPenSizeStart": 0.5, "randomPenSizeEnd": 2.25, "drawSpace": 3,
          "drawStep": 7.6, "randomDrawStepStart": 3.3, "randomDrawStepEnd": 9.7,
          "autoRotate": false, "randomRotate": true, "randomPosRadius": 6.5},
  "006": {},
  "007": {"count": 2},
  "099": {}
})";
// Gaps between this set and the list are deliberate test input: brush 7 asks for two tips and has
// one, brush 99 has a list entry and no tip, and tip 010 has no list entry at all.
const std::vector<std::string> kTestTips{"002/001.png:20", "002/002.png:24", "002/003.png:28",
                                         "003.png:20",     "004.png:40",     "005.png:40",
                                         "006.png:40",     "007/001.png:20", "010.png:30"};

// The numbering is item = history count + 2 + pen id, so pen 7 sits at item 11 with a count of 4
// and at item 17 with a count of 10. Pens 1 to 20 therefore take items base + 3 to base + 22.
TEST_F(ToolModes, PenItemsArePenIdsPlusTwoAboveTheHistoryCount) {
    ColoringScene* scene = openPen();
    for (int base : {4, 10}) {
        SCOPED_TRACE(base);
        scene->historyColorCount = base;
        // The two neighbours of the valid range: base + 2 would be pen 0 and base + 23 would be
        // pen 21, and both must give -1 rather than an id.
        EXPECT_EQ(scene->getPenIdOfSubToolItem(base + 2), -1);
        EXPECT_EQ(scene->getPenIdOfSubToolItem(base + 23), -1);
        EXPECT_EQ(scene->getPenSubToolItem(7), base + 9);

        scene->selectPenTool(scene->getPenIdOfSubToolItem(base + 3));
        EXPECT_EQ(scene->penId, 1);
        ASSERT_NE(presetOf(scene), nullptr);
        EXPECT_EQ(presetOf(scene)->getBrushId(), 1);

        scene->selectPenTool(scene->getPenIdOfSubToolItem(base + 22));
        EXPECT_EQ(scene->penId, 20);
        // Pen 20 is told by its class as well as its id, since it is the pen that needs the hollow
        // type.
        EXPECT_NE(dynamic_cast<PenExHollow*>(presetOf(scene)), nullptr);
        EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);
        EXPECT_EQ(scene->getCurrentPenSavingKey(), "pen20");

        // Both edges of the fill range and its inner gap are probed. With a count of 4, types 5,
        // 8, 10 and 200 are valid while 4, 9 and 201 are not; with a count of 10 each of these
        // moves up by 6.
        const std::vector<std::pair<int, bool>> types{
            {base, false},    {base + 1, true},   {base + 4, true},   {base + 5, false},
            {base + 6, true}, {base + 196, true}, {base + 197, false}};
        for (const auto& [type, valid] : types) {
            EXPECT_EQ(scene->isFillTypeValid(type), valid) << type;
        }
    }
}

TEST_F(ToolModes, TheEraserKeepsTheLastPenButNeverTheBlurToolBucketOrHollowPen) {
    ColoringScene* scene = openPen();
    // The flag says whether the eraser may go on with that pen. For 18, 19 and 20 it may not and
    // pen 2 takes over, so erasing after pen 19 uses the saving key "erase2" and not "erase19".
    const std::vector<std::pair<int, bool>> cases{{1, true},   {5, true},   {16, true}, {17, true},
                                                  {18, false}, {19, false}, {20, false}};
    for (const auto& [pen, keeps] : cases) {
        SCOPED_TRACE(pen);
        scene->enterPenMode(pen);
        PenEx* before = presetOf(scene);
        ASSERT_NE(before, nullptr);
        scene->enterEraseMode();
        EXPECT_EQ(scene->toolMode, ColoringScene::kToolErase);
        EXPECT_EQ(scene->penId, keeps ? pen : 2);
        ASSERT_NE(presetOf(scene), nullptr);
        EXPECT_EQ(presetOf(scene)->getBrushId(), scene->penId);
        // A kept pen must be the very same object and a replaced one a different object. Comparing
        // brush ids alone would not notice a pen that was needlessly rebuilt with the same id.
        EXPECT_EQ(presetOf(scene) == before, keeps);
        EXPECT_EQ(scene->getCurrentPenSavingKey(), "erase" + std::to_string(scene->penId));
    }
}

TEST_F(ToolModes, TheCurrentPenKeepsItsObjectAndStillReadsItsSettings) {
    ColoringScene* scene = openPen();
    // Each key's own pencil minimum shows which key the settings came from.
    const std::vector<std::pair<std::string, int>> minimums{
        {"pen3", 11}, {"erase3", 22}, {"pen4", 33}};
    for (const auto& [key, percent] : minimums) {
        // Percentages are stored as whole numbers under the saving key plus a suffix, and the pen
        // holds them as a fraction: 11 is expected to come back as 0.11. Three different values
        // let one reading identify the key that was used.
        store()->setIntegerForKey(key + "_pencilMin", percent);
    }
    const auto minimumRead = [scene] {
        // Rounding is needed because 0.11 has no exact float form; a plain cast after multiplying
        // by 100 could drop to 10.
        return static_cast<int>(
            std::lround(scene->strokeCanvas->getPen()->getSimulatePencilMinScale() * 100));
    };
    scene->selectPenTool(3);
    PenEx* pen = presetOf(scene);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(minimumRead(), 11);
    // Two values are changed on the pen behind the store's back, with opposite expectations. The
    // size of 4.5 must survive the next selection because the object is kept, while the minimum of
    // 0 must be overwritten by the stored 11 because the settings are read again.
    pen->setPenSize(4.5f);
    pen->setSimulatePencilMinScale(0);

    // Clearing the log here makes sure the analytics event checked below comes from the second
    // selection of pen 3 and not from the first.
    AppCallLog::clear();
    scene->selectedColor = eng::Color3B{10, 200, 30};
    scene->selectPenTool(3);
    EXPECT_EQ(presetOf(scene), pen);
    EXPECT_EQ(minimumRead(), 11);
    EXPECT_FLOAT_EQ(pen->getPenSize(), 4.5f);
    EXPECT_EQ(pen->getPenColor(), (eng::Color3B{10, 200, 30}));
    // The newest pen is at the back of the history. The sign of an entry is left out of the
    // comparison, so only the pen number counts.
    EXPECT_EQ(std::abs(scene->penHistory.back()), 3);
    ASSERT_NE(scene->getPenSizeSlider(), nullptr);
    EXPECT_TRUE(scene->getPenSizeSlider()->isVisible());
    ASSERT_NE(scene->penPreview, nullptr);
    EXPECT_TRUE(scene->penPreview->isVisible());
    const std::vector<apptest::PlatformRequest> events = keys.fires(TZUtils::kActionAnalyticsEvent);
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.back().parameter.find("Pen-3"), std::string::npos) << events.back();

    // Another pen, or the same one coming from another tool, is a new object.
    scene->enterEraseMode();
    // Going from the pen to the eraser keeps the object and only changes the settings key, so the
    // minimum moves from 11 to the 22 stored for "erase3". The way back to pen 3 builds a new pen,
    // which reads 11 again.
    PenEx* eraser = presetOf(scene);
    EXPECT_EQ(eraser, pen);
    EXPECT_EQ(minimumRead(), 22);
    scene->enterPenMode(3);
    EXPECT_NE(presetOf(scene), pen);
    EXPECT_EQ(minimumRead(), 11);
    pen = presetOf(scene);
    scene->selectPenTool(4);
    EXPECT_NE(presetOf(scene), pen);
    EXPECT_EQ(minimumRead(), 33);
}

// Pens 8 and 17 to 19 leave the shape modes, the others restart an open curve; solid shapes
// go back to outlines; the special pens name themselves in tip row 2.
TEST_F(ToolModes, PickingAPenSettlesTheShapeModesAndNamesTheSpecialPens) {
    ColoringScene* scene = openPen();
    // Each case starts in rectangle mode, or else in curve mode; pens 8 and 17 to 19 leave the
    // shape modes ("Free mode"), the others restart an open curve ("Curve") and keep a
    // rectangle. Solid shapes left on in rectangle mode are turned into outlines.
    struct Case {
        int pen;
        bool rectangle, solid;
        const char* modeTip;
        // True where the solid setting has to be switched off by the pick. Pen 18 also starts as a
        // solid rectangle, but it leaves the shape modes, so its solid setting is expected to stay
        // on; pen 2 keeps the rectangle and loses it.
        bool outlines;
        const char* tip;
    } cases[] = {
        {2, true, true, "", true, ""},
        {5, false, true, "Curve", false, ""},
        {8, true, false, "Free mode", false, ""},
        {17, false, false, "Free mode", false, "Drawing and Filling"},
        {18, true, true, "Free mode", false, "Blur Tool"},
        {19, false, false, "Free mode", false, "Paint Bucket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pen);
        // Tips of the previous case are removed first. Otherwise a case that expects an empty row
        // could find old text, and one that expects a tip could pass on a tip it did not cause.
        for (int row : {1, 2}) {
            if (eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + row)) {
                tip->removeFromParent();
            }
        }
        if (c.rectangle) {
            scene->strokeCanvas->setTouchDrawRectMode(true);
        } else {
            scene->strokeCanvas->setTouchDrawBezier(true, true);
        }
        scene->strokeCanvas->setDrawRectCircleAsSolid(c.solid);
        scene->selectPenTool(c.pen);
        // The expected mode tip doubles as the answer to whether the pen leaves the shape modes.
        // If it does, both the rectangle and the curve checks must be false; if not, just the mode
        // the case started in stays on.
        const bool leaves = std::string(c.modeTip) == "Free mode";
        EXPECT_EQ(scene->strokeCanvas->isTouchDrawRectMode(), c.rectangle && !leaves);
        EXPECT_EQ(scene->strokeCanvas->isTouchDrawBezier(true), !c.rectangle && !leaves);
        EXPECT_EQ(tipText(scene, 1), c.modeTip);
        EXPECT_EQ(scene->strokeCanvas->getDrawRectCircleAsSolid(), c.solid && !c.outlines);
        EXPECT_EQ(tipText(scene, 2), c.tip);
    }
    scene->strokeCanvas->setTouchDrawDefault();
}

// An id without a preset has two outcomes, depending on what the stroke canvas holds. With a
// preset in place nothing is replaced and the pen id stays; without one, pen 2 is made so that the
// pen tool still has a usable pen.
TEST_F(ToolModes, PenIdsWithoutAPresetKeepThePresetOrTakePenTwo) {
    ColoringScene* scene = openPen();
    scene->enterPenMode(5);
    PenEx* five = presetOf(scene);
    hltest::LogCapture log;
    scene->enterPenMode(99);
    EXPECT_EQ(presetOf(scene), five);
    EXPECT_EQ(scene->penId, 5);
    EXPECT_TRUE(log.containsFragment("enterPenMode: no pen 99")) << log.lines().size();

    // A plain texture brush on the stroke canvas is no preset to keep.
    scene->strokeCanvas->setPen(TZPen::create("newbrush/blur.png"));
    // The brush and the tool mode are set by hand to reach the state of a texture tool without a
    // preset. Entering pen 250 then has nothing to keep, yet the tool must still change to the
    // pen.
    scene->toolMode = ColoringScene::kToolTexture;
    scene->enterPenMode(250);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);
    EXPECT_EQ(scene->penId, 2);
    ASSERT_NE(presetOf(scene), nullptr);
    EXPECT_EQ(presetOf(scene)->getBrushId(), 2);
}

// The table reads as one rule: pens 19 and 20 are refused while the lines are being coloured, or
// when the picture is a photo and the target is the default layer. A photo alone or the default
// layer alone is no reason, as the fourth and fifth cases show.
TEST_F(ToolModes, TheBucketAndHollowPenAreRefusedWhileColouringTheLinesAndOnAPhotoDefaultLayer) {
    ColoringScene* scene = openPen();
    scene->isPhotoPaint = false;
    struct Case {
        const char* name;
        int pen;
        bool lineColour, photo, onDefault, refused;
    } cases[] = {
        {"bucket colouring the lines", 19, true, false, true, true},
        {"hollow colouring the lines", 20, true, false, true, true},
        {"bucket on a photo's default layer", 19, false, true, true, true},
        {"hollow on a photo's line layer", 20, false, true, false, false},
        {"bucket on a picture's default layer", 19, false, false, true, false},
        {"another pen colouring the lines", 18, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pen 5 is the known starting point, so a refusal shows as the pen id still being 5. The
        // flags of the previous case are still set at this moment, which is why the starting pen
        // must be one they do not refuse.
        scene->enterPenMode(5);
        PenEx* before = presetOf(scene);
        scene->lineColorDrawingMode = c.lineColour;
        scene->isPhotoPaint = c.photo;
        scene->targetCanvas = c.onDefault ? scene->defaultCanvas : scene->lineArtLayerCanvas;
        // Copied after pen 5 was entered and before the pick. A refused pick must leave this list
        // exactly as it is, not just keep its last entry.
        const std::vector<int> recent = scene->penHistory;
        scene->selectPenTool(c.pen);
        EXPECT_EQ(scene->penId, c.refused ? 5 : c.pen);
        EXPECT_EQ(presetOf(scene) == before, c.refused);
        EXPECT_EQ(std::abs(scene->penHistory.back()), c.refused ? 5 : c.pen);
        EXPECT_EQ(scene->penHistory == recent, c.refused);
        if (c.refused) {
            EXPECT_EQ(tipText(scene, 1), "Disabled");
        }
    }
    scene->lineColorDrawingMode = false;
    scene->isPhotoPaint = false;
    // The target is still the default layer from the last case, so accepting pen 19 here shows
    // that clearing the flags is enough to allow it again.
    scene->selectPenTool(19);
    EXPECT_EQ(tipText(scene, 2), "Paint Bucket");
}

TEST_F(ToolModes, TheFillToolAlwaysMovesDrawingToTheDefaultLayer) {
    ColoringScene* scene = openPen();
    const int base = scene->historyColorCount;
    CanvasLayerInfo* custom = nullptr;
    const int index = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &custom);
    ASSERT_GE(index, 0);
    // The current index and the target canvas are set by hand to the new custom layer, and line
    // colouring is turned on as well, so that entering the fill tool has three separate things to
    // undo.
    scene->currentLayerIndex = index;
    scene->targetCanvas = dynamic_cast<TZCanvas*>(custom->canvas);
    scene->lineColorDrawingMode = true;
    AppCallLog::clear();
    scene->enterFillMode(base + 2, 0, true);
    EXPECT_EQ(scene->layers[static_cast<size_t>(scene->currentLayerIndex)].type,
              CanvasLayerTypeDefault);
    EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
    EXPECT_FALSE(scene->lineColorDrawingMode);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolFill);
    EXPECT_EQ(scene->fillType, base + 2);
    ASSERT_NE(scene->layerNameLabel, nullptr);
    EXPECT_EQ(scene->layerNameLabel->getString(), "Default Layer");
    // The newest fill is at the front of this history, the reverse of the pen history, whose
    // newest entry is at the back. Type base + 2 is recorded as a gradient.
    ASSERT_FALSE(scene->fillHistory.empty());
    EXPECT_EQ(scene->fillHistory.front().kind, FillHistoryItem::kGradient);
    ASSERT_NE(scene->getFillOpacitySlider(), nullptr);
    EXPECT_TRUE(scene->getFillOpacitySlider()->isVisible());
    // The fill tool has no saving key of its own, so the key is empty while it is active; the
    // pens, the eraser and the texture brushes each have one.
    EXPECT_EQ(scene->getCurrentPenSavingKey(), "");

    // Already on the default layer: no name, and without the tool switch the tool stays.
    scene->toolMode = ColoringScene::kToolPen;
    // A marker text: had the fill tool announced the layer again, the label would read "Default
    // Layer" and the check below would fail.
    scene->layerNameLabel->setString("unchanged");
    AppCallLog::clear();
    const std::vector<FillHistoryItem> fills = scene->fillHistory;
    // With the fill strip open, its swatches are drawn again.
    scene->subToolbarName = "fill";
    scene->createAndShowBottomSubToolbar("fill");
    TZSprite* newest = scene->getSubToolbarItem(0);
    ASSERT_NE(newest, nullptr);
    // The newest swatch is emptied so that a gradient found on it afterwards can only come from a
    // redraw. The swatch still shows the gradient recorded by the first fill, since base + 4 adds
    // no entry.
    newest->removeAllChildrenWithCleanup(true);
    // The last argument decides whether the tool changes too. With false the fill type is prepared
    // while the pen stays the active tool.
    scene->enterFillMode(base + 4, 0, false);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);
    EXPECT_EQ(scene->layerNameLabel->getString(), "unchanged");
    // Transparent is no recent fill; the recent fills are only redrawn.
    EXPECT_EQ(scene->fillHistory.size(), fills.size());
    EXPECT_TRUE(std::equal(fills.begin(), fills.end(), scene->fillHistory.begin(),
                           [](const FillHistoryItem& a, const FillHistoryItem& b) {
                               // Only the kind and the first colour of each entry are compared,
                               // which is enough to notice an inserted, dropped or reordered fill
                               // here.
                               return a.kind == b.kind && a.first == b.first;
                           }));
    EXPECT_NE(newest->getChildByTag(ColoringScene::kFillSwatchGradientTag), nullptr);
}

TEST_F(ToolModes, FillTypesPrepareTheirImagesAndABadOneBecomesTheColourFill) {
    ColoringScene* scene = openPen();
    const int base = scene->historyColorCount;
    scene->enterFillMode(base + 3, 0, true);
    EXPECT_TRUE(scene->fillTextureImage);
    // The image for base + 3 is filed under -1, so it belongs to no pattern number. A pattern such
    // as base + 40 is filed under its own type together with its hue, and the hue must reach both
    // the image's field and the current setting.
    EXPECT_EQ(scene->fillTextureImageType, -1);
    scene->enterFillMode(base + 40, 0.25f, true);
    EXPECT_TRUE(scene->fillTextureImage);
    EXPECT_EQ(scene->fillTextureImageType, base + 40);
    EXPECT_FLOAT_EQ(scene->fillTextureImageHue, 0.25f);
    EXPECT_FLOAT_EQ(scene->fillTextureHue, 0.25f);

    // An image and an alpha flag are put in place by hand, so the colour fill, base + 1, has
    // something to clear. Either one left behind would make a plain colour look textured to later
    // checks.
    scene->fillTextureImage = eng::adopted(TZGraphics::createNewImage(8, 8, 255));
    scene->fillTextureHasAlpha = true;
    scene->enterFillMode(base + 1, 0, true);
    EXPECT_FALSE(scene->fillTextureImage);
    EXPECT_FALSE(scene->fillTextureHasAlpha);

    // The bad types cover zero, a negative number, the value just below the range, the gap inside
    // it, the value just above it and one far beyond. Each must end as base + 1 and be logged with
    // the number that was asked for.
    for (int bad : {0, base, base + 5, base + 197, 250, -3}) {
        SCOPED_TRACE(bad);
        // Set back to the pen for each value, so the switch to the fill tool is proved every time
        // and not carried over from the previous value.
        scene->toolMode = ColoringScene::kToolPen;
        hltest::LogCapture log;
        scene->enterFillMode(bad, 0, true);
        EXPECT_EQ(scene->fillType, base + 1);
        EXPECT_EQ(scene->toolMode, ColoringScene::kToolFill);
        EXPECT_TRUE(
            log.containsFragment("enterFillMode: " + std::to_string(bad) + " is no fill type"));
    }
    // None of them prepared a pattern.
    EXPECT_FALSE(scene->fillTextureImage);
    EXPECT_EQ(scene->fillTextureImageType, -1);
}

TEST_F(ToolModes, TextureBrushesFromTheTextureList) {
    writeTextureResources(kTestTextureList, kTestTips);
    ColoringScene* scene = openPen();
    // The step and size values below are for a scale of 1; at any other scale they would be
    // multiplied, so the test stops here rather than report a string of wrong numbers.
    ASSERT_FLOAT_EQ(s_retinaScale, 1);
    scene->selectedColor = eng::Color3B{200, 30, 90};
    const int penBefore = scene->penId;

    // Brush 1 has a "penExNo" key, so it is built as preset 3 and carries that brush id. The tool
    // still counts it as texture brush 1: the number, the saving key and the untouched pen id all
    // say so.
    scene->enterTextureMode(1);
    ASSERT_NE(presetOf(scene), nullptr);
    EXPECT_EQ(presetOf(scene)->getBrushId(), 3);
    EXPECT_EQ(presetOf(scene)->getPenColor(), scene->selectedColor);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolTexture);
    EXPECT_EQ(scene->textureNo, 1);
    EXPECT_EQ(scene->penId, penBefore);
    EXPECT_EQ(scene->getCurrentPenSavingKey(), "texture1");

    scene->enterTextureMode(2);
    TZPen* multi = scene->strokeCanvas->getPen();
    // A brush made from tips is a plain pen and not a preset, unlike brush 1 just before it. The
    // order of its textures must follow the file numbers 001 to 003.
    EXPECT_EQ(dynamic_cast<PenEx*>(multi), nullptr);
    ASSERT_NE(multi->getPenTextures(), nullptr);
    ASSERT_EQ(multi->getPenTextures()->count(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(multi->getPenTextures()->objectAtIndex(i),
                  cachedTip("002/00" + std::to_string(i + 1) + ".png"));
    }
    EXPECT_FALSE(multi->isRandomTextures());
    EXPECT_EQ(multi->getPenColor(), scene->selectedColor);
    // The same brush again keeps its object.
    scene->enterTextureMode(2);
    EXPECT_EQ(scene->strokeCanvas->getPen(), multi);

    // Single tips: the step is the tip's side up to 35 points, beyond it two more; "drawSpace"
    // 0 puts the stamps edge to edge.
    struct Case {
        int number;
        // Expected steps: tip 3 is 20 wide and gives 20, tip 10 is 30 wide and gives 30 even
        // without a list entry, and tip 6 is 40 wide and gives 42. Tip 4 is also 40 wide, but its
        // "drawSpace" of 0 removes the extra two.
        int step;
    } singles[] = {{3, 20}, {6, 42}, {4, 40}, {10, 30}};
    for (const Case& c : singles) {
        SCOPED_TRACE(c.number);
        scene->enterTextureMode(c.number);
        TZPen* pen = scene->strokeCanvas->getPen();
        // File names pad the number to three digits, so 3 becomes "003.png" and 10 becomes
        // "010.png".
        EXPECT_EQ(pen->getPenImageFileName(), "imgs/coloring/texture/big/" +
                                                  std::string(c.number < 10 ? "00" : "0") +
                                                  std::to_string(c.number) + ".png");
        EXPECT_FLOAT_EQ(pen->getPenSize(), 1);
        EXPECT_EQ(pen->getDrawStep(), c.step);
        EXPECT_TRUE(pen->isPenAutoRotate());
        EXPECT_EQ(pen->getDrawingSizeOffset(), 20);
        EXPECT_FALSE(pen->isDrawOnTouchEnded());
        EXPECT_FALSE(pen->isSupportSimulatePencilSize());
        EXPECT_EQ(pen->getSavedDrawStep(), c.step);
        EXPECT_EQ(pen->getPenTextures(), nullptr);
    }

    // A folder with a tip missing goes without it; random textures by default.
    hltest::LogCapture log;
    // The list asks for two tips and one exists, so the pen gets a single texture and the missing
    // file is named in the log. The brush is still made, because one tip is enough.
    scene->enterTextureMode(7);
    ASSERT_NE(scene->strokeCanvas->getPen()->getPenTextures(), nullptr);
    EXPECT_EQ(scene->strokeCanvas->getPen()->getPenTextures()->count(), 1u);
    EXPECT_TRUE(scene->strokeCanvas->getPen()->isRandomTextures());
    EXPECT_TRUE(log.containsFragment("007/002.png does not load"));

    // A brush whose tip does not load keeps the brush, and the tool state still changes.
    TZPen* kept = scene->strokeCanvas->getPen();
    scene->enterTextureMode(99);
    EXPECT_EQ(scene->strokeCanvas->getPen(), kept);
    EXPECT_EQ(scene->textureNo, 99);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolTexture);
    EXPECT_TRUE(log.containsFragment("enterTextureMode: texture brush 99 cannot be made"));
}

// Every set-up key, in points, on a plain canvas and on an HD one (twice the pixels, products
// truncated).
struct SetUpCase {
    // These three are floats and keep their fraction after scaling; the values in the next row are
    // whole numbers and lose it.
    float size, randomStart, randomEnd;
    // The last three are the steps expected from tips 3, 6 and 4 in that order: a plain one, one
    // wide enough for the extra space, and one set edge to edge.
    int stepStart, stepEnd, radius, offset, plainStep, wideStep, edgeStep;
};

// Opens the scene once per test with the HD flag given, then enters brush 5, whose list entry sets
// every key, and three brushes that rely on defaults. Plain and HD runs are separate tests because
// the flag has to be chosen before the scene exists.
class TextureSetUp : public ToolModes {
protected:
    void check(bool hd, const SetUpCase& c) {
        writeTextureResources(kTestTextureList, kTestTips);
        // Must precede openPen, which derives the canvas kind and the scale from it. The two
        // asserts after it confirm that this happened before any scaled value is judged.
        s_isRetinaDevice = hd;
        ColoringScene* scene = openPen();
        ASSERT_EQ(s_isRetinaCanvas, hd);
        ASSERT_FLOAT_EQ(s_retinaScale, hd ? 2 : 1);
        scene->enterTextureMode(5);
        TZPen* pen = scene->strokeCanvas->getPen();
        // The list gives a "penSize" of 1.5, yet 0.5 is expected on a plain canvas: when a random
        // size range is present, its start is the size the pen begins with.
        EXPECT_FLOAT_EQ(pen->getPenSize(), c.size);
        EXPECT_FLOAT_EQ(pen->getPenSizeRandomStart(), c.randomStart);
        EXPECT_FLOAT_EQ(pen->getPenSizeRandomEnd(), c.randomEnd);
        // The random range starts the step; the preview's line has drawn steps from it since.
        EXPECT_GE(pen->getDrawStep(), c.stepStart);
        EXPECT_LE(pen->getDrawStep(), c.stepEnd);
        // Scaling comes before truncation, and the order shows on HD: 9.7 doubled is 19.4 and
        // gives 19, whereas truncating first would give 18. In the same way 3.3 gives 6 and the
        // radius of 6.5 gives 13, against 3 and 6 on a plain canvas.
        EXPECT_EQ(pen->getDrawStepRandomStart(), c.stepStart);
        EXPECT_EQ(pen->getDrawStepRandomEnd(), c.stepEnd);
        EXPECT_FALSE(pen->isPenAutoRotate());
        EXPECT_TRUE(pen->isRandomPenRotate());
        EXPECT_EQ(pen->getRandomPenRotateRange(), 180);
        EXPECT_EQ(pen->getRandomRadius(), c.radius);
        EXPECT_EQ(pen->getDrawingSizeOffset(), c.offset);
        EXPECT_FLOAT_EQ(pen->getSavedPenSizeRandomEnd(), c.randomEnd);
        EXPECT_EQ(pen->getSavedRandomRadius(), c.radius);

        // Default spacing scales as a whole, extra included: the 40-wide tip gives 40 + 2 = 42 on
        // a plain canvas and 84 on HD. The edge-to-edge tip gives 40 and 80.
        const std::vector<std::pair<int, int>> steps{
            {3, c.plainStep}, {6, c.wideStep}, {4, c.edgeStep}};
        for (const auto& [number, step] : steps) {
            scene->enterTextureMode(number);
            EXPECT_EQ(scene->strokeCanvas->getPen()->getDrawStep(), step) << number;
            EXPECT_FLOAT_EQ(scene->strokeCanvas->getPen()->getPenSize(), hd ? 2 : 1);
        }
    }
};

TEST_F(TextureSetUp, OnAPlainCanvasTheKeysAreInPixels) {
    check(false, {0.5f, 0.5f, 2.25f, 3, 9, 6, 20, 20, 42, 40});
}

TEST_F(TextureSetUp, OnAnHdCanvasTheKeysAreDoubledAndTruncated) {
    check(true, {1, 1, 4.5f, 6, 19, 13, 40, 40, 84, 80});
}

// A stroke of the packaged square brush (edge to edge, not turned) paints a solid band of the
// selected colour and nothing beside it. The smoothing keeps back the last points, which a
// texture brush does not draw at the touch's end.
TEST_F(ToolModes, ATextureBrushStrokePaintsThePenColour) {
    ColoringScene* scene = openPen();
    scene->selectedColor = eng::Color3B{40, 160, 90};
    scene->enterTextureMode(16);
    TZPen* pen = scene->strokeCanvas->getPen();
    ASSERT_NE(pen, nullptr);
    // A step equal to the 16-pixel tip leaves no gap between stamps, which is what allows exact
    // colour checks along the band.
    ASSERT_EQ(pen->getDrawStep(), 16);
    // Full opacity, so the stroke replaces the layer's pixels and the result equals the selected
    // colour exactly instead of a blend with what was there.
    scene->strokeCanvas->getCanvasSprite()->setOpacity(255);
    const Bytes before = readCanvas(scene->defaultCanvas);
    std::vector<eng::Point> points;
    for (float x = 200; x <= 520; x += 20) {
        points.push_back({x, 300});
    }
    drawStroke(scene, points);
    stepFrame();
    const Bytes after = readCanvas(scene->defaultCanvas);
    const int w = width(scene);
    // Canvas bytes are rows of four-byte pixels, so pixel (x, y) starts at (y * width + x) * 4.
    auto pixel = [&](const Bytes& bytes, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4;
        return std::vector<int>{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
    };
    // The stroke's points run to x = 520, but sampling stops at 440 to stay clear of the end that
    // smoothing holds back. Rows 296 to 304 lie inside the 16-pixel band around 300, while 260 and
    // 340 are well outside it.
    for (int x : {220, 280, 340, 400, 440}) {
        for (int y : {296, 300, 304}) {
            EXPECT_EQ(pixel(after, x, y), (std::vector<int>{40, 160, 90, 255})) << x << "," << y;
        }
        EXPECT_EQ(pixel(after, x, 340), pixel(before, x, 340)) << x;
        EXPECT_EQ(pixel(after, x, 260), pixel(before, x, 260)) << x;
    }
    const std::vector<int> box = changedBox(before, after, w);
    // A first entry of -1 means nothing changed. Without this assert, an empty box could be
    // mistaken for a bad band height in the limits below.
    ASSERT_NE(box[0], -1);
    EXPECT_GE(box[1], 300 - 16);
    EXPECT_LE(box[3], 300 + 16);
}

// Every packaged texture brush paints: one stroke each, in a grid of its own cells, in a colour
// of its own. Pillow reads the saved picture: each cell holds paint, and for the brushes on
// their own tips (the presets shade their colour) the opaque pixels are the cell's colour, up to
// the rounding that many overlapping soft stamps add up to.
TEST_F(ToolModes, EveryPackagedTextureBrushPaintsInItsColour) {
    ColoringScene* scene = openPen();
    constexpr int kBrushes = 22;
    constexpr int kRows = 11;
    // Brushes fill two columns of eleven rows. Brush 13 has n - 1 = 12, so it goes to column 1,
    // row 1: it starts at x = 60 + 384 = 444 and its centre line lies 60 + 88 = 148 below the top
    // of the canvas.
    for (int n = 1; n <= kBrushes; ++n) {
        SCOPED_TRACE(n);
        const int column = (n - 1) / kRows;
        const float y = height(scene) - 60 - ((n - 1) % kRows) * 88.0f;
        const float left = 60 + column * 384.0f;
        // Colours stay within a byte over the whole range: brush 1 gets (49, 222, 60) and brush 22
        // gets (238, 54, 200). Neighbouring brushes also differ strongly in blue, so paint
        // straying from one cell into the next is easy to notice.
        scene->selectedColor =
            eng::Color3B{static_cast<uint8_t>(40 + n * 9), static_cast<uint8_t>(230 - n * 8),
                         static_cast<uint8_t>(n % 2 ? 60 : 200)};
        scene->enterTextureMode(n);
        scene->strokeCanvas->getCanvasSprite()->setOpacity(255);
        std::vector<eng::Point> points;
        // The line waves by at most 12 pixels up or down, which keeps it within the 80-pixel band
        // the script examines for its row.
        for (float x = left; x <= left + 280; x += 20) {
            points.push_back({x, y + 12 * std::sin(x / 40)});
        }
        drawStroke(scene, points);
        stepFrame();
    }
    const std::string picture = m_dir.file("texture_strokes.png");
    ASSERT_TRUE(scene->defaultCanvas->saveToFile(picture));
    // The script repeats the grid and colour formulas of the loop above, so a change to one has to
    // be made in both. Canvas y counts upwards and image rows count downwards, which is why the
    // loop subtracts from the height while the script adds from the top. The colour test skips
    // soft edges by asking for an alpha of at least 250, and a cell with fewer than 50 painted
    // pixels fails.
    const hltest::CommandResult checked = hltest::runPython(
        R"(import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert('RGBA')
width, height = image.size
presets = {7, 11, 17}
pixels = image.load()
for n in range(1, 23):
    column, row = (n - 1) // 11, (n - 1) % 11
    top, left = 60 + row * 88 - 40, 60 + column * 384
    colour = (40 + n * 9, 230 - n * 8, 60 if n % 2 else 200)
    painted = 0
    for y in range(top, top + 80):
        for x in range(left, left + 280):
            r, g, b, a = pixels[x, y]
            painted += a > 0
            if a >= 250 and n not in presets and max(abs(r - colour[0]), abs(g - colour[1]), abs(b - colour[2])) > 12:
                print('brush', n, 'paints', (r, g, b), 'at', x, y, 'not', colour)
                sys.exit(1)
    if painted < 50:
        print('brush', n, 'paints', painted, 'pixels')
        sys.exit(1)
)",
        {picture});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST_F(ToolModes, PenItemsOfTheOpenPenStripAreMarked) {
    ColoringScene* scene = openPen();
    const int base = scene->historyColorCount;
    // Item images and their selected looks, told apart by name.
    const std::string folder = m_dir.file("strip") + "/";
    const hltest::CommandResult written = hltest::runPython(
        R"(import os, sys
from PIL import Image
os.makedirs(sys.argv[1], exist_ok=True)
for n in range(1, 33):
    for suffix in ('', '_selected'):
        Image.new('RGBA', (20, 20), (n, 0, 0, 255)).save('%spen%03d%s.png' % (sys.argv[1], n, suffix))
)",
        {folder});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    TZLayer* strip = TZLayer::create();
    TZLayer* list = TZLayer::create();
    strip->addChild(list, 0, ColoringScene::kSubToolbarListTag);
    // Items base + 1 to base + 31 use images pen002 to pen032, because the image number is the
    // item minus the history count plus 1. The tag is the item number itself, which is how the
    // scene and the lambda below find each sprite.
    for (int item = base + 1; item < base + 32; ++item) {
        char name[32];
        std::snprintf(name, sizeof(name), "pen%03d.png", item - base + 1);
        TZSprite* sprite = TZSprite::create(folder + name);
        ASSERT_NE(sprite, nullptr);
        list->addChild(sprite, 0, item);
    }
    scene->uiLayer->addChild(strip);
    // The scene refreshes marks on the strip it holds here, so the hand-built one has to take this
    // place before any refresh is called.
    scene->subToolbar = strip;
    // Marks are read from the sprite's file name: a selected item shows the "_selected" image.
    // Results come in rising item order, so the expected lists are sorted too.
    auto selected = [&]() {
        std::vector<int> items;
        for (int item = base + 1; item < base + 32; ++item) {
            const auto* sprite = dynamic_cast<TZSprite*>(list->getChildByTag(item));
            if (sprite->getSpriteFileName().find("_selected") != std::string::npos) {
                items.push_back(item);
            }
        }
        return items;
    };

    scene->penId = 5;
    // Fill types and pen items both count up from the history count, so item numbers alone cannot
    // tell the strips apart. With the fill strip named as open, the refresh must leave the sprites
    // alone.
    scene->subToolbarName = "fill";
    scene->refreshPenSelectedStatus();
    EXPECT_TRUE(selected().empty());

    scene->subToolbarName = "pen";
    scene->refreshPenSelectedStatus();
    // Pen 5 is item base + 5 + 2.
    EXPECT_EQ(selected(), (std::vector<int>{base + 7}));
    // Item base + 31 lies beyond the last pen's item, base + 22. Its mark is set independently and
    // must survive a change of pen, while the mark of pen 5 moves on to base + 14 for pen 12.
    scene->setPenSubToolSelected(base + 31, true);
    scene->selectPenTool(12);
    EXPECT_EQ(selected(), (std::vector<int>{base + 14, base + 31}));
    scene->setPenSubToolSelected(base + 31, false);
    EXPECT_EQ(selected(), (std::vector<int>{base + 14}));
}

// While replaying every switch changes the tool state and nothing of the interface: no
// settings, slider, preview, history or side toolbar.
TEST_F(ToolModes, ReplayingChangesOnlyTheToolState) {
    ColoringScene* scene = openPen();
    const int base = scene->historyColorCount;
    scene->isReplaying = true;
    // Pen 19 is chosen because the eraser would normally swap it for pen 2. While replaying, the
    // eraser is expected to keep it, which the checks after enterEraseMode confirm.
    scene->enterPenMode(19);
    // The baselines are taken after pen 19 was entered, so they cover the switches that follow and
    // nothing of the set-up.
    const std::vector<int> records = recorded(scene);
    const std::vector<int> recentPens = scene->penHistory;
    const size_t recentFills = scene->fillHistory.size();
    const eng::Color3B newestFill = scene->getFillHistoryEntry(0).first;
    AppCallLog::clear();
    // Hidden first, so a visible slider at the end could only have been shown by one of the
    // switches below.
    scene->hideFillOpacitySliderBar();

    scene->enterEraseMode();
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolErase);
    EXPECT_EQ(scene->penId, 19);
    EXPECT_EQ(presetOf(scene)->getBrushId(), 19);
    scene->enterPenMode(6);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolPen);
    EXPECT_EQ(presetOf(scene)->getBrushId(), 6);
    scene->enterFillMode(base + 4, 0, true);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolFill);
    EXPECT_EQ(scene->fillType, base + 4);
    scene->enterTextureMode(1);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolTexture);
    EXPECT_EQ(scene->textureNo, 1);
    scene->enterTopperMode(3);
    EXPECT_EQ(scene->toolMode, ColoringScene::kToolTopper);
    EXPECT_EQ(scene->topperNo, 3);

    // The slider may not exist at all, which also counts as not shown; hence the null check before
    // asking for its visibility.
    EXPECT_FALSE(scene->getFillOpacitySlider() && scene->getFillOpacitySlider()->isVisible());
    EXPECT_EQ(scene->penHistory, recentPens);
    EXPECT_EQ(scene->fillHistory.size(), recentFills);
    // The size alone would miss an entry replaced in place, so the colour of the newest fill is
    // compared as well.
    EXPECT_EQ(scene->getFillHistoryEntry(0).first, newestFill);
    EXPECT_EQ(recorded(scene), records);
}

} // namespace
