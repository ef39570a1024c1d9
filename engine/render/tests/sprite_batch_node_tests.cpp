/*
 * Tests a node that holds sprites sharing one texture: capacity and growth, child order, refusal
 * of unsuitable children, and changes of texture. Python scripts write the images into the folder
 * that serves as resource root, so they must run before a sprite or batch is created from those
 * files. The drawing tests put the batch in the scene, change its sprites, call stepFrame and only
 * then read pixels. One test compares a whole grid with its sheet in Python; the others probe
 * single pixels where quadrants overlap.
 */
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using spritetest::kBlack;
using spritetest::kBlue;
using spritetest::kGreen;
using spritetest::kRed;

// The colour-block sheet: 45 rows of 13 frames of 10 x 10 pixels.
constexpr int kRows = 45;
constexpr int kColumns = 13;
constexpr int kFrameSize = 10;
// On screen each frame sits in a 12 x 12 cell from (20, 20), row 0 at the bottom.
constexpr int kCell = 12;
// The grid spans 13 * 12 = 156 by 45 * 12 = 540 pixels, so it ends at (176, 560). Each cell keeps
// 2 empty pixels to the right of and above its frame.
constexpr int kOrigin = 20;

class SpriteBatchNodeTest : public spritetest::SpriteFixture {
protected:
    // blocks.png (opaque noise) and blocks.plist in the sprite-frame cache's sheet format, one
    // frame "block_r_c.png" per cell.
    void writeBlockSheet() {
        // The sheet is 130 x 450 pixels with row 0 at its top; frame (2, 3), for example, has the
        // rect {{30,20},{10,10}}. Red starts at 1, so no sheet pixel equals the black background
        // and a frame that isn't drawn can't pass as a match.
        python(R"(
import plistlib, random, sys
from PIL import Image
root, rows, cols, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(585)
img = Image.new("RGBA", (cols * size, rows * size))
img.putdata([(rnd.randrange(1, 256), rnd.randrange(256), rnd.randrange(256), 255)
             for _ in range(cols * size * rows * size)])
img.save(root + "/blocks.png")
frames = {}
for r in range(rows):
    for c in range(cols):
        frames["block_%d_%d.png" % (r, c)] = {
            "frame": "{{%d,%d},{%d,%d}}" % (c * size, r * size, size, size),
            "rotated": False, "offset": "{0,0}", "sourceSize": "{%d,%d}" % (size, size)}
sheet = {"frames": frames, "metadata": {"format": 1, "textureFileName": "blocks.png",
                                        "size": "{%d,%d}" % (cols * size, rows * size)}}
with open(root + "/blocks.plist", "wb") as out:
    plistlib.dump(sheet, out)
)",
               {std::to_string(kRows), std::to_string(kColumns), std::to_string(kFrameSize)});
    }
};

// Starts far below the needed capacity, adds 585 children one by one, and compares the result with
// the sheet pixel by pixel, so a child lost or misplaced while the batch grows shows up as a
// difference.
TEST_F(SpriteBatchNodeTest, FiveHundredEightyFiveFramesGrowTheCapacityAndMatchTheSheet) {
    writeBlockSheet();
    // The frames must be registered before createWithSpriteFrameName can look them up. The plist
    // names blocks.png, the file the batch is created from, because a batch takes only sprites
    // that show its own texture.
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("blocks.plist"));
    eng::SpriteBatchNode* batch = eng::SpriteBatchNode::create("blocks.png", 29);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), 29u);
    EXPECT_EQ(batch->getTexture(), eng::TextureCache::getInstance()->textureForKey("blocks.png"));
    scene()->addChild(batch);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            eng::Sprite* block = eng::Sprite::createWithSpriteFrameName(
                "block_" + std::to_string(r) + "_" + std::to_string(c) + ".png");
            ASSERT_NE(block, nullptr);
            block->setAnchorPoint({0, 0});
            // With the anchor at the bottom left and whole-number positions, frames land on the
            // pixel grid unscaled, which the exact comparison relies on. The last one, row 44 and
            // column 12, sits at (164, 548).
            block->setPosition(float(kOrigin + c * kCell), float(kOrigin + r * kCell));
            batch->addChild(block, 0, r * kColumns + c);
            // The 30th child is the first that doesn't fit into 29 places, so the capacity must
            // have grown by the time addChild returns.
            if (batch->getChildrenCount() == 30) {
                EXPECT_GT(batch->getCapacity(), 29u);
            }
        }
    }
    EXPECT_EQ(batch->getChildrenCount(), 585u);
    EXPECT_GE(batch->getCapacity(), 585u);
    stepFrame();

    // The box includes the gaps between the frames. The script expects them black, so a frame
    // drawn too large fails as well.
    eng::Image* shown = readRect(kOrigin, kOrigin, kColumns * kCell, kRows * kCell);
    ASSERT_NE(shown, nullptr);
    const std::string path = saveArtefact(shown, "blocks");
    const std::string diff = python(R"(
import sys
import numpy as np
from PIL import Image
root, path = sys.argv[1], sys.argv[2]
rows, cols, size, cell = map(int, sys.argv[3:7])
sheet = Image.open(root + "/blocks.png").convert("RGB")
got = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
want = np.zeros_like(got)
height = rows * cell
for r in range(rows):
    for c in range(cols):
        # Row 0 of the batch is at the bottom of the screen, so at the end of the read-back.
        top = height - r * cell - size
        want[top:top + size, c * cell:c * cell + size] = np.asarray(
            sheet.crop((c * size, r * size, c * size + size, r * size + size)), dtype=np.int32)
bad = np.argwhere(np.abs(got - want).max(axis=2) > 0)
print("ok" if len(bad) == 0 else "%d pixels differ, first at %s" % (len(bad), bad[0]))
)",
                                    {path, std::to_string(kRows), std::to_string(kColumns),
                                     std::to_string(kFrameSize), std::to_string(kCell)});
    EXPECT_EQ(diff, "ok\n");

    batch->removeAllChildren();
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    stepFrame();
    // The middle of frame (0, 0), which showed noise before; black means the removed children are
    // no longer drawn.
    EXPECT_EQ(pixel(kOrigin + 5, kOrigin + 5), kBlack);
}

class QuadrantBatchTest : public SpriteBatchNodeTest {
protected:
    // The base constructors have already set the resource root, so both files can be loaded in the
    // test body. quad.png is 64 x 64 with 32-pixel quadrants, other.png 32 x 32 with 16-pixel
    // ones.
    QuadrantBatchTest() {
        writeQuadrants("quad.png");
        writeQuadrants("other.png", 32);
    }

    // A 32 x 32 quadrant of the batch's texture at (100, 100), anchored at its bottom left.
    eng::Sprite* quadrant(eng::SpriteBatchNode* batch, int column, int row) {
        // Column and row count from the top left of the image: (0, 0) is red, (1, 0) green, (0, 1)
        // blue and (1, 1) yellow. The texture comes from the batch, so the batch accepts the
        // sprite.
        eng::Sprite* sprite = eng::Sprite::createWithTexture(
            batch->getTexture(), eng::Rect(float(column * 32), float(row * 32), 32, 32));
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition({100, 100});
        return sprite;
    }
};

// Three sprites cover the same square, so the pixel at its middle tells which one is drawn last.
TEST_F(QuadrantBatchTest, ChildrenDrawInZOrderAndCanBeHiddenAndTinted) {
    eng::SpriteBatchNode* batch = eng::SpriteBatchNode::create("quad.png");
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getCapacity(), eng::SpriteBatchNode::kDefaultCapacity);
    scene()->addChild(batch);
    eng::Sprite* red = quadrant(batch, 0, 0);
    eng::Sprite* green = quadrant(batch, 1, 0);
    eng::Sprite* blue = quadrant(batch, 0, 1);
    // The z values differ from the order of adding: green is added after red but lies below it.
    batch->addChild(red, 2);
    batch->addChild(green, 1);
    batch->addChild(blue, 3);
    ASSERT_EQ(batch->getChildrenCount(), 3u);

    // The steps build on each other and can't be reordered. Blue, for example, is shown again with
    // z 3 after green has moved to 5, so green stays on top.
    const struct {
        const char* step;
        void (*change)(eng::Sprite* red, eng::Sprite* green, eng::Sprite* blue);
        eng::Color4B shown;
    } steps[] = {
        {"top z", [](eng::Sprite*, eng::Sprite*, eng::Sprite*) {}, kBlue},
        {"top hidden", [](eng::Sprite*, eng::Sprite*, eng::Sprite* b) { b->setVisible(false); },
         kRed},
        {"tinted",
         [](eng::Sprite* r, eng::Sprite*, eng::Sprite*) {
             r->setColor({128, 0, 0});
         },
         eng::Color4B{128, 0, 0, 255}},
        {"reordered",
         [](eng::Sprite*, eng::Sprite* g, eng::Sprite*) { g->getParent()->reorderChild(g, 5); },
         kGreen},
        {"shown again", [](eng::Sprite*, eng::Sprite*, eng::Sprite* b) { b->setVisible(true); },
         kGreen},
        {"all hidden",
         [](eng::Sprite* r, eng::Sprite* g, eng::Sprite* b) {
             r->setVisible(false);
             g->setVisible(false);
             b->setVisible(false);
         },
         kBlack},
    };
    for (const auto& s : steps) {
        s.change(red, green, blue);
        stepFrame();
        EXPECT_EQ(pixel(116, 116), s.shown) << s.step;
        // One pixel left of the sprites, which start at x = 100, so nothing may be drawn here in
        // any step.
        EXPECT_EQ(pixel(99, 116), kBlack) << s.step;
    }
}

TEST_F(QuadrantBatchTest, ChildrenOfAnotherTextureOrNoSpriteAreRefusedWithALogLine) {
    eng::SpriteBatchNode* batch = eng::SpriteBatchNode::create("quad.png", 4);
    ASSERT_NE(batch, nullptr);
    eng::Sprite* foreign = eng::Sprite::create("other.png");
    eng::Sprite* empty = eng::Sprite::create();
    eng::Node* plain = eng::Node::create();
    const struct {
        const char* name;
        eng::Node* child;
        const char* log;
    } refused[] = {{"other texture", foreign, "shows another texture than the batch's"},
                   {"no texture", empty, "shows another texture than the batch's"},
                   {"not a sprite", plain, "only sprites can be children"}};
    for (const auto& r : refused) {
        // A new capture for each case keeps the log line of one refusal from satisfying the check
        // of the next.
        hltest::LogCapture logs;
        batch->addChild(r.child, 0, 7);
        EXPECT_EQ(batch->getChildrenCount(), 0u) << r.name;
        EXPECT_EQ(r.child->getParent(), nullptr) << r.name;
        EXPECT_TRUE(logs.containsFragment(r.log)) << r.name;
    }
    // After three refusals the batch still takes a sprite of its own texture.
    batch->addChild(quadrant(batch, 0, 0));
    EXPECT_EQ(batch->getChildrenCount(), 1u);
}

// Changes the texture of a batch already in the scene, first by initialising it again and then
// with setTexture, and checks that parent and tag survive the first and that children follow the
// second.
TEST_F(QuadrantBatchTest, ReinitialisingOrRetexturingKeepsTheNodeInPlace) {
    eng::SpriteBatchNode* batch = eng::SpriteBatchNode::create("quad.png");
    ASSERT_NE(batch, nullptr);
    scene()->addChild(batch, 4, 99);
    eng::Texture2D* quad = batch->getTexture();
    batch->addChild(quadrant(batch, 1, 1));

    // The tile layer's re-use: remove the tiles, initialise again with another file.
    batch->removeAllChildren();
    ASSERT_TRUE(batch->initWithFile("other.png", 29));
    eng::Texture2D* other = eng::TextureCache::getInstance()->textureForKey("other.png");
    EXPECT_EQ(batch->getTexture(), other);
    EXPECT_EQ(batch->getCapacity(), 29u);
    EXPECT_EQ(batch->getParent(), scene());
    EXPECT_EQ(scene()->getChildByTag(99), batch);
    {
        hltest::LogCapture logs;
        // This sprite shows the texture the batch had before, so its refusal proves that addChild
        // compares with the new one.
        eng::Sprite* old = eng::Sprite::createWithTexture(quad);
        batch->addChild(old);
        EXPECT_EQ(old->getParent(), nullptr);
        EXPECT_TRUE(logs.containsFragment("another texture"));
    }
    // (16, 0, 16, 16) is other.png's green quadrant and part of quad.png's red one.
    eng::Sprite* tile = eng::Sprite::createWithTexture(other, eng::Rect(16, 0, 16, 16));
    tile->setAnchorPoint({0, 0});
    tile->setPosition({100, 100});
    batch->addChild(tile);
    stepFrame();
    EXPECT_EQ(pixel(108, 108), kGreen);

    // setTexture hands the new texture to the children, which keep their rects in pixels.
    batch->setTexture(quad);
    EXPECT_EQ(tile->getTexture(), quad);
    EXPECT_EQ(tile->getTextureRect(), eng::Rect(16, 0, 16, 16));
    stepFrame();
    // Red shows that the texture coordinates were worked out anew. The old ones, 16/32 to 32/32
    // across, would pick the right half of quad.png and still give green.
    EXPECT_EQ(pixel(108, 108), kRed);
    // Sprites of quad.png are accepted again after setTexture. This second child also sets up the
    // capacity check below.
    batch->addChild(quadrant(batch, 1, 0), -1);
    EXPECT_EQ(batch->getChildrenCount(), 2u);

    // A capacity below the children already there is raised to their number.
    ASSERT_TRUE(batch->initWithTexture(quad, 1));
    EXPECT_EQ(batch->getCapacity(), 2u);
}

// Creation from a ready texture keeps the given capacity, while a missing file or a null texture
// yields null instead of a batch.
TEST_F(QuadrantBatchTest, CreationFailuresAreLogged) {
    eng::SpriteBatchNode* byTexture = eng::SpriteBatchNode::createWithTexture(
        eng::TextureCache::getInstance()->addImage("quad.png"), 4);
    ASSERT_NE(byTexture, nullptr);
    EXPECT_EQ(byTexture->getCapacity(), 4u);
    hltest::LogCapture logs;
    EXPECT_EQ(eng::SpriteBatchNode::create("missing.png"), nullptr);
    EXPECT_TRUE(logs.containsFragment("SpriteBatchNode: no texture for missing.png"));
    EXPECT_EQ(eng::SpriteBatchNode::createWithTexture(nullptr), nullptr);
    EXPECT_TRUE(logs.containsFragment("SpriteBatchNode: no texture"));
}

} // namespace
