// The medium panel and the main menu panels, with generated stand-ins for the packaged images.
#include "toolkit/bars/coloring_common.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "engine/io/file_utils.h"
#include "engine/render/scale9_sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tktest::kBlack;
using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;

// Checks the panel and menu builders by geometry, touches, drawn pixels and log lines. The fixture
// writes small flat-coloured images under the names the builders load, so a drawn colour tells
// which file was used. menuButtons holds the expected layout of each menu type; the layout test
// compares positions with it and the packaged-image test only its length. That last test switches
// to the built resources instead of the generated ones.
bool near(const eng::Color4B& a, const eng::Color4B& b) {
    // Allows 2 steps per channel and ignores alpha: 253 matches 255, 252 does not.
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

class ColoringCommonTest : public tktest::ToolkitGLTest {
protected:
    // The test framework constructs a new fixture for each test, so the images are written anew
    // before every one.
    ColoringCommonTest() {
        writeImage(Common::getDialogTopFileName(), kRed, 30, 33);
        writeImage(Common::getDialogBottomFileName(), kBlue, 30, 8);
        // The two backgrounds differ in colour so that the fill test can tell them apart: green
        // for the plain one, red for the white one.
        writeImage("imgs/coloring/menu/bg9s.png", kGreen, 48, 48);
        writeImage("imgs/coloring/menu/bg9s_white.png", kRed, 48, 48);
        writeImage("imgs/coloring/menu/bgline.png", kBlack, 4, 2);
        writeImage("imgs/coloring/menu/bgline_white.png", kBlack, 4, 2);
        // These are file names, not button keys: "save", "exit" and "size" do not appear as keys
        // in menuButtons.
        for (const char* icon :
             {"gallery", "share", "camera", "replay", "clear", "coloring", "inspired", "save",
              "exit", "itext", "refphoto", "size", "rotate", "info", "help"}) {
            writeImage(std::string("imgs/coloring/menu/") + icon + ".png", {255, 255, 255, 255}, 80,
                       70);
        }
    }

    static int countTagged(eng::Node* node, int tag) {
        int count = 0;
        for (eng::Object* child : node->getChildren()->snapshot()) {
            // Adds 1 for a matching tag and 0 otherwise, looking at direct children only.
            count += static_cast<eng::Node*>(child)->getTag() == tag;
        }
        return count;
    }
};

TEST_F(ColoringCommonTest, TheMediumPanelDragsOnlyByItsBand) {
    TZLayer* panel = TZLayer::create();
    panel->clickAble = true;
    panel->swallowTouches = true;
    ColoringCommon::setColorPadMediumLayerBg(panel, 0, false, 400, 300, 60);
    scene()->addChild(panel);
    // Read after placement, so the checks below measure movement and do not depend on the window
    // size.
    const eng::Point start = panel->getPosition();
    // Panel point (x, y) in the window: the panel is centred with scale 1.
    auto at = [&](float x, float y) { return panel->convertToWorldSpace(eng::Point(x, y)); };

    // In a panel 300 high, y 200 lies outside the draggable band and the y 250 used next lies
    // inside it. The x and the movement are the same in both drags, so only the starting height
    // decides.
    eng::Point low = at(200, 200);
    touchBegin(0, low.x, low.y);
    touchMove(0, low.x + 40, low.y + 30);
    touchEnd(0, low.x + 40, low.y + 30);
    EXPECT_EQ(panel->getPosition(), start);

    eng::Point high = at(200, 250);
    touchBegin(0, high.x, high.y);
    touchMove(0, high.x + 40, high.y + 30);
    touchEnd(0, high.x + 40, high.y + 30);
    EXPECT_EQ(panel->getPosition(), start + eng::Point(40, 30));

    // Converted again because the panel has moved by (40, 30), which puts the same panel point
    // elsewhere in the window. This drag also shows that the successful one left no dragging state
    // behind.
    low = at(200, 200);
    touchBegin(0, low.x, low.y);
    touchMove(0, low.x + 40, low.y);
    touchEnd(0, low.x + 40, low.y);
    EXPECT_EQ(panel->getPosition(), start + eng::Point(40, 30));
}

TEST_F(ColoringCommonTest, TheMediumPanelIsPlacedByRotationAndEdge) {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size window = director->getWinSize();
    const eng::Point origin = director->getVisibleOrigin();
    struct Case {
        float rotation;
        bool atEdge;
        eng::Point anchor;
        eng::Point position;
    };
    // At the edge, the anchor is the middle of the panel's bottom side. Turned by -90 that side
    // lies along the right of the window, by 90 along the left, and unturned along the bottom
    // above the safe area. The last case repeats -90 away from the edge, so the centred result
    // comes from atEdge alone.
    for (const Case& c :
         {Case{-90, true, {0.5f, 0}, {window.width - origin.x, window.height / 2}},
          Case{90, true, {0.5f, 0}, {origin.x, window.height / 2}},
          Case{0, true, {0.5f, 0}, {window.width / 2, TZUtils::getSafeAreaInset().origin.y}},
          Case{-90, false, {0.5f, 0.5f}, {window.width / 2, window.height / 2}}}) {
        TZLayer* panel = TZLayer::create();
        ColoringCommon::setColorPadMediumLayerBg(panel, c.rotation, c.atEdge, 400, 300, 60);
        EXPECT_EQ(panel->getAnchorPoint(), c.anchor) << c.rotation << c.atEdge;
        EXPECT_EQ(panel->getPosition(), c.position) << c.rotation << c.atEdge;
        // The expected positions are those of the anchor point, which holds only while this flag
        // is off.
        EXPECT_FALSE(panel->isIgnoreAnchorPointForPosition());
        EXPECT_FLOAT_EQ(panel->getRotation(), c.rotation);
        EXPECT_FLOAT_EQ(panel->getScale(), TO_SCALE_WIDTH_IF_LT_I5);
        EXPECT_EQ(panel->getContentSize(), eng::Size(400, 300));
        EXPECT_EQ(panel->getCustomizeTouchRect(), eng::Rect(0, 0, 400, 300));
        EXPECT_TRUE(panel->customizeTouchRectInNode);
    }
}

TEST_F(ColoringCommonTest, TheMediumPanelBackgroundsAreReplacedOnASecondCall) {
    TZLayer* panel = TZLayer::create();
    // An unrelated child, which must survive the second call: only the two backgrounds may be
    // replaced.
    eng::Node* other = eng::Node::create();
    panel->addChild(other);
    ColoringCommon::setColorPadMediumLayerBg(panel, 0, false, 400, 300, 60);
    ColoringCommon::setColorPadMediumLayerBg(panel, 0, false, 500, 320, 60);
    EXPECT_EQ(countTagged(panel, ColoringCommon::kMediumTopTag), 1);
    EXPECT_EQ(countTagged(panel, ColoringCommon::kMediumBottomTag), 1);
    EXPECT_EQ(other->getParent(), panel);

    auto* top =
        dynamic_cast<eng::Scale9Sprite*>(panel->getChildByTag(ColoringCommon::kMediumTopTag));
    auto* bottom =
        dynamic_cast<eng::Scale9Sprite*>(panel->getChildByTag(ColoringCommon::kMediumBottomTag));
    // Stops the test here if the child is missing or of another type, before the pointers are
    // used.
    ASSERT_NE(top, nullptr);
    ASSERT_NE(bottom, nullptr);
    // These follow the second call's 500 by 320; backgrounds left from the first call would be 400
    // wide. The heights add up to 320. The top piece hangs from y 319 and so reaches down to 69,
    // overlapping the bottom piece, which ends at 70, by one unit.
    EXPECT_EQ(top->getContentSize(), eng::Size(500, 250));
    EXPECT_EQ(top->getAnchorPoint(), eng::Point(0, 1));
    EXPECT_EQ(top->getPosition(), eng::Point(0, 319));
    EXPECT_EQ(top->getZOrder(), -1);
    // Measured in the generated 30 by 33 image: 8 columns stay fixed on each side (8 + 14 + 8 =
    // 30), and 17 and 8 rows around the 8 that stretch.
    EXPECT_EQ(top->getCapInsets(), eng::Rect(8, 17, 14, 8));
    EXPECT_EQ(bottom->getContentSize(), eng::Size(500, 70));
    EXPECT_EQ(bottom->getAnchorPoint(), eng::Point(0, 0));
    EXPECT_EQ(bottom->getPosition(), eng::Point(0, 0));
    EXPECT_EQ(bottom->getZOrder(), -1);
    // In the 30 by 8 image this leaves 4 columns on each side, with 1 and 4 rows around the 3 that
    // stretch.
    EXPECT_EQ(bottom->getCapInsets(), eng::Rect(4, 1, 22, 3));
}

// A button's key in the menu and its expected position in menu units.
struct Expected {
    const char* name;
    int x;
    int y;
};

// Type 4 is the small menu with five buttons and no bottom row. The others share four buttons at
// the top and six in the bottom row, and differ in the row at y 185. The totals for types 1 to 5
// are 14, 13, 14, 5 and 12.
std::vector<Expected> menuButtons(int type) {
    if (type == 4) {
        return {{"gallery", 135, 217},
                {"share", 135, 175},
                {"camera", 135, 133},
                {"saveandexit", 135, 77},
                {"exitwithoutsaving", 135, 35}};
    }
    std::vector<Expected> buttons{
        {"gallery", 163, 367}, {"share", 163, 325}, {"camera", 163, 283}, {"replay", 163, 241}};
    if (type == 1) {
        buttons.push_back({"clear", 96, 185});
        buttons.push_back({"inspired", 218, 185});
    } else if (type == 2) {
        buttons.push_back({"clear", 163, 185});
    } else if (type == 3) {
        buttons.push_back({"clear", 108, 185});
        buttons.push_back({"coloring", 216, 185});
    }
    // Type 5 has no row at y 185, so everything below moves up by 42: 129 becomes 171 and 31
    // becomes 73. The last full-width button sits another 42 below the save one, at 87 or 129.
    const int save = type <= 3 ? 129 : 171;
    const int row = type <= 3 ? 31 : 73;
    buttons.push_back({"saveandexit", 163, save});
    buttons.push_back({"exitwithoutsaving", 163, save - 42});
    for (const Expected& bottom :
         {Expected{"itext", 46, row}, Expected{"refphoto", 92, row}, Expected{"resize", 138, row},
          Expected{"rotate", 184, row}, Expected{"info", 230, row}, Expected{"help", 276, row}}) {
        buttons.push_back(bottom);
    }
    return buttons;
}

TEST_F(ColoringCommonTest, MainMenusByType) {
    // Each channel is mirrored, so 40 becomes 215. The casts are needed because the subtraction
    // gives an int, which braces do not narrow silently.
    const eng::Color3B inverse{static_cast<uint8_t>(255 - UI_COLOR.r),
                               static_cast<uint8_t>(255 - UI_COLOR.g),
                               static_cast<uint8_t>(255 - UI_COLOR.b)};
    for (int type = 1; type <= 5; ++type) {
        for (bool white : {true, false}) {
            TZLayerPList* menu = ColoringCommon::createMenuLayerPlist(type, white);
            ASSERT_NE(menu, nullptr);
            const float width = type == 4 ? 270 : 326;
            EXPECT_EQ(menu->getContentSize(),
                      type == 4 ? eng::Size(270, 250) : eng::Size(326, 400));
            const std::vector<Expected> buttons = menuButtons(type);
            // The loop below looks buttons up by key and would not notice an extra one; the count
            // does.
            EXPECT_EQ(menu->getSubNodeCount(), static_cast<int>(buttons.size())) << type;
            for (const Expected& e : buttons) {
                TZSprite* button = menu->getSubSpriteByKey(e.name);
                ASSERT_NE(button, nullptr) << type << " " << e.name;
                EXPECT_EQ(button->getPosition(),
                          eng::Point(static_cast<float>(e.x), static_cast<float>(e.y)))
                    << type << " " << e.name;
                EXPECT_FLOAT_EQ(button->getScale(), 0.5f);
                // The bottom row is recognised by its height, 31 for types 1 to 3 and 73 for type
                // 5. Its buttons are expected at opacity 200, the rest at 255.
                const bool bottomRow = type != 4 && e.y == (type <= 3 ? 31 : 73);
                EXPECT_EQ(button->getOpacity(), bottomRow ? 200 : 255) << type << " " << e.name;
                // A menu whose background agrees with the application's setting is tinted with the
                // interface colour, the opposite one with its inverse.
                EXPECT_EQ(button->getColor(), white == UI_BG_WHITE ? UI_COLOR : inverse);
            }
            int separators = 0;
            for (eng::Object* object : menu->getChildren()->snapshot()) {
                auto* child = static_cast<eng::Node*>(object);
                // Separators are plain engine sprites while the buttons are toolkit sprites, so
                // the type alone tells them apart.
                if (dynamic_cast<eng::Sprite*>(child) && !dynamic_cast<TZSprite*>(child)) {
                    ++separators;
                    // The line image is 4 wide, so a quarter of the target width is the scale:
                    // (326 - 40) * 0.25 = 71.5, drawn 286 wide with 20 free on each side.
                    EXPECT_FLOAT_EQ(child->getScaleX(), (width - 40) * 0.25f);
                    EXPECT_FLOAT_EQ(child->getScaleY(), 1);
                    EXPECT_FLOAT_EQ(child->getPositionX(), width / 2);
                }
            }
            EXPECT_EQ(separators, type == 4 ? 1 : 3) << type;
        }
    }
}

TEST_F(ColoringCommonTest, TheMenuBackgroundFillsThePanelExactly) {
    for (bool white : {true, false}) {
        TZLayerPList* menu = ColoringCommon::createMenuLayerPlist(326, 400, white);
        ASSERT_NE(menu, nullptr);
        menu->setPosition(384, 512);
        scene()->addChild(menu);
        // A frame has to be drawn before its pixels can be read.
        stepFrame();
        const eng::Color4B fill = white ? kRed : kGreen;
        // The menu is centred on (384, 512), so half of 326 and of 400 give its corner (221, 312),
        // and the far edges are 547 and 712. Those edges are exclusive: the last filled pixels are
        // 546 and 711, hence the - 1 at the inner corners.
        const float left = 384 - 163;
        const float bottom = 512 - 200;
        const float right = left + 326;
        const float top = bottom + 400;
        for (const eng::Point& inside :
             {eng::Point(left, bottom), eng::Point(right - 1, bottom), eng::Point(left, top - 1),
              eng::Point(right - 1, top - 1)}) {
            EXPECT_TRUE(near(pixel(inside.x, inside.y), fill)) << inside.x << "," << inside.y;
        }
        for (const eng::Point& outside :
             {eng::Point(left - 1, bottom - 1), eng::Point(right, bottom - 1),
              eng::Point(left - 1, top), eng::Point(right, top)}) {
            EXPECT_TRUE(near(pixel(outside.x, outside.y), kBlack)) << outside.x << "," << outside.y;
        }
        EXPECT_EQ(menu->getCustomizeTouchRect(), eng::Rect(0, 0, 326, 400));
        // Taken out so that the second pass does not draw over the first menu.
        menu->removeFromParent();
    }
}

TEST_F(ColoringCommonTest, AMissingButtonImageIsLoggedAndLeftOut) {
    hltest::LogCapture log;
    TZLayerPList* menu = ColoringCommon::createMenuLayerPlist(100, 100, true);
    // The name must reach the log and null must come back, and the count below shows that no
    // half-made button stayed in the menu.
    EXPECT_EQ(ColoringCommon::addMenuButton(menu, "x", "absent.png", 1, 2, 1, true), nullptr);
    EXPECT_TRUE(log.containsFragment("absent.png"));
    EXPECT_EQ(menu->getSubNodeCount(), 0);
}

TEST_F(ColoringCommonTest, ThePackagedImagesBuildEveryMenuWithoutComplaint) {
    eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
    // The generated images use the same names, so textures already cached from them could stand in
    // for the packaged ones.
    clearCaches();
    // Starts after the switch, so only lines logged while building the menus and the panel count.
    hltest::LogCapture log;
    for (int type = 1; type <= 5; ++type) {
        for (bool white : {true, false}) {
            TZLayerPList* menu = ColoringCommon::createMenuLayerPlist(type, white);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->getSubNodeCount(), static_cast<int>(menuButtons(type).size()));
        }
    }
    TZLayer* panel = TZLayer::create();
    ColoringCommon::setColorPadMediumLayerBg(panel, 0, true, 400, 300, 60);
    EXPECT_NE(panel->getChildByTag(ColoringCommon::kMediumTopTag), nullptr);
    EXPECT_NE(panel->getChildByTag(ColoringCommon::kMediumBottomTag), nullptr);
    // No missing image and no cap insets clamped into a too small image.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

} // namespace
