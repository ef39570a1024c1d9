// TZSpriteTile, TZLayerTile and TZTrackBar on the headless GL context.

#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/nodes/tz_sprite_tile.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"
#include "toolkit/widgets/tz_track_bar.h"

#include "engine/core/array.h"
#include "engine/image/image.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;
using tktest::kYellow;

// Shared ground for the tile and track bar tests: an image whose four corners differ, and a check
// that finds every copy of it on screen. A flipped, shifted or stretched copy puts a wrong colour
// at one of the sample points.
class TileTest : public tktest::ToolkitGLTest {
protected:
    // A size x size PNG of four quadrants, listed top-left, top-right, bottom-left,
    // bottom-right.
    void writeQuadrants(const std::string& name, int size, const eng::Color4B (&colors)[4]) {
        std::vector<unsigned char> pixels;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Row 0 is the top of the image. The lower half adds 2 and the right half adds 1,
                // so at size 64 the pixel x 40, y 10 takes colour 0 + 1, the top-right one.
                const eng::Color4B& c = colors[(y < size / 2 ? 0 : 2) + (x < size / 2 ? 0 : 1)];
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        auto* image = new eng::Image();
        // A failed assertion here leaves this helper, not the test that called it.
        ASSERT_TRUE(image->initWithRawData(pixels.data(), size, size, 8, false));
        EXPECT_TRUE(image->saveToFile(m_dir.file(name)));
        // Gives up the reference that new created, as the image is not handed to anything else.
        image->release();
    }

    // Every copy of the 64 x 64 quadrant image over a tile sprite whose lower-left corner is at
    // (left, bottom) and whose rect is cols x rows copies.
    void expectTiles(float left, float bottom, int cols, int rows,
                     const eng::Color4B (&colors)[4]) {
        // Screen y grows upwards but copies are counted from the top. With bottom 100 and 2 rows
        // the top is 228, and row 1 begins at 164.
        const float top = bottom + rows * 64;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                const float x = left + col * 64;
                const float y = top - row * 64;
                // Adds the copy's column and row to each failure below, which would otherwise show
                // just two colours.
                SCOPED_TRACE(testing::Message() << "copy " << col << "," << row);
                // The offsets 16 and 48 are the middles of the 32 pixel quadrants, well away from
                // the borders where linear filtering mixes colours.
                EXPECT_EQ(pixel(x + 16, y - 16), colors[0]);
                EXPECT_EQ(pixel(x + 48, y - 16), colors[1]);
                EXPECT_EQ(pixel(x + 16, y - 48), colors[2]);
                EXPECT_EQ(pixel(x + 48, y - 48), colors[3]);
            }
        }
    }
};

TEST_F(TileTest, ATileSpriteRepeatsItsImageAlsoAfterALookSwap) {
    const eng::Color4B quadrants[4] = {kRed, kGreen, kBlue, kYellow};
    // The same colours in reverse order, so each quadrant changes and every sample can tell the
    // swapped image from the first.
    const eng::Color4B twin[4] = {kYellow, kBlue, kGreen, kRed};
    writeQuadrants("quad.png", 64, quadrants);
    writeQuadrants("quad_twin.png", 64, twin);
    // The rect is larger than the 64 x 64 image and sets the number of copies: 256 / 64 = 4 across
    // and 128 / 64 = 2 down.
    TZSpriteTile* tile = TZSpriteTile::create("quad.png", eng::Rect(0, 0, 256, 128));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getContentSize(), eng::Size(256, 128));
    EXPECT_EQ(tile->getTexture()->getWrapS(), static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(tile->getTexture()->getWrapT(), static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(tile->getTexture()->getMinFilter(), static_cast<GLenum>(GL_LINEAR));
    tile->setAnchorPoint(eng::Point(0, 0));
    tile->setPosition(100, 100);
    scene()->addChild(tile);
    stepFrame();
    expectTiles(100, 100, 4, 2, quadrants);

    tile->loadSpriteTextureAddSuffix("_", "twin", false);
    ASSERT_EQ(tile->getSpriteFileName(), "quad_twin.png");
    // Wrapping is a property of the texture and not of the sprite, so the swap has to set it again
    // on the new one. Without it the copies would smear or vanish.
    EXPECT_EQ(tile->getTexture()->getWrapS(), static_cast<GLenum>(GL_REPEAT));
    // The size must stay that of the rect; taking the new image's size would leave a single 64 x
    // 64 copy.
    EXPECT_EQ(tile->getContentSize(), eng::Size(256, 128));
    stepFrame();
    expectTiles(100, 100, 4, 2, twin);

    // A missing image gives no sprite at all, so callers have to check for null.
    EXPECT_EQ(TZSpriteTile::create("missing.png", eng::Rect(0, 0, 10, 10)), nullptr);
}

TEST_F(TileTest, ATiledLayerIsAGridRightAndDownOfItsOrigin) {
    writeImage("cell.png", kRed, 100, 60);
    writeImage("other.png", kGreen, 100, 60);
    TZLayerTile* layer = TZLayerTile::create("cell.png", 0.5f, 0.5f, 3, 2);
    ASSERT_NE(layer, nullptr);
    // The scale applies to the measured image: 100 * 0.5 = 50 by 60 * 0.5 = 30. Three columns and
    // two rows then give 150 by 60.
    EXPECT_FLOAT_EQ(layer->getOneTileWidth(), 50);
    EXPECT_FLOAT_EQ(layer->getOneTileHeight(), 30);
    EXPECT_FLOAT_EQ(layer->getTileWidth(), 150);
    EXPECT_FLOAT_EQ(layer->getTileHeight(), 60);
    eng::SpriteBatchNode* batch = layer->getTileSpriteBatchNode();
    ASSERT_NE(batch, nullptr);
    ASSERT_EQ(batch->getChildrenCount(), 6u);
    std::vector<eng::Point> positions;
    for (eng::Object* object : batch->getChildren()->snapshot()) {
        auto* tile = static_cast<eng::Sprite*>(object);
        // Anchored at the top left, so a tile at (50, -30) reaches right and down from that point
        // and the grid hangs below the layer's origin.
        EXPECT_EQ(tile->getAnchorPoint(), eng::Point(0, 1));
        positions.push_back(tile->getPosition());
    }
    // Looks for each position anywhere in the list, so the order in which the tiles are added is
    // left open.
    for (const eng::Point& expected :
         std::vector<eng::Point>{{0, 0}, {50, 0}, {100, 0}, {0, -30}, {50, -30}, {100, -30}}) {
        EXPECT_NE(std::find(positions.begin(), positions.end(), expected), positions.end())
            << expected.x << "," << expected.y;
    }
    // The grid now covers x 200 to 350 and y 540 to 600. The first two samples lie in the first
    // and last tiles, the other two 5 pixels beyond the right and lower edges.
    layer->setPosition(200, 600);
    scene()->addChild(layer);
    stepFrame();
    EXPECT_EQ(pixel(210, 590), kRed);
    EXPECT_EQ(pixel(345, 545), kRed);
    EXPECT_NE(pixel(355, 545), kRed);
    EXPECT_NE(pixel(210, 535), kRed);

    EXPECT_EQ(layer->setSpriteFile("other.png", 1, 1, 2, 1), 1);
    // The batch node is reused and just its children are replaced, so a pointer taken earlier
    // stays good after a change of file.
    EXPECT_EQ(layer->getTileSpriteBatchNode(), batch);
    EXPECT_EQ(batch->getChildrenCount(), 2u);
    EXPECT_FLOAT_EQ(layer->getTileWidth(), 200);
    stepFrame();
    EXPECT_EQ(pixel(210, 590), kGreen);

    // Zero columns clears the grid without being an error. One tile is still measured, but the
    // total width is 0 * 50 = 0.
    layer->setSpriteFile("cell.png", 0.5f, 0.5f, 0, 2);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(layer->getOneTileWidth(), 50) << "still measured";
    EXPECT_FLOAT_EQ(layer->getTileWidth(), 0);
}

class TrackBarTest : public TileTest {
protected:
    // The marker is larger than the dots, so the tests can tell which of the two decides the width
    // of a slot.
    TrackBarTest() {
        writeImage("marker.png", kRed, 20, 20);
        writeImage("dot.png", kBlue, 6, 6);
    }
    static TZTrackBar* bar(int count) {
        TZTrackBar* track = TZTrackBar::create();
        // Scale 0.5 and spacing 6 make the marker 10 wide, a dot 3 wide, and the distance from one
        // slot to the next 10 + 6 = 16.
        track->setSpriteFile("dot.png", "marker.png", 0.5f, 6);
        track->setCount(count);
        return track;
    }
    // The marker is tagged -1, which keeps it apart from the dots, tagged with their index from 0.
    static eng::Node* marker(TZTrackBar* track) { return track->getChildByTag(-1); }
};

TEST_F(TrackBarTest, SlotsAreTheMarkersWidth) {
    TZTrackBar* track = bar(4);
    // Four slots of 10 and three gaps of 6 make 58; there is no gap after the last slot. Slot 2
    // starts at 2 * 16 = 32.
    EXPECT_EQ(track->getContentSize(), eng::Size(58, 10));
    ASSERT_NE(track->getChildByTag(2), nullptr);
    EXPECT_EQ(track->getChildByTag(2)->getPosition(), eng::Point(32, 0));
    EXPECT_EQ(track->getAnchorPoint(), eng::Point(0.5f, 0.5f));
    EXPECT_FALSE(track->isIgnoreAnchorPointForPosition());
    ASSERT_NE(marker(track), nullptr);
    // Above the dots, which are at 0, so the marker is drawn over them.
    EXPECT_EQ(marker(track)->getZOrder(), 1);
    EXPECT_EQ(track->getChildByTag(0)->getZOrder(), 0);
}

TEST_F(TrackBarTest, CountsAndSelection) {
    TZTrackBar* five = bar(5);
    EXPECT_EQ(five->getCount(), 5);
    EXPECT_EQ(five->getSelectedIndex(), 0);
    EXPECT_TRUE(marker(five)->isVisible());
    // The marker stands in for the selected dot, which is hidden. Selecting another slot must show
    // the old dot again, as checked below for slots 1 and 3.
    EXPECT_FALSE(five->getChildByTag(0)->isVisible());

    TZTrackBar* one = bar(1);
    EXPECT_EQ(one->getSelectedIndex(), 0);
    EXPECT_TRUE(marker(one)->isVisible());

    five->setSelectIndex(1);
    five->setSelectIndex(3);
    EXPECT_TRUE(five->getChildByTag(1)->isVisible());
    EXPECT_FALSE(five->getChildByTag(3)->isVisible());
    EXPECT_EQ(marker(five)->getPosition(), five->getChildByTag(3)->getPosition());
    // With five slots the valid indexes are 0 to 4. Values outside are ignored, not clamped, so
    // the selection stays at 3 instead of moving to 4 or 0.
    five->setSelectIndex(7);
    five->setSelectIndex(-1);
    EXPECT_EQ(five->getSelectedIndex(), 3);
    EXPECT_FALSE(five->getChildByTag(3)->isVisible());
    // A count of zero is ignored too, and the five dots stay.
    five->setCount(0);
    EXPECT_EQ(five->getCount(), 5);

    scene()->addChild(five);
    five->setPosition(384, 512);
    stepFrame();
    // The bar's centre at (384, 512): it spans 384 - 37 .. 384 + 37; the marker covers slot 3.
    EXPECT_EQ(pixel(347 + 3 * 16 + 5, 512), kRed);
    // The bar is 10 high, so its lower edge is at 512 - 5 = 507. Dot 1 starts at x 363 and is 3
    // pixels wide and high, so the sample at (364, 508) falls in its middle.
    EXPECT_EQ(pixel(347 + 1 * 16 + 1, 508), kBlue);

    // Without image files the bar still keeps count and selection, but has no dots or marker to
    // show them.
    TZTrackBar* bare = TZTrackBar::create();
    bare->setCount(3);
    bare->setSelectIndex(2);
    EXPECT_EQ(bare->getSelectedIndex(), 2);
    EXPECT_EQ(bare->getChildrenCount(), 0u);
}

TEST_F(TrackBarTest, ACloneHasTheSameSettings) {
    TZTrackBar* original = bar(5);
    original->setSelectIndex(2);
    original->setPosition(10, 20);
    // The cast proves that the copy is a track bar and not a plain node.
    auto* copy = dynamic_cast<TZTrackBar*>(original->clone(false, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNormalFile(), std::optional<std::string>("dot.png"));
    EXPECT_EQ(copy->getSelectedFile(), std::optional<std::string>("marker.png"));
    EXPECT_EQ(copy->getCount(), 5);
    EXPECT_FLOAT_EQ(copy->getSpriteScale(), 0.5f);
    EXPECT_FLOAT_EQ(copy->getSpriteSpacing(), 6);
    EXPECT_EQ(copy->getSelectedIndex(), 2);
    EXPECT_EQ(copy->getPosition(), eng::Point(10, 20));
    EXPECT_EQ(copy->getContentSize(), original->getContentSize());
    // Shows that the selection was carried out on the copy's own dots and not merely stored as a
    // number.
    EXPECT_FALSE(copy->getChildByTag(2)->isVisible());
}

} // namespace
