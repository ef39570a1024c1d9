// Common's tip bubble on the headless GL context, read back frame by frame.

#include "app/base/app_globals.h"
#include "app/services/common.h"

#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Shows tips through Common::showTipInfo, steps the test clock and judges the result by counting
// tagged children of the scene and by reading pixels back. The fixture writes a bubble image into
// a temporary folder and makes that the resource root, so the tip loads a picture of known size
// and colour. A white bubble takes on the tint exactly, which lets the tests compare whole
// colours.
constexpr eng::Color3B kGrey{128, 128, 128};
constexpr eng::Color3B kBlackText{0, 0, 0};

class CommonTipInfo : public hltest::GLTest {
protected:
    CommonTipInfo() {
        resetAppGlobalsForTests();
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        // A bubble texture left in the cache by an earlier test could be served without touching
        // the file, and the missing-image test relies on the file being needed.
        eng::TextureCache::getInstance()->removeAllTextures();
        // A white 200 x 80 bubble: 100 x 40 on screen at half scale.
        std::vector<unsigned char> white(200 * 80 * 4, 255);
        auto* image = new eng::Image();
        EXPECT_TRUE(image->initWithRawData(white.data(), 200, 80));
        std::filesystem::create_directories(m_dir.file("imgs/coloring"));
        EXPECT_TRUE(image->saveToFile(m_dir.file("imgs/coloring/tipinfobg.png")));
        image->release();
    }
    ~CommonTipInfo() override {
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::FileUtils::resetForTests();
    }

    // Adding half a unit aims at the centre of the pixel, away from the edge it shares with its
    // neighbour.
    eng::Color4B at(float x, float y) const { return pixelAt({x + 0.5f, y + 0.5f}); }

    // Pixels darker than the tint inside the bubble: the label's.
    int darkPixels() const {
        // The scanned area, x 340 to 427 and y 500 to 523, lies within the bubble's 334 to 434 by
        // 492 to 532. The grey tint reads 128, so a red value under 100 comes from the black text.
        int dark = 0;
        for (float x = 340; x < 428; x += 1) {
            for (float y = 500; y < 524; y += 1) {
                dark += at(x, y).r < 100 ? 1 : 0;
            }
        }
        return dark;
    }

    int tipCount() const {
        int count = 0;
        for (unsigned i = 0; i < scene()->getChildrenCount(); ++i) {
            auto* child = static_cast<eng::Node*>(scene()->getChildren()->objectAtIndex(i));
            count += child->getTag() == Common::kTagTipInfo ? 1 : 0;
        }
        return count;
    }
};

TEST_F(CommonTipInfo, FadesInStaysFadesOutAndGoes) {
    Common::showTipInfo(scene(), {384, 512}, "Hi there", 5, kBlackText, kGrey, 1.0f);
    ASSERT_EQ(tipCount(), 1);
    eng::Node* tip = scene()->getChildByTag(Common::kTagTipInfo);
    EXPECT_EQ(tip->getZOrder(), 5);
    EXPECT_FLOAT_EQ(tip->getScale(), 0.5f);

    stepFrame();
    EXPECT_LT(at(340, 496).r, 60) << "faded out at the start";
    stepSeconds(0.4);
    // The tinted bubble, 100 x 40 around the position, and its label inside.
    EXPECT_EQ(at(336, 494), (eng::Color4B{128, 128, 128, 255}));
    EXPECT_EQ(at(430, 529), (eng::Color4B{128, 128, 128, 255}));
    EXPECT_EQ(at(332, 512), (eng::Color4B{0, 0, 0, 255})) << "left of the bubble";
    EXPECT_GT(darkPixels(), 20) << "the label";

    // The 1.0 second passed to showTipInfo does not include the fades: about 1.3 seconds after the
    // start the tip is still a child, and it is gone by about 1.55.
    stepSeconds(0.9);
    EXPECT_EQ(tipCount(), 1) << "still there during the fade-out";
    stepSeconds(0.25);
    EXPECT_EQ(tipCount(), 0);
    // The node is already removed, but the picture changes with the next drawn frame.
    stepFrame();
    EXPECT_EQ(at(336, 494), (eng::Color4B{0, 0, 0, 255}));
}

TEST_F(CommonTipInfo, ASecondTipReplacesTheFirstAndAnEmptyOneLeavesIt) {
    Common::showTipInfo(scene(), {384, 512}, "first", 1, kBlackText, kGrey, 2.0f);
    eng::Node* first = scene()->getChildByTag(Common::kTagTipInfo);
    Common::showTipInfo(scene(), {384, 512}, "second", 1, kBlackText, kGrey, 2.0f);
    EXPECT_EQ(tipCount(), 1);
    eng::Node* second = scene()->getChildByTag(Common::kTagTipInfo);
    EXPECT_NE(second, first);

    Common::showTipInfo(scene(), {384, 512}, "", 1, kBlackText, kGrey, 2.0f);
    EXPECT_EQ(tipCount(), 1);
    EXPECT_EQ(scene()->getChildByTag(Common::kTagTipInfo), second);
}

TEST_F(CommonTipInfo, AMissingBubbleImageShowsNothing) {
    // The constructor has just written this file and emptied the cache, so deleting it here leaves
    // showTipInfo nothing to load.
    std::filesystem::remove(m_dir.file("imgs/coloring/tipinfobg.png"));
    hltest::LogCapture log;
    Common::showTipInfo(scene(), {384, 512}, "text", 1, kBlackText, kGrey, 1.0f);
    EXPECT_EQ(tipCount(), 0);
    EXPECT_TRUE(log.contains("showTipInfo: cannot load imgs/coloring/tipinfobg.png"));
}

} // namespace
