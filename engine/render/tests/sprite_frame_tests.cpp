/*
 * Writes small sprite sheets with Python, loads them through SpriteFrameCache and checks the
 * frames, textures and log lines that result. A test first calls writeSheet, which puts a plist
 * and usually a noise image into the temporary directory, then loads the plist and asks the cache
 * for frames by name. Drawn frames are read back from the screen and compared with crops that PIL
 * makes from the same image, so the expected pixels do not come from the engine. The frame cache
 * and the texture cache are singletons, and frames keep their texture alive, so reference counts
 * and the order of loading and removing matter in the later tests.
 */
#include "engine/gl/gl.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Frames of the 128 x 96 test sheet. "r.png" is stored turned clockwise in a 20 x 30 area;
// "t.png" is trimmed out of a 30 x 30 picture. The last two reach outside the sheet (the
// rotated one only because its area is turned).
constexpr const char* kFrames = R"({
  "a.png": {"frame": "{{0,0},{40,30}}", "rotated": false, "offset": "{0,0}",
            "sourceSize": "{40,30}"},
  "b.png": {"frame": "{{50, 10}, {24, 36}}", "rotated": false, "offset": "{0,0}",
            "sourceSize": "{24,36}"},
  "r.png": {"frame": "{{80,0},{30,20}}", "rotated": true, "offset": "{0,0}",
            "sourceSize": "{30,20}"},
  "t.png": {"frame": "{{0,40},{20,20}}", "rotated": false, "offset": "{3,-2}",
            "sourceSize": "{30,30}"},
  "outside.png": {"frame": "{{120,90},{20,20}}", "rotated": false, "offset": "{0,0}",
                  "sourceSize": "{20,20}"},
  "turnedOutside.png": {"frame": "{{110,0},{10,30}}", "rotated": true, "offset": "{0,0}",
                        "sourceSize": "{10,30}"}
})";

// Adds sheet writing to the shared sprite fixture, which supplies the temporary directory, the
// scene, frame stepping and pixel reads.
class SpriteFrameTest : public spritetest::SpriteFixture {
protected:
    // Writes `plist` in the sheet format with the frames given as JSON and, unless `png` is
    // "-", a 128 x 96 opaque noise image seeded by `seed`.
    void writeSheet(const std::string& plist, const std::string& png,
                    const std::string& frames = kFrames, int format = 1, int seed = 1) {
        // The script unpacks six arguments although five are passed, because python() puts the
        // root directory first. The same seed gives the same pixels. Only the base name of the
        // image goes into the metadata, so the loader has to look for it beside the plist. With
        // "-" the metadata names an image that is never written.
        python(R"(
import json, os, plistlib, random, sys
from PIL import Image
root, plist, png, frames, fmt, seed = sys.argv[1:7]
def place(name):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path
if png != "-":
    rnd = random.Random(int(seed))
    img = Image.new("RGBA", (128, 96))
    img.putdata([(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256), 255)
                 for _ in range(128 * 96)])
    img.save(place(png))
sheet = {"frames": json.loads(frames),
         "metadata": {"format": int(fmt), "textureFileName": os.path.basename(png),
                      "size": "{128,96}"}}
with open(place(plist), "wb") as out:
    plistlib.dump(sheet, out)
)",
               {plist, png, frames, std::to_string(format), std::to_string(seed)});
    }
};

// Compares each drawn frame with the same area cut out of the sheet by PIL, including a turned
// frame and flips in both directions.
TEST_F(SpriteFrameTest, FramesDrawAsPILCropsOfTheSheet) {
    writeSheet("sheet.plist", "sheet.png");
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    const struct {
        const char* frame;
        bool flipX;
        bool flipY;
    } cases[] = {{"a.png", false, false}, {"b.png", false, false}, {"r.png", false, false},
                 {"r.png", true, false},  {"r.png", false, true},  {"a.png", true, true}};
    for (const auto& c : cases) {
        // The label also names the saved picture, so the three r.png cases must differ in more
        // than the frame name.
        const std::string label =
            std::string(c.frame) + (c.flipX ? "-flipX" : "") + (c.flipY ? "-flipY" : "");
        // Each case draws at the same place, so the sprite of the case before has to go first.
        scene()->removeAllChildren();
        eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName(c.frame);
        ASSERT_NE(sprite, nullptr) << label;
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        // With the anchor in the lower left corner, the sprite starts exactly at (100, 200), which
        // is where readRect begins.
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition({100, 200});
        scene()->addChild(sprite);
        stepFrame();
        // The content size is that of the upright picture, 30 x 20 for r.png, although its area in
        // the sheet is 20 x 30.
        const eng::Size size = sprite->getContentSize();
        eng::Image* shown = readRect(100, 200, int(size.width), int(size.height));
        ASSERT_NE(shown, nullptr);
        const std::string path = m_dir.file(label + ".png");
        ASSERT_TRUE(shown->saveToFile(path));
        eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->spriteFrameByName(c.frame);
        // The rect also keeps the upright size. For r.png it is (80, 0, 30, 20), so the script
        // swaps the sides and crops x 80 to 100 and y 0 to 30 before turning the area back. Flips
        // come after that turn because they apply to the upright picture.
        const eng::Rect& r = frame->getRect();
        const std::string diff =
            python(R"(
import sys
import numpy as np
from PIL import Image
root, shown, x, y, w, h, rotated, flipX, flipY = sys.argv[1:10]
x, y, w, h = int(x), int(y), int(w), int(h)
sheet = Image.open(root + "/sheet.png").convert("RGBA")
if rotated == "1":
    # Stored turned clockwise: turn the area back.
    want = sheet.crop((x, y, x + h, y + w)).transpose(Image.ROTATE_90)
else:
    want = sheet.crop((x, y, x + w, y + h))
if flipX == "1":
    want = want.transpose(Image.FLIP_LEFT_RIGHT)
if flipY == "1":
    want = want.transpose(Image.FLIP_TOP_BOTTOM)
got = np.asarray(Image.open(shown).convert("RGBA"), dtype=np.int32)
want = np.asarray(want, dtype=np.int32)
print(int(np.abs(got - want).max()) if got.shape == want.shape else "shape", got.shape,
      want.shape)
)",
                   {path, std::to_string(int(r.origin.x)), std::to_string(int(r.origin.y)),
                    std::to_string(int(r.size.width)), std::to_string(int(r.size.height)),
                    frame->isRotated() ? "1" : "0", c.flipX ? "1" : "0", c.flipY ? "1" : "0"});
        // The script prints the largest channel difference first. The space after the digit
        // matters: "0 " and "1 " pass, while "10 " and "shape " fail. One level of rounding per
        // channel is allowed.
        EXPECT_TRUE(diff.rfind("0 ", 0) == 0 || diff.rfind("1 ", 0) == 0) << label << ": " << diff;
    }
}

// A frame that does not fit is dropped on its own; the load still succeeds and the other frames
// stay usable.
TEST_F(SpriteFrameTest, FramesOutsideTheTextureAreRefusedWithALogLine) {
    writeSheet("sheet.plist", "sheet.png");
    // The refusals are logged while the sheet loads, so the capture has to exist before that call.
    hltest::LogCapture logs;
    auto* cache = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet.plist"));
    // 120 + 20 = 140 is past the width of 128, and 90 + 20 = 110 is past the height of 96.
    EXPECT_EQ(cache->spriteFrameByName("outside.png"), nullptr);
    // Unturned, this 10 x 30 frame would end at x = 120 and fit. Its turned area is 30 wide and
    // ends at 110 + 30 = 140, so the check has to swap the sides first.
    EXPECT_EQ(cache->spriteFrameByName("turnedOutside.png"), nullptr);
    EXPECT_TRUE(logs.containsFragment("frame outside.png of sheet.plist lies outside"));
    EXPECT_TRUE(logs.containsFragment("frame turnedOutside.png of sheet.plist lies outside"));
    // Six entries in the sheet less the two refused ones.
    EXPECT_EQ(cache->getSpriteFrameCount(), 4u);

    eng::SpriteFrame* rotated = cache->spriteFrameByName("r.png");
    ASSERT_NE(rotated, nullptr);
    EXPECT_TRUE(rotated->isRotated());
    // The stored rect is the one from the plist, not the 20 x 30 area it covers in the sheet.
    EXPECT_EQ(rotated->getRect(), eng::Rect(80, 0, 30, 20));
    EXPECT_EQ(rotated->getTexture(), eng::TextureCache::getInstance()->textureForKey("sheet.png"));
    EXPECT_FALSE(cache->spriteFrameByName("a.png")->isRotated());
    EXPECT_EQ(cache->spriteFrameByName("b.png")->getRect(), eng::Rect(50, 10, 24, 36));
    EXPECT_EQ(cache->spriteFrameByName("missing.png"), nullptr);
}

TEST_F(SpriteFrameTest, ATrimmedFrameSitsAtItsOffsetInItsOriginalSize) {
    writeSheet("sheet.plist", "sheet.png");
    ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist"));
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName("t.png");
    ASSERT_NE(sprite, nullptr);
    // The size is the sourceSize of the untrimmed picture, so layout does not change when a
    // picture is trimmed.
    EXPECT_EQ(sprite->getContentSize(), eng::Size(30, 30));
    // (3, -2) from the centre of the 30 x 30 picture to the centre of the 20 x 20 piece.
    EXPECT_EQ(sprite->getOffsetPosition(), eng::Point(8, 3));
    // The quad covers only the trimmed piece: 8 + 20 = 28 across and 3 + 20 = 23 up.
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.x, 28);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.y, 23);
    // A flip mirrors the offset within the picture.
    sprite->setFlipX(true);
    // The margin is (30 - 20) / 2 = 5 on each side. Flipped, x becomes 5 - 3 = 2 instead of 5 + 3
    // = 8, while y stays 5 - 2 = 3.
    EXPECT_EQ(sprite->getOffsetPosition(), eng::Point(2, 3));
    sprite->setFlipY(true);
    // The y offset of -2 changes sign as well: 5 + 2 = 7.
    EXPECT_EQ(sprite->getOffsetPosition(), eng::Point(2, 7));
}

TEST_F(SpriteFrameTest, TheTextureIsTheSheetsPngOrTheFileGiven) {
    writeSheet("imgs/sheet.plist", "imgs/sheet.png", kFrames, 1, 1);
    // Only the image of this second sheet is used. Seed 2 gives it other pixels than the first.
    writeSheet("unused.plist", "skins/other.png", kFrames, 1, 2);
    auto* cache = eng::SpriteFrameCache::getInstance();
    auto* textures = eng::TextureCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("imgs/sheet.plist"));
    // The texture is cached under the plist's directory plus the base name from the metadata.
    eng::Texture2D* sheet = textures->textureForKey("imgs/sheet.png");
    ASSERT_NE(sheet, nullptr);
    eng::SpriteFrame* before = cache->spriteFrameByName("a.png");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->getTexture(), sheet);
    // The second load replaces this frame in the cache, so the test needs its own reference to
    // look at it afterwards.
    before->retain();

    // The tool skin: the same sheet over another texture replaces the frames.
    ASSERT_TRUE(cache->addSpriteFramesWithFile("imgs/sheet.plist", m_dir.file("skins/other.png")));
    // The image was given as the path from m_dir.file, yet it is found under its relative name, so
    // both spellings must lead to one cache entry.
    eng::Texture2D* other = textures->textureForKey("skins/other.png");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, sheet);
    EXPECT_EQ(cache->spriteFrameByName("a.png")->getTexture(), other);
    EXPECT_EQ(cache->spriteFrameByName("r.png")->getTexture(), other);
    // Whoever held the old frame still has it whole.
    EXPECT_EQ(before->getTexture(), sheet);
    // Balances the retain above.
    before->release();
}

TEST_F(SpriteFrameTest, BrokenSheetsAreLoggedFailures) {
    writeSheet("nopng.plist", "-");
    writeSheet("v2.plist", "v2.png", kFrames, 2);
    // One frame lacks its height, one has an offset that is not a number, and one gives nothing
    // but its frame.
    writeSheet("badframe.plist", "badframe.png",
               R"({"bad.png": {"frame": "{{1,2},{3}}", "rotated": false},
                   "badoffset.png": {"frame": "{{1,2},{3,4}}", "offset": "{x,1}"},
                   "bare.png": {"frame": "{{1,2},{3,4}}"}})");
    // XML that breaks off inside a key, so the file can be read but not parsed.
    hltest::writeFile(m_dir.file("garbage.plist"), "<plist><dict><key>frames");
    auto* cache = eng::SpriteFrameCache::getInstance();
    const struct {
        const char* plist;
        const char* log;
    } failures[] = {{"missing.plist", "cannot read the sheet missing.plist"},
                    {"garbage.plist", "cannot read the sheet garbage.plist"},
                    {"nopng.plist", "no texture"},
                    {"v2.plist", "v2.plist is not a sheet of format 1"}};
    for (const auto& failure : failures) {
        // A new capture for each case keeps the log line of one failure from satisfying the check
        // of the next.
        hltest::LogCapture logs;
        EXPECT_FALSE(cache->addSpriteFramesWithFile(failure.plist)) << failure.plist;
        EXPECT_TRUE(logs.containsFragment(failure.log)) << failure.plist;
    }
    // A refused sheet must leave no frames behind.
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);

    hltest::LogCapture logs;
    // Unreadable frames do not fail the sheet. They are logged and skipped, and the readable one
    // is kept.
    EXPECT_TRUE(cache->addSpriteFramesWithFile("badframe.plist"));
    EXPECT_TRUE(logs.containsFragment("frame bad.png of badframe.plist has no readable"));
    EXPECT_TRUE(logs.containsFragment("frame badoffset.png of badframe.plist has an unreadable"));
    // Offset and source size may be left out.
    eng::SpriteFrame* bare = cache->spriteFrameByName("bare.png");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getOffset(), eng::Point());
    // Without a sourceSize the size of the frame itself is used, here 3 x 4.
    EXPECT_EQ(bare->getOriginalSize(), eng::Size(3, 4));
    EXPECT_EQ(cache->getSpriteFrameCount(), 1u);
}

TEST_F(SpriteFrameTest, RemovalsTakeTheirFramesOnly) {
    writeSheet("one.plist", "one.png");
    writeSheet("two.plist", "two.png",
               R"({"x.png": {"frame": "{{0,0},{8,8}}"}, "y.png": {"frame": "{{8,0},{8,8}}"}})");
    auto* cache = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("one.plist"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("two.plist"));
    // Four usable frames from one.plist, whose other two lie outside the texture, plus the two of
    // two.plist.
    EXPECT_EQ(cache->getSpriteFrameCount(), 6u);
    cache->removeSpriteFrameByName("x.png");
    EXPECT_EQ(cache->spriteFrameByName("x.png"), nullptr);
    EXPECT_NE(cache->spriteFrameByName("y.png"), nullptr);
    // This takes the four frames of one.plist and leaves y.png, which came from the other sheet.
    cache->removeSpriteFramesFromFile("one.plist");
    EXPECT_EQ(cache->getSpriteFrameCount(), 1u);
    EXPECT_NE(cache->spriteFrameByName("y.png"), nullptr);
}

// A frame counts as used while something besides the cache holds it; here that is a sprite for
// a.png and the test itself for b.png.
TEST_F(SpriteFrameTest, RemoveUnusedSpriteFramesKeepsFramesInUse) {
    writeSheet("shown.plist", "shown.png");
    writeSheet(
        "idle.plist", "idle.png",
        R"({"idle1.png": {"frame": "{{0,0},{8,8}}"}, "idle2.png": {"frame": "{{8,0},{8,8}}"}})");
    auto* cache = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("shown.plist"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("idle.plist"));
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrameName("a.png");
    scene()->addChild(sprite);
    eng::SpriteFrame* held = cache->spriteFrameByName("b.png");
    held->retain();
    // The GL name is read now because the texture object will be gone after the purge, and the
    // test still wants to ask GL about it.
    const GLuint idleTexture =
        eng::TextureCache::getInstance()->textureForKey("idle.png")->getName();

    // Through the director's purge: unused frames go, then the texture only they held.
    director()->purgeCachedData();
    // Of the six cached frames, only the one on the sprite and the one retained here survive.
    EXPECT_NE(cache->spriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("b.png"), held);
    EXPECT_EQ(cache->spriteFrameByName("r.png"), nullptr);
    EXPECT_EQ(cache->spriteFrameByName("idle1.png"), nullptr);
    EXPECT_EQ(cache->getSpriteFrameCount(), 2u);
    EXPECT_EQ(eng::TextureCache::getInstance()->textureForKey("idle.png"), nullptr);
    // Leaving the cache is not enough; the GL texture itself must have been deleted.
    EXPECT_FALSE(glIsTexture(idleTexture));
    EXPECT_NE(eng::TextureCache::getInstance()->textureForKey("shown.png"), nullptr);

    // Once the sprite shows something else and the holder lets go, they are unused too.
    sprite->setDisplayFrame(
        eng::SpriteFrame::createWithTexture(sprite->getTexture(), eng::Rect(0, 0, 4, 4)));
    // The sprite's new 4 x 4 frame was never added to the cache, so once b.png is released nothing
    // outside the cache holds a cached frame.
    held->release();
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
}

TEST_F(SpriteFrameTest, TheDisplayedFrameIsRecognised) {
    writeSheet("sheet.plist", "sheet.png");
    auto* cache = eng::SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet.plist"));
    eng::SpriteFrame* a = cache->spriteFrameByName("a.png");
    eng::SpriteFrame* r = cache->spriteFrameByName("r.png");
    eng::Sprite* sprite = eng::Sprite::createWithSpriteFrame(a);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
    EXPECT_FALSE(sprite->isFrameDisplayed(r));
    sprite->setDisplayFrame(r);
    EXPECT_TRUE(sprite->isFrameDisplayed(r));
    // Switching frames carries the rotation over too, while the content size below stays upright
    // at 30 x 20.
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getContentSize(), eng::Size(30, 20));
    // Compared by its values and not by its address, so displayFrame may return a new frame
    // object.
    eng::SpriteFrame* shown = sprite->displayFrame();
    EXPECT_EQ(shown->getTexture(), r->getTexture());
    EXPECT_EQ(shown->getRect(), r->getRect());
    EXPECT_TRUE(shown->isRotated());
    EXPECT_EQ(shown->getOriginalSize(), eng::Size(30, 20));
}

} // namespace
