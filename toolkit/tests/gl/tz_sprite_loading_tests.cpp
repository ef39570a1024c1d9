/*
 * Exercises how a sprite gets, swaps and loses its image, by stepping real frames and reading
 * pixels back. A test writes small images, makes a sprite either as an unloaded placeholder or
 * already loaded, then loads, unloads or changes its look and compares file name, size, texture
 * and screen colour. Synchronous loads are checked straight after the call, while asynchronous
 * ones need frames stepped until the loader has no pending request or the completion callback has
 * run. The callback count kept in the fixture tells an applied completion from a dropped or failed
 * one.
 */
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/gl/texture_cache.h"
#include "engine/gl/texture_loader.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

namespace {

using tktest::kBlack;
using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;
using tktest::kYellow;

class TZSpriteLoading : public tktest::ToolkitGLTest {
protected:
    // A lazy sprite of `file` in the scene, its lower-left corner at (100, 100).
    TZSprite* lazySprite(const char* file) {
        // The anchor is set while the sprite is still a placeholder and has to survive the load. A
        // 40 x 20 image then covers x 100 to 139 and y 100 to 119, which the pixel checks rely on.
        TZSprite* sprite = TZSprite::spriteWithoutLoad(file);
        sprite->setAnchorPoint(eng::Point(0, 0));
        sprite->setPosition(100, 100);
        // Counts applied loads. The lambda holds the fixture and not the sprite, so the count can
        // still be read once the sprite is gone.
        sprite->setOnAsyncTextureLoadedCallback([this](TZSprite*) { ++m_loaded; });
        scene()->addChild(sprite);
        return sprite;
    }

    // Tolerates a difference of 2 per channel, for colours that went through blending and
    // rounding. Alpha is not compared.
    static bool near(eng::Color4B a, eng::Color4B b) {
        auto close = [](int x, int y) { return x - y <= 2 && y - x <= 2; };
        return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
    }

    // Starts at 0 for each test, because the framework builds a new fixture every time.
    int m_loaded = 0;
};

TEST_F(TZSpriteLoading, WithoutLoadShowsThePlaceholderAndRemembersTheFile) {
    writeImage("a.png", kRed, 40, 20);
    TZSprite* sprite = lazySprite("a.png");
    stepFrame();
    // The pixel lies inside the 2 x 2 placeholder, so black here means that the placeholder itself
    // leaves nothing visible.
    EXPECT_EQ(pixel(101, 101), kBlack);
    EXPECT_FALSE(sprite->isSpriteLoaded());
    EXPECT_EQ(sprite->getSpriteFileName(), "a.png");
    EXPECT_EQ(sprite->getContentSize(), eng::Size(2, 2));
}

TEST_F(TZSpriteLoading, ASynchronousLoadKeepsWhatWasSetBefore) {
    writeImage("a.png", {255, 255, 255, 255}, 40, 20);
    TZSprite* sprite = lazySprite("a.png");
    sprite->setColor2({0, 255, 0});
    sprite->setOpacity2(128);
    sprite->setFlipX(true);
    sprite->setFlipY(true);

    // A synchronous load is complete on return, callback included, so the size and count can be
    // checked before a frame is stepped.
    sprite->loadSpriteTexture(false);
    EXPECT_TRUE(sprite->isSpriteLoaded());
    EXPECT_EQ(m_loaded, 1);
    EXPECT_EQ(sprite->getContentSize(), eng::Size(40, 20));
    EXPECT_EQ(sprite->getAnchorPoint(), eng::Point(0, 0));
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(sprite->isFlipY());
    stepFrame();
    // White tinted with green 255 at opacity 128 over black gives about 255 * 128 / 255 = 128 in
    // the green channel.
    EXPECT_TRUE(near(pixel(101, 101), {0, 128, 0, 255})) << int(pixel(101, 101).g);
    EXPECT_TRUE(near(pixel(139, 119), {0, 128, 0, 255}));
    // One pixel past the right edge, 100 + 40, and below it one past the top edge, 100 + 20. Both
    // would be lit if the image were larger or the anchor had moved.
    EXPECT_EQ(pixel(140, 110), kBlack);
    EXPECT_EQ(pixel(120, 120), kBlack);
}

TEST_F(TZSpriteLoading, AnAsynchronousLoadReportsLoadedAtOnceAndCompletesOnALaterFrame) {
    writeImage("a.png", kRed, 40, 20);
    TZSprite* sprite = lazySprite("a.png");
    sprite->loadSpriteTexture(true);
    // The loaded flag goes up with the request, not with the image: the size is still the
    // placeholder's 2 x 2 and the callback has not run.
    EXPECT_TRUE(sprite->isSpriteLoaded());
    EXPECT_EQ(m_loaded, 0);
    EXPECT_EQ(sprite->getContentSize(), eng::Size(2, 2));
    // A second call while the load is pending starts no other one.
    sprite->loadSpriteTexture(true);
    EXPECT_EQ(eng::TextureLoader::getInstance()->pendingRequestCount(), 1u);

    ASSERT_TRUE(stepUntil([&] { return m_loaded > 0; }));
    // Extra frames after the first completion give a second callback the chance to show up, so the
    // count of 1 covers the repeated call too.
    stepFrames(3);
    EXPECT_EQ(m_loaded, 1);
    EXPECT_EQ(pixel(101, 101), kRed);
    EXPECT_EQ(sprite->getContentSize(), eng::Size(40, 20));
}

TEST_F(TZSpriteLoading, LoadsRecurseIntoToolkitChildren) {
    writeImage("a.png", kRed, 40, 20);
    writeImage("b.png", kBlue, 10, 10);
    TZSprite* parent = lazySprite("a.png");
    // The child has no callback and is not loaded by name anywhere below; its image can come only
    // through the parent's call.
    TZSprite* child = TZSprite::spriteWithoutLoad("b.png");
    parent->addChild(child);
    parent->loadSpriteTexture(false);
    EXPECT_TRUE(child->isSpriteLoaded());
    EXPECT_EQ(child->getContentSize(), eng::Size(10, 10));
    // Also when the parent is loaded already.
    child->unloadSpriteTexture();
    parent->loadSpriteTexture(false);
    EXPECT_TRUE(child->isSpriteLoaded());
}

// One run of the missing file test. The name becomes part of the test's name, so it must be made
// of letters, digits or underscores.
struct MissingCase {
    const char* name;
    bool async;
};

class TZSpriteMissingFile : public TZSpriteLoading,
                            public ::testing::WithParamInterface<MissingCase> {};

TEST_P(TZSpriteMissingFile, LeavesThePlaceholderLogsAndALaterLoadSucceeds) {
    const bool async = GetParam().async;
    // Opened before the load, so that the message logged during a synchronous failure is caught as
    // well.
    hltest::LogCapture log;
    TZSprite* sprite = lazySprite("late.png");
    sprite->loadSpriteTexture(async);
    // An asynchronous failure is known only when its request has ended. The same wait serves both
    // modes, and the checks below are identical for them.
    stepUntil([] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; });
    stepFrame();
    EXPECT_FALSE(sprite->isSpriteLoaded());
    EXPECT_EQ(sprite->getSpriteFileName(), "late.png");
    EXPECT_EQ(m_loaded, 0);
    EXPECT_EQ(pixel(101, 101), kBlack);
    EXPECT_TRUE(log.containsFragment("TZSprite: no image late.png"));

    // The file appears after the first attempt failed. The retry passes no name, so it works only
    // if the sprite kept the name and the failure was not remembered as final.
    writeImage("late.png", kGreen, 20, 20);
    sprite->loadSpriteTexture(async);
    ASSERT_TRUE(stepUntil([&] { return m_loaded > 0; }));
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kGreen);
    EXPECT_TRUE(sprite->isSpriteLoaded());
}

// The generator replaces the numeric suffix, so the runs end in /sync and /async.
INSTANTIATE_TEST_SUITE_P(Loads, TZSpriteMissingFile,
                         ::testing::Values(MissingCase{"sync", false}, MissingCase{"async", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TZSpriteLoading, AFailedReloadKeepsTheImageShownAndItsName) {
    writeImage("a.png", kRed, 20, 20);
    TZSprite* sprite = lazySprite("a.png");
    sprite->loadSpriteTexture(false);
    // Both modes run on the same sprite, so the asynchronous pass also starts from a sprite that
    // has already survived one failure. The streamed flag tells which pass failed.
    for (bool async : {false, true}) {
        sprite->loadSpriteTexture("missing.png", async);
        stepUntil([] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; });
        stepFrame();
        // The name must stay with the image on screen; keeping missing.png would make a later load
        // without a name ask for the wrong file.
        EXPECT_EQ(sprite->getSpriteFileName(), "a.png") << async;
        EXPECT_TRUE(sprite->isSpriteLoaded()) << async;
        EXPECT_EQ(pixel(101, 101), kRed) << async;
    }
}

TEST_F(TZSpriteLoading, AStaleCompletionIsDropped) {
    writeImage("a.png", kRed, 20, 20);
    writeImage("b.png", kBlue, 20, 20);
    TZSprite* sprite = lazySprite("a.png");
    sprite->loadSpriteTexture(true);
    // The second load overtakes the first: b.png is applied at once while the request for a.png is
    // still under way.
    sprite->loadSpriteTexture("b.png", false);
    EXPECT_EQ(m_loaded, 1);
    // Lets the request for a.png finish. If its completion were applied, the sprite would turn red
    // and the count would reach 2.
    stepUntil([] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; });
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kBlue);
    EXPECT_EQ(sprite->getSpriteFileName(), "b.png");
    EXPECT_EQ(m_loaded, 1);
}

TEST_F(TZSpriteLoading, AnUnloadDropsTheCompletionOfAnEarlierLoad) {
    writeImage("a.png", kRed, 20, 20);
    TZSprite* sprite = lazySprite("a.png");
    sprite->loadSpriteTexture(true);
    // Unloading does not need the request to be over. The completion arrives during the wait below
    // and must find that it no longer applies.
    sprite->unloadSpriteTexture();
    stepUntil([] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; });
    stepFrame();
    EXPECT_FALSE(sprite->isSpriteLoaded());
    EXPECT_EQ(pixel(101, 101), kBlack);
    EXPECT_EQ(m_loaded, 0);
}

TEST_F(TZSpriteLoading, ASpriteDestroyedWithItsLoadPendingIsKeptUntilTheCompletion) {
    writeImage("a.png", kRed, 20, 20);
    TZSprite* sprite = lazySprite("a.png");
    sprite->loadSpriteTexture(true);
    // The scene gives up the sprite here, so the pointer is not used again; what follows looks at
    // the loader and the fixture's counter.
    sprite->removeFromParent();
    ASSERT_TRUE(
        stepUntil([] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; }));
    // The completion applied to the sprite out of the scene, which then went with the request.
    EXPECT_EQ(m_loaded, 1);
    stepFrames(2);
}

TEST_F(TZSpriteLoading, FrameSpritesLoadTheirFrameAndKeepTheImageWhenItLeftTheCache) {
    // Makes the frames glyph_A.png and glyph_B.png, each 10 x 12.
    loadGlyphSheet("glyphs", "AB", 10, 12);
    TZSprite* sprite = TZSprite::createWithSpriteFrameName("glyph_A.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFromSpriteFrame());
    sprite->unloadSpriteTexture();
    EXPECT_FALSE(sprite->isSpriteLoaded());
    // Without a name the load goes back to the remembered frame, so the size returns to the
    // frame's 10 x 12.
    sprite->loadSpriteTexture(false);
    EXPECT_TRUE(sprite->isSpriteLoaded());
    EXPECT_EQ(sprite->getContentSize(), eng::Size(10, 12));

    hltest::LogCapture log;
    // Takes the frame out of the cache before it is asked for. The failed lookup must leave name,
    // size and loaded flag at those of glyph_A.png.
    eng::SpriteFrameCache::getInstance()->removeSpriteFrameByName("glyph_B.png");
    sprite->loadSpriteTexture("glyph_B.png", false);
    EXPECT_EQ(sprite->getSpriteFileName(), "glyph_A.png");
    EXPECT_TRUE(sprite->isSpriteLoaded());
    EXPECT_EQ(sprite->getContentSize(), eng::Size(10, 12));
    EXPECT_TRUE(log.containsFragment("TZSprite: no sprite frame glyph_B.png"));
}

class TZSpriteLooks : public TZSpriteLoading {
protected:
    // The three button images share a stem, so a look's name is built by putting separator and
    // suffix before the extension: imgs/btn.png with _ and selected gives imgs/btn_selected.png.
    TZSpriteLooks() {
        writeImage("imgs/btn.png", kRed, 20, 20);
        writeImage("imgs/btn_selected.png", kGreen, 20, 20);
        writeImage("imgs/btn_disabled.png", kYellow, 20, 20);
        writeImage("other.png", kBlue, 20, 20);
    }

    // Loaded from the start and without the counting callback, so tests that wait for a swap have
    // to watch the texture instead of m_loaded.
    TZSprite* button() {
        TZSprite* sprite = TZSprite::create("imgs/btn.png");
        sprite->setAnchorPoint(eng::Point(0, 0));
        sprite->setPosition(100, 100);
        scene()->addChild(sprite);
        return sprite;
    }
};

TEST_F(TZSpriteLooks, ASuffixSwapsTheImageAndBack) {
    TZSprite* sprite = button();
    // The last argument picks the mode of the later swap; false makes the new file name and image
    // available right after setIsSelected.
    sprite->setSelectedSpriteSuffix("_", "selected", false);
    sprite->setIsSelected(true, false);
    EXPECT_EQ(sprite->getSpriteFileName(), "imgs/btn_selected.png");
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kGreen);
    sprite->setIsSelected(false, false);
    EXPECT_EQ(sprite->getSpriteFileName(), "imgs/btn.png");
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kRed);
}

TEST_F(TZSpriteLooks, AWholeFileLookGoesBackToTheNormalFile) {
    TZSprite* sprite = button();
    // With | as separator the second string is a whole file name, not a suffix. The normal name
    // cannot be derived from other.png, which is why it is given separately.
    sprite->setSelectedSpriteSuffix("|", "other.png", false);
    sprite->setNormalFileName("imgs/btn.png");
    sprite->setIsSelected(true, false);
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kBlue);
    sprite->setIsSelected(false, false);
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kRed);
    EXPECT_EQ(sprite->getSpriteFileName(), "imgs/btn.png");
}

TEST_F(TZSpriteLooks, TheDisabledSwapIsSynchronousWhileSelectedSwapsAreAsynchronous) {
    TZSprite* sprite = button();
    sprite->setSelectedSpriteSuffix("_", "selected", true);
    sprite->setDisabledSpriteSuffix("_", "disabled");
    // Kept to tell the moment of the swap: the pointer stays the same right after the asynchronous
    // selection and changes once the new texture is applied.
    eng::Texture2D* before = sprite->getTexture();

    sprite->setIsSelected(true, false);
    EXPECT_EQ(sprite->getTexture(), before);
    ASSERT_TRUE(stepUntil([&] { return sprite->getTexture() != before; }));
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kGreen);

    sprite->setEnabled(false, false);
    // The suffix is applied to the normal name even though the selected look is showing, so the
    // result is not btn_selected_disabled.png.
    EXPECT_EQ(sprite->getSpriteFileName(), "imgs/btn_disabled.png");
    // Compared before a frame is stepped, which proves that the disabled texture was put in place
    // during the call.
    EXPECT_EQ(sprite->getTexture(),
              eng::TextureCache::getInstance()->textureForKey("imgs/btn_disabled.png"));
    stepFrame();
    EXPECT_EQ(pixel(101, 101), kYellow);
    sprite->setEnabled(true, false);
    // Enabling returns to the normal file, although no setIsSelected(false) came in between.
    EXPECT_EQ(sprite->getSpriteFileName(), "imgs/btn.png");
}

TEST_F(TZSpriteLooks, ASwapToAMissingFileLeavesTheSpriteAsItWas) {
    TZSprite* sprite = button();
    hltest::LogCapture log;
    // No image of this name is written, so the swap fails and the name, the loaded flag and the
    // pixels must all stay with the normal look.
    sprite->setSelectedSpriteSuffix("_", "absent", false);
    sprite->setIsSelected(true, false);
    stepFrame();
    EXPECT_EQ(sprite->getSpriteFileName(), "imgs/btn.png");
    EXPECT_TRUE(sprite->isSpriteLoaded());
    EXPECT_EQ(pixel(101, 101), kRed);
    EXPECT_TRUE(log.containsFragment("imgs/btn_absent.png"));
}

TEST_F(TZSpriteLooks, ARectangleSpriteKeepsItsRectangleThroughASwap) {
    writeSplitImage("imgs/two.png", kRed, kGreen, 40, 20);
    writeSplitImage("imgs/two_selected.png", kBlue, kYellow, 40, 20);
    // Selects the right half of a 40 x 20 image: green in two.png and yellow in two_selected.png.
    TZSprite* sprite = TZSprite::create("imgs/two.png", eng::Rect(20, 0, 20, 20));
    sprite->setAnchorPoint(eng::Point(0, 0));
    sprite->setPosition(100, 100);
    scene()->addChild(sprite);
    sprite->setSelectedSpriteSuffix("_", "selected", false);
    sprite->setIsSelected(true, false);
    EXPECT_EQ(sprite->getContentSize(), eng::Size(20, 20));
    stepFrame();
    // If the swap showed the whole image, this pixel would be blue from the left half and the one
    // at x 121 would be yellow.
    EXPECT_EQ(pixel(101, 101), kYellow);
    EXPECT_EQ(pixel(121, 101), kBlack);
}

} // namespace
