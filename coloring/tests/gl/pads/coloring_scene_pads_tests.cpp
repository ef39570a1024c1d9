// The big colour pad, the palette readers and the gradient and star-light pads on the headless
// GL context, driven by touches: the borrowing contract end to end (a block, an eyedropper pick
// started from the pad, an untouched pad), the readers on a written palette file, the gradient
// preview against numpy's radial gradient inside the mask, swapping, paging and over-dragging,
// the closing handlers, the star-light textures and the star-light fill image against numpy.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "coloring/pads/my_color_pad.h"
#include "coloring/pads/my_pick_color.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "toolkit/base/tz_move_event.h"
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_switch.h"

#include "engine/core/dictionary.h"
#include "engine/io/notification_center.h"
#include "engine/render/layer_color.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using coloringtest::ColoringSceneGLTest;

// From start to end, red rises by 210 and green by 60 while blue falls by 200, so the gradient
// checks meet both signs of the difference.
constexpr eng::Color3B kStart{30, 140, 220};
constexpr eng::Color3B kEnd{240, 200, 20};
// Differs from kStart and kEnd in each channel, so a check for it can't pass on a colour left over
// from opening a pad.
constexpr eng::Color3B kPatch{40, 170, 90};
// The Standard tab's top row starts with palette 0, whose first colour is the scene's own.
constexpr int kTopRowBlock = 44 * 13;

// Gives "30,140,220" for kStart, without spaces. The same form serves as a key in the string sets
// and as an argument that the Python script splits at the commas.
std::string describe(const eng::Color3B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The explicit length matters because pixel data may contain zero bytes, which would end a C
// string early. The result is a copy, so it can still be compared after the scene has built
// another image.
std::string bytesOf(const eng::Image* image) {
    return std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
}

class Pads : public ColoringSceneGLTest {
protected:
    // The notification center is shared by the process, so observers left by one test would still
    // be there in the next. This runs before the base fixture is destroyed.
    ~Pads() override { eng::NotificationCenter::getInstance()->removeAll(); }

    ColoringScene* openScene() {
        ColoringScene* scene = open();
        stepSeconds(0.5);
        return scene;
    }

    // The frame after the tap lets the scene act on it before the test reads any state.
    void tapAt(const eng::Point& world) {
        tap(world.x, world.y);
        stepFrame();
    }
    // A null node fails the test but returns only from this helper, so the caller goes on. The
    // middle is taken in the node's own space and then converted, which accounts for any scale or
    // rotation above it.
    void tapNode(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Size size = node->getContentSize();
        tapAt(node->convertToWorldSpace(eng::Point(size.width / 2, size.height / 2)));
    }
    // A point close to the corner of the world, which the tests rely on being clear of the pad's
    // content, so the tap closes the pad that is open.
    void tapOutside() { tapAt(eng::Point(5, 5)); }
    // A second later, the frame as the user sees it, left under test-artefacts.
    void snapshot(const std::string& name) {
        stepSeconds(1);
        eng::Ref<eng::Image> frame = eng::retained(readFrame());
        saveArtefact(frame.get(), name);
    }

    // The title's rectangle is converted through the bar, not the tab, because it is given in the
    // bar's coordinates. The cast is unchecked: the tag has to be that of a tab button.
    void tapPadTab(MyColorPad* pad, int tag) {
        eng::Node* bar = pad->getControl(MyColorPad::kTagTabBar);
        auto* tab = static_cast<TZButton*>(bar->getChildByTag(tag));
        const eng::Rect title = tab->boundingBoxTitle();
        tapAt(bar->convertToWorldSpace(eng::Point(title.getMidX(), title.getMidY())));
    }
    // A node's position is in its parent's space, so the parent does the conversion. The block
    // must exist under this tag on the tab now shown, which is why callers choose the Standard tab
    // first.
    void tapBlock(MyColorPad* pad, int tag) {
        TZSprite* block = pad->getBlock(tag);
        tapAt(block->getParent()->convertToWorldSpace(block->getPosition()));
    }

    // A palette file of the test's own, as the scene's palettes.
    void usePalettes(ColoringScene* scene, const std::string& xml) {
        // The argument is only what stands between the plist tags, and it needs a dictionary at
        // its top. The new palettes replace the packaged ones for the rest of the test, so
        // expected values must come from the same text.
        const std::string path = m_dir.path() + "/palettes.plist";
        hltest::writeFile(path,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
                              xml + "</plist>\n");
        scene->colorPalettes = eng::retained(eng::Dictionary::createWithContentsOfFile(path));
        ASSERT_TRUE(scene->colorPalettes);
    }

    // The borrower of the tests: every colour it is offered, and its answer.
    std::vector<eng::Color3B> borrowed;
    // False means the borrower keeps the colour for itself, true that the scene takes it too. The
    // hook writes into the fixture, and the list is not cleared here, so a test that borrows twice
    // goes on counting from its first colours.
    void borrow(ColoringScene* scene, bool answer) {
        scene->setColorPadBigColorChangedCallback([this, answer](const eng::Color3B& colour) {
            borrowed.push_back(colour);
            return answer;
        });
    }

    // The preview's image against numpy's radial gradient over the mask's open pixels.
    void expectPreviewIsTheGradient(ColoringScene* scene, const eng::Point& centre, int radius) {
        // The centre is in image pixels with y counted from the top, and the radius must be above
        // zero because the script divides by it. Both images have to exist, so the pad must still
        // be open.
        const eng::Image* mask = scene->gradientPreviewMask.get();
        const eng::Image* preview = scene->gradientPreviewImage.get();
        ASSERT_TRUE(mask && preview);
        // The files hold bare RGBA bytes with no header, so the width and height travel as
        // arguments.
        const std::string maskFile = m_dir.path() + "/mask.rgba";
        const std::string previewFile = m_dir.path() + "/preview.rgba";
        hltest::writeFile(maskFile, bytesOf(mask));
        hltest::writeFile(previewFile, bytesOf(preview));
        // The distance is cut to a whole number, then each channel moves by a truncated share.
        // With radius 200 and distance 100.7, t is 100: red is 30 + 105 = 135, green 140 + 30 =
        // 170 and blue 220 - 100 = 120. Beyond the radius t equals it, giving the end colour. Only
        // pixels reached from the middle through mask alpha 0 are compared, so the area outside
        // the mask's outline does not count.
        const hltest::CommandResult python = hltest::runPython(
            "import sys, numpy as np\n"
            "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
            "cx, cy, r = float(sys.argv[5]), float(sys.argv[6]), int(sys.argv[7])\n"
            "s = np.array([int(v) for v in sys.argv[8].split(',')])\n"
            "e = np.array([int(v) for v in sys.argv[9].split(',')])\n"
            "mask = np.fromfile(sys.argv[1], np.uint8).reshape(h, w, 4)\n"
            "out = np.fromfile(sys.argv[2], np.uint8).reshape(h, w, 4).astype(int)\n"
            "yy, xx = np.mgrid[0:h, 0:w]\n"
            "dx = np.trunc(xx - cx); dy = np.trunc(yy - cy)\n"
            "d = np.sqrt(dx * dx + dy * dy)\n"
            "t = np.where(d <= r, np.trunc(d), r)\n"
            "ref = s + np.trunc(t[..., None] * (e - s) / r).astype(int)\n"
            "inside = np.zeros((h, w), bool)\n"
            "stack = [(w // 2, h // 2)]\n"
            "while stack:\n"
            "    x, y = stack.pop()\n"
            "    if 0 <= x < w and 0 <= y < h and not inside[y, x] and mask[y, x, 3] == 0:\n"
            "        inside[y, x] = True\n"
            "        stack += [(x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)]\n"
            "bad = (np.abs(out[..., :3] - ref) > 0).any(axis=2) & inside\n"
            "bad |= (out[..., 3] != 255) & inside\n"
            "print(int(inside.sum()), int(bad.sum()))\n",
            {maskFile, previewFile, std::to_string(mask->getWidth()),
             std::to_string(mask->getHeight()), std::to_string(centre.x), std::to_string(centre.y),
             std::to_string(radius), describe(kStart), describe(kEnd)});
        ASSERT_EQ(python.exitCode, 0) << python.output;
        // The starting values would fail the checks below, so neither can pass without having been
        // read from the script's output.
        int inside = 0;
        int bad = -1;
        ASSERT_EQ(std::sscanf(python.output.c_str(), "%d %d", &inside, &bad), 2) << python.output;
        // If the middle pixel were masked, the fill would reach nothing and report no bad pixels.
        // Asking for more than half the image rules out such an empty pass.
        EXPECT_GT(inside, mask->getWidth() * mask->getHeight() / 2);
        EXPECT_EQ(bad, 0) << "of " << inside << " open pixels";
    }

    // The gradient pad opened on start kStart and end kEnd.
    TZLayerPList* openGradientPad(ColoringScene* scene,
                                  const ColoringScene::PadClosedCallback& closed = nullptr,
                                  bool fixedCenter = false) {
        // The colours are set before the pad opens because it takes its start from secondColor and
        // its end from selectedColor at that moment.
        scene->secondColor = kStart;
        scene->selectedColor = kEnd;
        scene->showColorPadGradient(closed, fixedCenter);
        stepFrame();
        // An ASSERT can't be used in a function that returns a value, so this one only records the
        // failure, and a caller that needs the pad checks the pointer itself.
        EXPECT_NE(scene->colorPadGradient, nullptr);
        return scene->colorPadGradient;
    }

    // Paging replaces the list, so it is looked up again after a page turn instead of being kept.
    // The pad must be open; a child of another type gives null.
    static TZScrollLayer* paletteList(ColoringScene* scene) {
        return dynamic_cast<TZScrollLayer*>(
            scene->colorPadGradient->getChildByTag(ColoringScene::kTagGradientPaletteList));
    }
    // The text is the palette's number counted from 1, a slash and the number of palettes. Without
    // a label it is empty, which fails the comparisons instead of crashing.
    static std::string pageLabel(ColoringScene* scene) {
        auto* label = dynamic_cast<eng::LabelTTF*>(
            scene->colorPadGradient->getChildByTag(ColoringScene::kTagGradientPageLabel));
        return label ? label->getString() : "";
    }
    // Looks at direct children of the UI layer only. The child array may be null, hence the test
    // inside the loop condition.
    static int dialogs(ColoringScene* scene) {
        int count = 0;
        eng::Array* children = scene->uiRenderLayer->getChildren();
        for (unsigned i = 0; children && i < children->count(); ++i) {
            count += dynamic_cast<RQModalDialog*>(children->objectAtIndex(i)) != nullptr;
        }
        return count;
    }
    // Reads the colour the pad shows, which can differ from the scene's own fields until the pad
    // closes.
    static eng::Color3B padColor(TZLayerPList* pad, const char* name) {
        return pad->getSubSpriteByKey(name)->getColor();
    }
};

// Made once on the UI render layer at z 1000, turned and scaled for the canvas's rotation.
TEST_F(Pads, TheBigPadIsMadeOnceAndFollowsTheCanvasRotation) {
    ColoringScene* scene = openScene();
    scene->showColorPadBig(kStart);
    stepFrame();
    MyColorPad* pad = scene->colorPadBig;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getParent(), scene->uiRenderLayer);
    EXPECT_EQ(pad->getZOrder(), ColoringScene::kColorPadBigZ);
    EXPECT_TRUE(pad->isOpen());
    EXPECT_EQ(pad->getOldColor(), kStart);
    EXPECT_FLOAT_EQ(pad->getContentLayer()->getScale(), TO_SCALE_WIDTH);
    EXPECT_FLOAT_EQ(pad->getContentLayer()->getRotation(), 0);
    // Closing leaves the object in place: the scene's pointer is read again straight after, and
    // the second opening below must return the same pad.
    tapOutside();
    EXPECT_FALSE(pad->isOpen());

    // The canvas layer's user tag carries its rotation in degrees, and the pad reads it when it is
    // shown.
    scene->coloringLayer->setUserTag(90);
    scene->showColorPadBig(kEnd);
    stepFrame();
    EXPECT_EQ(scene->colorPadBig, pad);
    EXPECT_FLOAT_EQ(pad->getContentLayer()->getRotation(), 90);
    // Turned by 90 degrees, the content's height lies along the width of the screen, so that is
    // what must fit, with 30 points left over. A visible width of 750 would give 720 divided by
    // the content height.
    EXPECT_FLOAT_EQ(pad->getContentLayer()->getScale(),
                    (scene->visibleRect.size.width - 30) / MyColorPad::kContentHeight);
}

// A block goes to the borrower, which keeps it; the hook goes with the report.
TEST_F(Pads, ABorrowerThatAnswersFalseTakesTheColourAndTheSceneKeepsItsOwn) {
    ColoringScene* scene = openScene();
    // Both values are copied before the pad opens, to show afterwards that the borrowed colour
    // changed neither.
    const eng::Color3B selected = scene->selectedColor;
    const std::vector<eng::Color3B> recent = scene->historyColors;
    // Clears the calls made while the scene opened, so the check for enterFillMode covers only the
    // borrowing.
    AppCallLog::clear();
    borrow(scene, false);
    scene->showColorPadBig(selected);
    stepFrame();
    tapPadTab(scene->colorPadBig, MyColorPad::kTagTabStandard);
    // One past the first block, because the first has the scene's own colour and could not show
    // who received it.
    tapBlock(scene->colorPadBig, kTopRowBlock + 1);
    ASSERT_EQ(borrowed.size(), 1u);
    // If the block matched the selected colour, the next line would hold even if the scene had
    // taken it.
    EXPECT_NE(borrowed[0], selected);
    EXPECT_EQ(scene->selectedColor, selected);
    EXPECT_FALSE(scene->colorPadBigColorChangedCallback);
    EXPECT_EQ(scene->historyColors, recent);
    EXPECT_EQ(calls({"enterFillMode"}), std::vector<std::string>{});

    // Without a borrower the colour is the scene's.
    scene->showColorPadBig(scene->selectedColor);
    stepFrame();
    // The same block as before, so its colour is already known from the first report even though
    // no borrower records this tap.
    tapBlock(scene->colorPadBig, kTopRowBlock + 1);
    EXPECT_EQ(scene->selectedColor, borrowed[0]);

    // A borrower that answers true lets the colour through as well.
    borrow(scene, true);
    scene->showColorPadBig(scene->selectedColor);
    stepFrame();
    tapBlock(scene->colorPadBig, kTopRowBlock + 2);
    // Two and not three: the tap between the two loans found no hook and added nothing to the
    // list.
    ASSERT_EQ(borrowed.size(), 2u);
    EXPECT_EQ(scene->selectedColor, borrowed[1]);
}

// Pick Color keeps the hook through the pick: the picked colour reaches the borrower, and the
// end of the pick removes the hook and the observation.
TEST_F(Pads, AnEyedropperPickFromThePadReachesTheBorrowerThenTheHookIsGone) {
    ColoringScene* scene = openScene();
    // A canvas of one known colour makes the result of the pick independent of the exact pixel
    // under the finger.
    paintCanvas(scene, kPatch);
    const eng::Color3B selected = scene->selectedColor;
    borrow(scene, false);
    scene->showColorPadBig(selected);
    stepFrame();
    tapPadTab(scene->colorPadBig, MyColorPad::kTagTabPickColor);
    // The pad closes at once while the eyedropper comes a moment later, so this state has to be
    // checked before more frames run. The hook must outlive the closing, or the pick would have
    // nobody to report to.
    EXPECT_FALSE(scene->colorPadBig->isOpen());
    EXPECT_TRUE(scene->colorPadBigColorChangedCallback);
    EXPECT_FALSE(scene->eyedropper);
    stepSeconds(0.15);
    ASSERT_TRUE(scene->eyedropper);

    // The middle of the canvas is converted to world coordinates because touches are given in
    // those.
    const eng::Point at = scene->coloringLayer->convertToWorldSpace(
        {scene->canvasSize.width / 2, scene->canvasSize.height / 2});
    // One finger keeps the id 3 through begin, move and end, so the scene sees a single gesture.
    // The colour is reported once for the whole of it, as the size check below requires.
    touchBegin(3, at.x, at.y);
    stepFrame();
    touchMove(3, at.x + 2, at.y);
    stepFrame();
    touchEnd(3, at.x + 2, at.y);
    stepFrame();
    ASSERT_EQ(borrowed.size(), 1u);
    EXPECT_EQ(borrowed[0], kPatch);
    EXPECT_EQ(scene->selectedColor, selected);
    EXPECT_FALSE(scene->colorPadBigColorChangedCallback);
    EXPECT_FALSE(eng::NotificationCenter::getInstance()->isObserving(
        scene, MyPickColor::kNotifiPickColorEnd));
}

// Closed untouched, the pad reports nothing and the hook stays for the next colour.
TEST_F(Pads, AnUntouchedPadKeepsTheHook) {
    ColoringScene* scene = openScene();
    const eng::Color3B selected = scene->selectedColor;
    borrow(scene, false);
    scene->showColorPadBig(selected);
    stepFrame();
    tapOutside();
    EXPECT_TRUE(borrowed.empty());
    ASSERT_TRUE(scene->colorPadBigColorChangedCallback);
    // Stands in for a colour chosen later by other means: it still goes to the waiting borrower,
    // and the scene's colour stays as it was.
    scene->changeSelectedColor(kPatch, true);
    EXPECT_EQ(borrowed, std::vector<eng::Color3B>{kPatch});
    EXPECT_EQ(scene->selectedColor, selected);
}

// Each kind has one filled palette and one empty one, so the counts, the indexing from 0 and the
// answers for empty palettes can be told apart.
TEST_F(Pads, ThePaletteReadersOnAWrittenPaletteFile) {
    ColoringScene* scene = openScene();
    usePalettes(scene, "<dict><key>solid</key><array>"
                       "<array><string>1,2,3</string><string>4,5,6</string></array>"
                       "<array/></array>"
                       "<key>gradient</key><array>"
                       "<array><string>10,0,0</string><string>20,0,0</string>"
                       "<string>30,0,0</string><string>40,0,0</string>"
                       "<string>50,0,0</string></array>"
                       "<array/></array></dict>");
    EXPECT_EQ(scene->getColorPlistPaletteCount(), 2);
    EXPECT_EQ(scene->getColorPlistPaletteColorCount(0), 2);
    EXPECT_EQ(scene->getColorPlistPaletteColorCount(1), 0);
    EXPECT_EQ(scene->getColorPlistColor(0, 1), (eng::Color3B{4, 5, 6}));
    EXPECT_EQ(scene->getGradientColorPlistPaletteCount(), 2);
    // Five colour strings make two pairs; the odd last one is left out.
    EXPECT_EQ(scene->getGradientColorPlistPaletteColorCount(0), 2);
    eng::Color3B start;
    eng::Color3B end;
    // Pair n is made of strings 2n and 2n + 1, so pair 1 reads the third and fourth strings, 30
    // and 40.
    scene->getGradientColorPlistColor(0, 1, &start, &end);
    EXPECT_EQ(start, (eng::Color3B{30, 0, 0}));
    EXPECT_EQ(end, (eng::Color3B{40, 0, 0}));

    // Outside a palette: one of its entries, drawn from the seeded source.
    TZUtils::seedRandomInt(77);
    std::set<std::string> solid;
    std::set<std::string> pairs;
    // Even rounds ask above the range and odd rounds ask for -1. For the pairs, 2 is the first
    // index past the end, so the unpaired fifth colour would show up in the set if it were ever
    // used.
    for (int i = 0; i < 40; ++i) {
        solid.insert(describe(scene->getColorPlistColor(0, i % 2 ? -1 : 9)));
        scene->getGradientColorPlistColor(0, i % 2 ? -1 : 2, &start, &end);
        pairs.insert(describe(start) + "-" + describe(end));
    }
    EXPECT_EQ(solid, (std::set<std::string>{"1,2,3", "4,5,6"}));
    EXPECT_EQ(pairs, (std::set<std::string>{"10,0,0-20,0,0", "30,0,0-40,0,0"}));

    // An empty or missing palette answers black and logs.
    hltest::LogCapture log;
    const eng::Color3B black{0, 0, 0};
    // Palette 1 exists but is empty, while palette 5 does not exist; both give the same answer.
    EXPECT_EQ(scene->getColorPlistColor(1, -1), black);
    EXPECT_EQ(scene->getColorPlistColor(5, 0), black);
    // Both outputs begin as something other than black, so the black found afterwards proves that
    // the reader wrote to them.
    start = end = kStart;
    scene->getGradientColorPlistColor(1, -1, &start, &end);
    EXPECT_EQ(start, black);
    EXPECT_EQ(end, black);
    scene->getGradientColorPlistColor(-1, 0, &start, &end);
    EXPECT_EQ(start, black);
    EXPECT_TRUE(log.containsFragment("solid palette 1"));
    EXPECT_TRUE(log.containsFragment("gradient palette -1"));
}

// The packaged palettes: a random colour of palette i is one of palette i's.
TEST_F(Pads, ARandomColourOfEveryPackagedPaletteIsOneOfItsOwn) {
    ColoringScene* scene = openScene();
    // These guards keep the test from passing on packaged palettes that failed to load, when the
    // loop would have no rounds.
    ASSERT_GT(scene->getColorPlistPaletteCount(), 0);
    ASSERT_GT(scene->getGradientColorPlistPaletteCount(), 1);
    for (int i = 0; i < scene->getColorPlistPaletteCount(); ++i) {
        std::set<std::string> own;
        // The palette's colours are read by valid index first, and become the set that the random
        // draws are checked against.
        for (int j = 0; j < scene->getColorPlistPaletteColorCount(i); ++j) {
            own.insert(describe(scene->getColorPlistColor(i, j)));
        }
        // An empty palette would answer black, which its own empty set can't contain, so this
        // stops with the palette's index first.
        ASSERT_FALSE(own.empty()) << i;
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(own.count(describe(scene->getColorPlistColor(i, -1))), 1u) << i;
        }
    }
}

TEST_F(Pads, TheFirstGradientPreviewIsCentredAt192WithTheFarthestCornerAsRadius) {
    ColoringScene* scene = openScene();
    TZLayerPList* pad = openGradientPad(scene);
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(scene->colorPadGradientDialog->getParent(), scene->uiRenderLayer);
    EXPECT_EQ(scene->colorPadGradientDialog->getZOrder(), ColoringScene::kPadZ);
    auto* centre =
        dynamic_cast<MySwitch*>(pad->getChildByTag(ColoringScene::kTagGradientCenterSwitch));
    ASSERT_NE(centre, nullptr);
    EXPECT_FALSE(centre->isSwitchOn());
    EXPECT_EQ(padColor(pad, "colorStart"), kStart);
    EXPECT_EQ(padColor(pad, "colorEnd"), kEnd);

    // 192 is in points and the offset in image pixels, hence the retina scale.
    const float at = 192 * s_retinaScale;
    EXPECT_EQ(scene->gradientOffset, eng::Point(at, at));
    const eng::Image* mask = scene->gradientPreviewMask.get();
    ASSERT_NE(mask, nullptr);
    const float w = static_cast<float>(mask->getWidth());
    const float h = static_cast<float>(mask->getHeight());
    int radius = 0;
    for (const eng::Point& corner :
         {eng::Point(0, 0), eng::Point(w, 0), eng::Point(0, h), eng::Point(w, h)}) {
        // The longest of the four distances, cut to a whole number. For a 400 by 400 mask at scale
        // 1, the corner (400, 400) is 208 away on both axes, which gives 294.15 and so a radius of
        // 294.
        radius = std::max(radius, static_cast<int>(std::hypot(at - corner.x, at - corner.y)));
    }
    expectPreviewIsTheGradient(scene, eng::Point(at, at), radius);

    // The Center switch on: the middle and half the diagonal.
    centre->setSwitchOn(true, true, false);
    EXPECT_FALSE(scene->gradientCenterAtTouch);
    // The centre is rounded down but the radius comes from the unrounded halves: a mask 301 wide
    // has its centre at x 150, while 150.5 goes into the diagonal.
    expectPreviewIsTheGradient(scene, eng::Point(std::floor(w / 2), std::floor(h / 2)),
                               static_cast<int>(std::hypot(w / 2, h / 2)));
    // Back to the touched centre, since the tap below is meant to move it.
    centre->setSwitchOn(false, true, false);

    // A touch on the preview moves the centre there (y from the top), kept for the next pad.
    TZSprite* preview = pad->getSubSpriteByKey("color");
    // A quarter from the left and bottom, well away from both the first centre and the middle, so
    // the move can't be mistaken for either.
    const eng::Point inside(preview->getContentSize().width / 4,
                            preview->getContentSize().height / 4);
    tapAt(preview->convertToWorldSpace(inside));
    const float ratio = h / preview->getContentSize().height;
    EXPECT_NEAR(scene->gradientOffset.x, inside.x * ratio, 1.5);
    // Node space counts y from the bottom and the image from the top. For an image 400 high the
    // tapped quarter becomes 400 - 100 = 300. The tolerance covers rounding between points and
    // pixels.
    EXPECT_NEAR(scene->gradientOffset.y, h - inside.y * ratio, 1.5);
    const eng::Point moved = scene->gradientOffset;
    tapOutside();
    EXPECT_FALSE(scene->colorPadGradient);
    // The mask is let go with the pad, while the offset stays in the scene for the next opening.
    EXPECT_FALSE(scene->gradientPreviewMask);
    scene->showColorPadGradient(nullptr, false);
    stepFrame();
    EXPECT_EQ(scene->gradientOffset, moved);
}

TEST_F(Pads, SwappingTwiceRestoresTheColoursAndTheEndColourIsHookedAtOpening) {
    ColoringScene* scene = openScene();
    TZLayerPList* pad = openGradientPad(scene);
    tapNode(pad->getSubSpriteByKey("switch"));
    EXPECT_EQ(padColor(pad, "colorStart"), kEnd);
    EXPECT_EQ(padColor(pad, "colorEnd"), kStart);
    tapNode(pad->getSubSpriteByKey("switch"));
    EXPECT_EQ(padColor(pad, "colorStart"), kStart);
    EXPECT_EQ(padColor(pad, "colorEnd"), kEnd);

    // A colour chosen for the scene goes to the end colour; the scene's stays.
    scene->changeSelectedColor(kPatch, true);
    // No button on the pad was tapped first: opening it is enough to direct the scene's next
    // colour to the end colour.
    EXPECT_EQ(padColor(pad, "colorEnd"), kPatch);
    EXPECT_EQ(scene->selectedColor, kEnd);
}

TEST_F(Pads, PagingForwardFromTheLastPaletteShowsTheFirst) {
    ColoringScene* scene = openScene();
    const int count = scene->getGradientColorPlistPaletteCount();
    // Set before the pad opens, so that it opens on the last palette.
    scene->gradientPaletteIndex = count - 1;
    scene->showColorPadGradient(nullptr, false);
    stepFrame();
    EXPECT_EQ(pageLabel(scene), std::to_string(count) + "/" + std::to_string(count));
    stepSeconds(0.3);
    tapNode(scene->colorPadGradient->getSubSpriteByKey("down"));
    EXPECT_EQ(scene->gradientPaletteIndex, 0);
    // A search from position 0 is a prefix test. The slash belongs to it, so a label such as
    // "11/12" does not match.
    EXPECT_EQ(pageLabel(scene).rfind("1/", 0), 0u) << pageLabel(scene);
    TZScrollLayer* list = paletteList(scene);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItemCount(), scene->getGradientColorPlistPaletteColorCount(0));
    // A second tap within 250 ms is refused; later, "up" pages back.
    tapNode(scene->colorPadGradient->getSubSpriteByKey("down"));
    EXPECT_EQ(scene->gradientPaletteIndex, 0);
    stepSeconds(0.3);
    tapNode(scene->colorPadGradient->getSubSpriteByKey("up"));
    // Paging back from palette 0 wraps to the last one, as paging forward wrapped to the first.
    EXPECT_EQ(scene->gradientPaletteIndex, count - 1);
    stepSeconds(0.3);
    // The old lists have gone.
    int lists = 0;
    // Replaced lists may stay for a while after a page turn, so they are counted only after the
    // 0.3 seconds above.
    for (unsigned i = 0; i < scene->colorPadGradient->getChildren()->count(); ++i) {
        lists += dynamic_cast<TZScrollLayer*>(
                     scene->colorPadGradient->getChildren()->objectAtIndex(i)) != nullptr;
    }
    EXPECT_EQ(lists, 1);

    // A palette item gives its pair and shows its selected look.
    list = paletteList(scene);
    // The second pair, so the last packaged palette must have at least two. A mistaken use of the
    // first pair would show.
    const int pair = 1;
    tapNode(list->getItem(pair)->getContentNode());
    eng::Color3B start;
    eng::Color3B end;
    scene->getGradientColorPlistColor(count - 1, pair, &start, &end);
    EXPECT_EQ(padColor(scene->colorPadGradient, "colorStart"), start);
    EXPECT_EQ(padColor(scene->colorPadGradient, "colorEnd"), end);
    // Checks the unselected items as well, so two items can't both carry the selected look.
    for (int i = 0; i < list->getItemCount(); ++i) {
        auto* item = dynamic_cast<TZSprite*>(list->getItem(i)->getContentNode());
        EXPECT_EQ(item->getSpriteFileName(),
                  i == pair ? ColoringScene::kPadItemSelectedFile : ColoringScene::kPadItemFile);
    }
}

// The list's move-ended rule: 71 points past an end pages, 69 does not.
TEST_F(Pads, ADrag71PointsPastAnEndPagesAnd69DoesNot) {
    ColoringScene* scene = openScene();
    scene->showColorPadGradient(nullptr, false);
    stepFrame();
    const int count = scene->getGradientColorPlistPaletteCount();
    // The cases run in order on one pad, each starting from the palette the last one left: 0 stays
    // 0, moves to 1, stays 1, returns to 0, then wraps to the last.
    struct Case {
        bool pastEnd;
        float beyond;
        int index;
    } const cases[] = {
        {true, 69, 0}, {true, 71, 1}, {false, 69, 1}, {false, 71, 0}, {false, 71, count - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pastEnd) + " " + std::to_string(c.beyond));
        // Looked up in each round, because a page turn in the previous case has put a new list in
        // place.
        TZScrollLayer* list = paletteList(scene);
        ASSERT_NE(list, nullptr);
        // Past the end means a position below the minimum and past the start one above the
        // maximum. With a minimum of -300, a drag of 71 puts the list at -371.
        list->setPositionX(c.pastEnd ? list->getMinPosition() - c.beyond
                                     : list->getMaxPosition() + c.beyond);
        TZMoveEvent event;
        // The handler is called directly on a list placed by hand, so the distance is exact and
        // does not depend on how a simulated drag would scroll.
        list->getOnMoveEnded()(list, &event);
        EXPECT_EQ(scene->gradientPaletteIndex, c.index);
        stepSeconds(0.3);
    }
}

TEST_F(Pads, ClosingTheGradientPadAppliesItsColoursAndEntersGradientFillUnlessTheOpenerHandled) {
    ColoringScene* scene = openScene();
    // Fill types above the recent colours are counted from historyColorCount: here + 2 is the
    // gradient, and in the star-light test + 3 is the star light.
    const int base = scene->historyColorCount;
    scene->fillType = base + 1;
    openGradientPad(scene);
    // After the swap the pad's colours are the reverse of the scene's, so closing has something
    // visible to apply.
    tapNode(scene->colorPadGradient->getSubSpriteByKey("switch"));
    AppCallLog::clear();
    // Kept before closing because the repeated close below has to name the same dialog, which is
    // still on the layer while it closes.
    RQModalDialog* dialog = scene->colorPadGradientDialog;
    tapOutside();
    // A second close (the back key on the closing dialog) changes nothing more.
    scene->onColorPadGradientOutsideClick(dialog, nullptr);
    EXPECT_EQ(scene->secondColor, kEnd);
    EXPECT_EQ(scene->selectedColor, kStart);
    EXPECT_EQ(scene->fillType, base + 2);
    EXPECT_EQ(scene->toolMode, 2);
    ASSERT_FALSE(scene->historyColors.empty());
    EXPECT_NE(std::find(scene->historyColors.begin(), scene->historyColors.end(), kStart),
              scene->historyColors.end());
    EXPECT_FALSE(scene->colorPadBigColorChangedCallback);
    // Long enough for the closing to end and the dialog to leave the UI layer.
    stepSeconds(1.5);
    EXPECT_EQ(dialogs(scene), 0) << "the closed pad removed itself";

    // An opener whose callback answers true keeps the fill type.
    scene->fillType = base + 1;
    int asked = 0;
    scene->showColorPadGradient(
        [&asked] {
            ++asked;
            return true;
        },
        true);
    stepFrame();
    auto* centre = dynamic_cast<MySwitch*>(
        scene->colorPadGradient->getChildByTag(ColoringScene::kTagGradientCenterSwitch));
    ASSERT_NE(centre, nullptr);
    // A fixed centre forces the switch on and hides it, so the user can't change it.
    EXPECT_TRUE(centre->isSwitchOn());
    EXPECT_FALSE(centre->isVisible());
    tapOutside();
    EXPECT_EQ(asked, 1);
    // The opener took charge, so the type set before opening survives instead of becoming the
    // gradient's.
    EXPECT_EQ(scene->fillType, base + 1);
}

// Around an eyedropper pick the pad hides and comes back; closing removes its observers.
TEST_F(Pads, APadHidesDuringAPickAndStopsObservingWhenClosed) {
    ColoringScene* scene = openScene();
    scene->showColorPadStarLight();
    stepFrame();
    RQModalDialog* dialog = scene->colorPadStarLightDialog;
    ASSERT_NE(dialog, nullptr);
    eng::NotificationCenter* center = eng::NotificationCenter::getInstance();
    // The notifications are posted by hand, so the dialog's reaction is tested without a real
    // eyedropper.
    center->postNotification(MyPickColor::kNotifiPickColorStart);
    EXPECT_FALSE(dialog->isVisible());
    center->postNotification(MyPickColor::kNotifiPickColorEnd);
    EXPECT_TRUE(dialog->isVisible());
    // Shows that the dialog was observing before it closed; otherwise the two checks after closing
    // would prove nothing.
    EXPECT_TRUE(center->isObserving(dialog, MyPickColor::kNotifiPickColorEnd));
    tapOutside();
    EXPECT_FALSE(center->isObserving(dialog, MyPickColor::kNotifiPickColorStart));
    EXPECT_FALSE(center->isObserving(dialog, MyPickColor::kNotifiPickColorEnd));
}

TEST_F(Pads, StarLightTextureOneShowsThePlainSparkleAndTheOthersTheTiles) {
    ColoringScene* scene = openScene();
    scene->starLightNo = 1;
    scene->selectedColor = kStart;
    scene->showColorPadStarLight();
    stepFrame();
    TZLayerPList* pad = scene->colorPadStarLight;
    ASSERT_NE(pad, nullptr);
    eng::Node* light = pad->getSubNodeByKey("starlight");
    auto* tiles =
        dynamic_cast<TZLayerTile*>(pad->getSubNodeByKey(ColoringScene::kStarLightTileName));
    ASSERT_TRUE(light && tiles);
    EXPECT_TRUE(light->isVisible());
    EXPECT_FALSE(tiles->isVisible());
    EXPECT_EQ(pad->getChildByTag(ColoringScene::kTagStarLightColorLayer)->getColor(), kStart);

    // This list is found by its type, and the search stops at the first scroll layer among the
    // pad's children.
    TZScrollLayer* list = nullptr;
    for (unsigned i = 0; i < pad->getChildren()->count() && !list; ++i) {
        list = dynamic_cast<TZScrollLayer*>(pad->getChildren()->objectAtIndex(i));
    }
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getItemCount(), ColoringScene::kStarLightCount);
    // Item 4 has to be scrolled into view before it can be tapped, and the frame after it brings
    // the nodes to their new places.
    list->setPositionX(list->getItemScrollPosition(2));
    stepFrame();
    tapNode(list->getItem(4)->getContentNode());
    // Textures are numbered from 1 and items from 0, so item 4 selects texture 5 and the file
    // 005.png.
    EXPECT_EQ(scene->starLightNo, 5);
    EXPECT_FALSE(light->isVisible());
    EXPECT_TRUE(tiles->isVisible());
    EXPECT_EQ(tiles->getTileFile(), "imgs/coloring/fill/texture/005.png");
    EXPECT_EQ(dynamic_cast<TZSprite*>(list->getItem(4)->getContentNode())->getSpriteFileName(),
              ColoringScene::kPadItemSelectedFile);
    list->setPositionX(list->getItemScrollPosition(0));
    stepFrame();
    tapNode(list->getItem(0)->getContentNode());
    EXPECT_EQ(scene->starLightNo, 1);
    EXPECT_TRUE(light->isVisible());
    EXPECT_FALSE(tiles->isVisible());

    // The colour button's hook: the colour layer and the button take the colour.
    scene->changeSelectedColor(kPatch, true);
    EXPECT_EQ(pad->getChildByTag(ColoringScene::kTagStarLightColorLayer)->getColor(), kPatch);
    // Until the pad closes, the chosen colour lives only in the pad; the tap outside then hands it
    // to the scene.
    EXPECT_EQ(scene->selectedColor, kStart);
    tapOutside();
    EXPECT_EQ(scene->selectedColor, kPatch);
    EXPECT_EQ(scene->fillType, scene->historyColorCount + 3);
    EXPECT_FALSE(scene->colorPadBigColorChangedCallback);
}

// Each pixel min(texture + selected, 255), opaque, against numpy's sum of the packaged PNG.
TEST_F(Pads, TheStarLightImageAddsTheSelectedColourToTheTexture) {
    ColoringScene* scene = openScene();
    scene->starLightNo = 7;
    // Red is high enough to reach the limit while green leaves room. A texture pixel of 80 in each
    // channel becomes 255, 110 and 180, since 200 + 80 is cut from 280.
    scene->selectedColor = eng::Color3B{200, 30, 100};
    scene->createFillStarLightImage();
    eng::Image* image = scene->fillTextureImage.get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(scene->fillTextureImageType, -1);
    EXPECT_FALSE(scene->fillTextureHasAlpha);
    const std::string out = m_dir.path() + "/star.rgba";
    hltest::writeFile(out, bytesOf(image));
    // The script counts wrong colour channels, pixels that are not opaque, and texture pixels
    // whose three channels add up to more than 300.
    const hltest::CommandResult python = hltest::runPython(
        "import sys, numpy as np\n"
        "from PIL import Image\n"
        "t = np.asarray(Image.open(sys.argv[1]).convert('RGBA')).astype(int)\n"
        "h, w = t.shape[:2]\n"
        "ours = np.fromfile(sys.argv[2], np.uint8).reshape(h, w, 4).astype(int)\n"
        "ref = np.minimum(t[..., :3] + np.array([200, 30, 100]), 255)\n"
        "print(int((np.abs(ours[..., :3] - ref) > 0).sum()), int((ours[..., 3] != 255).sum()),\n"
        "      int((t[..., :3].sum(axis=2) > 300).sum()))\n",
        {HUELINE_PACKAGED_RES + std::string("/imgs/coloring/fill/texture/007.png"), out});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    int wrong = -1;
    int translucent = -1;
    int sparkles = 0;
    ASSERT_EQ(std::sscanf(python.output.c_str(), "%d %d %d", &wrong, &translucent, &sparkles), 3);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(translucent, 0);
    // A nearly black texture would give an image of the plain colour and still match the sum, so
    // bright pixels must be present.
    EXPECT_GT(sparkles, 100) << "the texture has sparkles to add";

    // White makes every pixel white.
    scene->selectedColor = eng::Color3B{255, 255, 255};
    scene->createFillStarLightImage();
    image = scene->fillTextureImage.get();
    ASSERT_NE(image, nullptr);
    // Alpha is 255 as well, so the whole buffer is one repeated byte and can be compared as a
    // string.
    EXPECT_EQ(bytesOf(image), std::string(image->getDataLen(), static_cast<char>(255)));
}

// A replayed number outside 1..17 counts as 1; without its texture the image stays empty.
TEST_F(Pads, AStarLightNumberOutsideTheTexturesCountsAsOneAndAMissingTextureLeavesNoImage) {
    ColoringScene* scene = openScene();
    scene->selectedColor = kStart;
    scene->starLightNo = 1;
    scene->createFillStarLightImage();
    ASSERT_TRUE(scene->fillTextureImage);
    // A copy of the bytes, because each later call replaces the scene's image.
    const std::string first = bytesOf(scene->fillTextureImage.get());
    // 0 and 18 are the nearest numbers outside the range on either side, and -3 covers negative
    // ones.
    for (int number : {0, 18, -3}) {
        scene->starLightNo = number;
        scene->createFillStarLightImage();
        ASSERT_TRUE(scene->fillTextureImage) << number;
        EXPECT_EQ(bytesOf(scene->fillTextureImage.get()), first) << number;
    }

    // The test's own folder has no textures, so loading fails there. The packaged root is put back
    // before the checks, so a failure can't leave later tests without resources.
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    hltest::LogCapture log;
    scene->starLightNo = 3;
    scene->createFillStarLightImage();
    eng::FileUtils::getInstance()->setResourceRoot(HUELINE_PACKAGED_RES);
    // The image from the successful calls above must be gone too; otherwise a failed load would
    // leave the previous texture in use.
    EXPECT_FALSE(scene->fillTextureImage);
    EXPECT_TRUE(log.containsFragment("createFillStarLightImage"));
}

// What a user sees: the big pad on each tab, the gradient pad and the star-light pad.
TEST_F(Pads, ScreenshotsOfEachPad) {
    ColoringScene* scene = openScene();
    scene->showColorPadBig(kStart);
    stepFrame();
    const int tabs[] = {MyColorPad::kTagTabStandard,  MyColorPad::kTagTabSaturation,
                        MyColorPad::kTagTabLuminance, MyColorPad::kTagTabHSB,
                        MyColorPad::kTagTabRGB,       MyColorPad::kTagTabFavorites};
    for (int tab : tabs) {
        tapPadTab(scene->colorPadBig, tab);
        snapshot("big-" + std::to_string(tab));
    }
    tapOutside();
    // Gives the big pad time to finish closing, so it does not show in the gradient pad's picture.
    stepSeconds(1);

    scene->secondColor = kStart;
    scene->selectedColor = kEnd;
    scene->showColorPadGradient(nullptr, false);
    snapshot("gradient");
    // The preview shows the start colour near its centre.
    TZSprite* preview = scene->colorPadGradient->getSubSpriteByKey("color");
    // The offset counts y from the top of the preview and node space from the bottom, so y is
    // turned over before the conversion.
    const eng::Point centre = preview->convertToWorldSpace(eng::Point(
        scene->gradientOffset.x, preview->getContentSize().height - scene->gradientOffset.y));
    const eng::Color4B shown = pixelAt(centre);
    // The comparison allows 12 levels per channel because the sampled pixel need not be exactly
    // the centre, and the colour moves away from the start with distance.
    EXPECT_NEAR(shown.r, kStart.r, 12);
    EXPECT_NEAR(shown.g, kStart.g, 12);
    EXPECT_NEAR(shown.b, kStart.b, 12);
    tapOutside();
    stepSeconds(1);

    // Texture 1 shows the plain sparkle and texture 6 the tiles, so both looks of the pad are
    // pictured.
    for (int number : {1, 6}) {
        scene->starLightNo = number;
        scene->showColorPadStarLight();
        snapshot("starlight-" + std::to_string(number));
        tapOutside();
    }
}

} // namespace
