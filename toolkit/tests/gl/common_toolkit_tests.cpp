// CommonToolkit's bottom bars on the headless GL context: where they sit, what they let
// through, and the colouring bar's tiles read back.

#include "toolkit/bars/common_toolkit.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/core/array.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

namespace {

using tktest::kBlue;
using tktest::kRed;

// A fixture whose helper draws the sprite sheet at run time, so the tile tests know the expected
// colour at a given pixel. The home bar tests don't call it and write their own plain images
// instead.
class CommonToolkitTest : public tktest::ToolkitGLTest {
protected:
    // A sheet holding the frame "tools-bottom.png": 128 x 114, red on its left half, blue on
    // its right, beside an unrelated green frame.
    void loadToolsSheet() {
        // The paste boxes exclude their right and bottom edges, so red fills x 0 to 63 and blue 64
        // to 127. The green around them would show up in a pixel check if the frame were cut too
        // large or from the wrong place.
        const hltest::CommandResult result = hltest::runPython(
            R"(
import plistlib, sys
from PIL import Image
root = sys.argv[1]
sheet = Image.new("RGBA", (432, 432), (0, 255, 0, 255))
sheet.paste((255, 0, 0, 255), (0, 0, 64, 114))
sheet.paste((0, 0, 255, 255), (64, 0, 128, 114))
sheet.save(root + "/maintools.png")
def frame(x, y, w, h):
    return {"frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h), "rotated": False, "offset": "{0,0}",
            "sourceSize": "{%d,%d}" % (w, h)}
info = {"frames": {"tools-bottom.png": frame(0, 0, 128, 114), "other.png": frame(200, 200, 32, 32)},
        "metadata": {"format": 1, "textureFileName": "maintools.png", "size": "{432,432}"}}
with open(root + "/maintools.plist", "wb") as out:
    plistlib.dump(info, out, fmt=plistlib.FMT_XML)
)",
            {m_dir.path()});
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes
        // on without the frame and fails at its own checks.
        ASSERT_EQ(result.exitCode, 0) << result.output;
        ASSERT_TRUE(
            eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("maintools.plist"));
    }
};

TEST_F(CommonToolkitTest, HomeBarSwallowsTheTouchesOnIt) {
    writeImage("imgs/home/bottom_bg.png", {240, 240, 240, 255}, 768, 114);
    writeImage("red.png", kRed, 100, 100);
    int behindClicks = 0;
    TZSprite* behind = TZSprite::create("red.png");
    ASSERT_NE(behind, nullptr);
    // 50 .. 150 high: partly behind the bar.
    behind->setPosition(eng::Point(384, 100));
    // The counter is captured by reference, so it has to outlive the touches sent below.
    behind->setOnClick([&behindClicks](eng::Node*, eng::Touch*) { ++behindClicks; });
    scene()->addChild(behind);

    TZSprite* bar = CommonToolkit::createBottomToolbarBgSprite();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getAnchorPoint(), eng::Point(0.5f, 0));
    EXPECT_EQ(bar->getPosition(), eng::Point(384, 0));
    EXPECT_TRUE(bar->clickAble);
    EXPECT_TRUE(bar->swallowTouches);
    EXPECT_EQ(bar->touchPriority, -127);
    // Order 1 puts the bar over the red node, which is why the pixel read below is the bar's grey.
    scene()->addChild(bar, 1);
    stepFrame();

    // Height 60 lies in the bar (0 to 114) and in the red node (50 to 150), so the count stays 0
    // only if the bar keeps the touch.
    touchBegin(0, 384, 60);
    stepFrame();
    // Read between touch begin and touch end, because a pressed look would be visible only while
    // the finger is down.
    EXPECT_EQ(pixel(384, 60), (eng::Color4B{240, 240, 240, 255})) << "no pressed look";
    touchEnd(0, 384, 60);
    stepFrame();
    EXPECT_EQ(behindClicks, 0);

    // Above the bar the node behind it is reached.
    tap(384, 130);
    // Height 130 is above the bar's top at 114 but still below the red node's top at 150.
    stepFrame();
    EXPECT_EQ(behindClicks, 1);
}

TEST_F(CommonToolkitTest, HomeBarWithoutItsImageIsRefused) {
    // The capture has to exist before the call, or the message would be missed.
    hltest::LogCapture log;
    EXPECT_EQ(CommonToolkit::createBottomToolbarBgSprite(), nullptr);
    EXPECT_TRUE(log.contains("createBottomToolbarBgSprite: cannot load imgs/home/bottom_bg.png"));
}

TEST_F(CommonToolkitTest, ColouringBarRepeatsItsTileSixTimes) {
    loadToolsSheet();
    TZLayer* bar = CommonToolkit::createColoringBottomToolbarBgLayer(255);
    ASSERT_NE(bar, nullptr);
    // Six tiles of 128 make the width of 768; the height is that of one tile.
    EXPECT_EQ(bar->getContentSize(), eng::Size(768, 114));
    EXPECT_EQ(bar->getChildrenCount(), 6u);
    EXPECT_TRUE(bar->customizeTouchRectOn);
    EXPECT_EQ(bar->getCustomizeTouchRect(), eng::Rect(0, 0, 768, 114));
    EXPECT_FALSE(bar->getIncludeChildrenForRect());
    // At x 384 the 768 wide bar is expected to cover x 0 to 768, so tile 0 starts at the left edge
    // of the screen.
    bar->setPosition(eng::Point(384, 0));
    scene()->addChild(bar);
    stepFrame();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The samples keep about 2 pixels from the tile's edges and from the seam at 64. For i =
        // 2, left is 256: red is read at 258 and 318, blue at 322 and 382.
        const float left = 128.0f * static_cast<float>(i);
        EXPECT_EQ(pixel(left + 2, 2), kRed);
        EXPECT_EQ(pixel(left + 62, 111), kRed);
        EXPECT_EQ(pixel(left + 66, 57), kBlue);
        EXPECT_EQ(pixel(left + 126, 111), kBlue);
    }
    EXPECT_EQ(pixel(384, 116), (eng::Color4B{0, 0, 0, 255})) << "nothing above 114";
}

TEST_F(CommonToolkitTest, ColouringBarTilesTakeTheOpacityBehindTheBarsContent) {
    loadToolsSheet();
    TZLayer* bar = CommonToolkit::createColoringBottomToolbarBgLayer(128);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getChildrenCount(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        auto* child = static_cast<eng::Node*>(bar->getChildren()->objectAtIndex(i));
        EXPECT_EQ(child->getOpacity(), 128);
        // With a negative order the tiles are drawn before children added at the default order 0.
        EXPECT_EQ(child->getZOrder(), -1);
        EXPECT_EQ(child->getAnchorPoint(), eng::Point(0, 0));
    }
}

// Unlike the home bar, this one still returns a layer when its picture is missing, only without
// children. The test relies on the shared frame cache holding no "tools-bottom.png" from an
// earlier test.
TEST_F(CommonToolkitTest, ColouringBarWithoutItsFrameHasNoTiles) {
    hltest::LogCapture log;
    TZLayer* bar = CommonToolkit::createColoringBottomToolbarBgLayer(255);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getChildrenCount(), 0u);
    EXPECT_TRUE(
        log.contains("createColoringBottomToolbarBgLayer: no sprite frame tools-bottom.png"));
}

} // namespace
