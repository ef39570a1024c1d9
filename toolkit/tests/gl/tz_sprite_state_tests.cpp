/*
 * Checks sprite state that is not about loading an image: what placeholders ignore, how fades
 * treat hidden sprites, the pressed look, cloning, touch registration and world geometry. Timed
 * behaviour is driven by stepping a little longer than the action lasts, and touch behaviour by
 * sending touches or by asking the dispatcher for the sprite's handler. Touch settings are made
 * before a sprite is added to the scene, since entering it registers the delegate and leaving it
 * removes it. Several tests run a table of cases with a new sprite per row, so that no state leaks
 * from one row to the next.
 */
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/input/touch_dispatcher.h"
#include "engine/render/sprite_frame_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using tktest::kRed;

class TZSpriteState : public tktest::ToolkitGLTest {
protected:
    // Every test gets the same 20 x 20 image; its size returns in the clone and geometry
    // expectations.
    TZSpriteState() { writeImage("a.png", kRed, 20, 20); }

    // The dispatcher that sprites register with, so findHandler shows the real outcome and not
    // just the sprite's own flag.
    eng::TouchDispatcher* dispatcher() const { return director()->getTouchDispatcher(); }
};

TEST_F(TZSpriteState, PlaceholderRules) {
    // An unloaded parent with two loaded descendants, one a direct child sprite and one below a
    // layer, to show how far each call reaches. Nothing is drawn, so no scene is needed.
    TZSprite* parent = TZSprite::spriteWithoutLoad("a.png");
    TZSprite* child = TZSprite::create("a.png");
    TZLayer* layer = TZLayer::create();
    TZSprite* layerChild = TZSprite::create("a.png");
    layer->addChild(layerChild);
    parent->addChild(child);
    parent->addChild(layer);

    // Unloading a placeholder changes nothing, its children included.
    parent->unloadSpriteTexture();
    EXPECT_TRUE(child->isSpriteLoaded());
    // The placeholder call still reaches child sprites, but not a layer's children.
    parent->loadLazySpriteTexture();
    EXPECT_FALSE(child->isSpriteLoaded());
    EXPECT_TRUE(layerChild->isSpriteLoaded());

    // Unloading a loaded sprite keeps its anchor.
    child->loadSpriteTexture(false);
    // An uneven anchor, so that a reset to the centre or to a corner at the origin would be
    // noticed.
    child->setAnchorPoint(eng::Point(0.25f, 1));
    child->unloadSpriteTexture();
    EXPECT_FALSE(child->isSpriteLoaded());
    EXPECT_EQ(child->getAnchorPoint(), eng::Point(0.25f, 1));
}

TEST_F(TZSpriteState, FadeInOnAHiddenSpriteNeedsEvenIfHiddenAndNeverRunsOnAPlaceholder) {
    TZSprite* sprite = TZSprite::create("a.png");
    scene()->addChild(sprite);
    sprite->setVisible(false);
    // The third argument is the permission to show a hidden sprite. With false the sprite is still
    // hidden after 0.4 s, longer than the 0.3 s fade.
    sprite->runActionFadeIn(0.3f, 0, false, 0, false);
    stepSeconds(0.4);
    EXPECT_FALSE(sprite->isVisible());

    sprite->runActionFadeIn(0.3f, 0, true, 0, false);
    stepFrame();
    EXPECT_TRUE(sprite->isVisible());
    // One frame in, the sprite is already visible but the fade has not reached full opacity, so it
    // started from a lower value.
    EXPECT_LT(sprite->getOpacity(), 255);
    stepSeconds(0.4);
    EXPECT_EQ(sprite->getOpacity(), 255);

    TZSprite* lazy = TZSprite::spriteWithoutLoad("a.png");
    scene()->addChild(lazy);
    lazy->setVisible(false);
    // Even with the permission given, a placeholder gets no fade: it stays hidden and no action is
    // left on it.
    lazy->runActionFadeIn(0.3f, 0, true, 0, false);
    stepSeconds(0.4);
    EXPECT_FALSE(lazy->isVisible());
    EXPECT_EQ(lazy->getNumberOfRunningActions(), 0u);
}

TEST_F(TZSpriteState, FadeInWithADelayWaitsAtOpacityZero) {
    TZSprite* sprite = TZSprite::create("a.png");
    scene()->addChild(sprite);
    sprite->runActionFadeIn(0.2f, 0.3f, false, 0, false);
    // Opacity drops to 0 at the call and not when the delay ends; otherwise the sprite would show
    // at full opacity for 0.3 s first.
    EXPECT_EQ(sprite->getOpacity(), 0);
    // 0.25 s is still within the 0.3 s delay. The next step brings the total to 0.6 s, past the
    // 0.3 + 0.2 = 0.5 s at which the fade ends.
    stepSeconds(0.25);
    EXPECT_EQ(sprite->getOpacity(), 0);
    stepSeconds(0.35);
    EXPECT_EQ(sprite->getOpacity(), 255);
}

TEST_F(TZSpriteState, FadeToRunsOnAHiddenSpriteAndFadeOutHidesAtTheEnd) {
    TZSprite* sprite = TZSprite::create("a.png");
    scene()->addChild(sprite);
    sprite->setVisible(false);
    // Unlike a fade in, this one runs on a hidden sprite and leaves it hidden: only the opacity
    // changes.
    sprite->runActionFadeTo(0.5f, 100, 0, false);
    stepSeconds(0.6);
    EXPECT_EQ(sprite->getOpacity(), 100);
    EXPECT_FALSE(sprite->isVisible());

    sprite->setVisible(true);
    // Starts from the opacity of 100 left by the fade before. At the end the sprite is also made
    // invisible, so it has to be shown again before it can be seen.
    sprite->runActionFadeOut(0.2f, 0, true, 0, false);
    stepSeconds(0.3);
    EXPECT_EQ(sprite->getOpacity(), 0);
    EXPECT_FALSE(sprite->isVisible());
}

// Switching the look on saves the sprite's colour and switching it off brings it back. A second on
// must not save the grey as the original colour, and an off with no on before it must leave a tint
// alone.
TEST_F(TZSpriteState, ThePressedLookGoesOnAndOffInPairs) {
    struct Step {
        bool on;
        eng::Color3B color;
        uint8_t opacity;
    };
    struct Case {
        // Names the row in failure messages, as the steps alone would not tell which sequence
        // broke.
        const char* name;
        eng::Color3B start;
        std::vector<Step> steps;
    };
    const eng::Color3B grey{166, 166, 166};
    const eng::Color3B white{255, 255, 255};
    const eng::Color3B tint{255, 0, 0};
    const Case cases[] = {
        {"on then off", white, {{true, grey, 200}, {false, white, 255}}},
        {"on twice then off", white, {{true, grey, 200}, {true, grey, 200}, {false, white, 255}}},
        {"a tinted sprite deselected without a press", tint, {{false, tint, 255}}},
        {"tinted on and off", tint, {{true, grey, 200}, {false, tint, 255}}},
    };
    for (const Case& c : cases) {
        // A new sprite per row, so a colour saved by one sequence cannot be restored in the next.
        TZSprite* sprite = TZSprite::create("a.png");
        sprite->setColor2(c.start);
        for (const Step& step : c.steps) {
            sprite->setEffect(step.on);
            EXPECT_EQ(sprite->getColor2(), step.color) << c.name;
            EXPECT_EQ(sprite->getOpacity(), step.opacity) << c.name;
        }
    }
}

TEST_F(TZSpriteState, APressShowsThePressedLookUntilTheRelease) {
    TZSprite* sprite = TZSprite::create("a.png");
    sprite->setPosition(200, 200);
    // Set before the sprite enters the scene, because that is when it registers for touches.
    sprite->clickAble = true;
    scene()->addChild(sprite);
    // The touch lands on the sprite's own position and must give the same grey and opacity 200 as
    // setEffect(true); the release undoes both.
    touchBegin(0, 200, 200);
    EXPECT_EQ(sprite->getColor2(), (eng::Color3B{166, 166, 166}));
    EXPECT_EQ(sprite->getOpacity(), 200);
    touchEnd(0, 200, 200);
    EXPECT_EQ(sprite->getColor2(), (eng::Color3B{255, 255, 255}));
    EXPECT_EQ(sprite->getOpacity(), 255);
}

TEST_F(TZSpriteState, CloneFollowsTheSpritesState) {
    loadGlyphSheet("glyphs", "A", 10, 12);
    writeSplitImage("two.png", kRed, tktest::kGreen, 40, 20);
    // One way of making a sprite, with what its clone must report. The source is made by a
    // function so that it comes into being inside the loop.
    struct Case {
        const char* name;
        std::function<TZSprite*()> make;
        std::string fileName;
        bool loaded;
        bool fromFrame;
        eng::Size size;
    };
    const Case cases[] = {
        {"placeholder",
         [] { return TZSprite::spriteWithoutLoad("a.png"); },
         "a.png",
         false,
         false,
         {2, 2}},
        {"frame",
         [] { return TZSprite::createWithSpriteFrameName("glyph_A.png"); },
         "glyph_A.png",
         true,
         true,
         {10, 12}},
        {"texture",
         [] {
             // Made straight from a texture, with no file or frame given. The copy then has size 0
             // x 0 and yet counts as loaded.
             return TZSprite::createWithTexture(
                 eng::TextureCache::getInstance()->addImage("a.png"));
         },
         "",
         true,
         false,
         {0, 0}},
        {"file", [] { return TZSprite::create("a.png"); }, "a.png", true, false, {20, 20}},
        {"file rectangle",
         [] { return TZSprite::create("two.png", eng::Rect(0, 0, 10, 20)); },
         "two.png",
         true,
         false,
         {10, 20}},
    };
    for (const Case& c : cases) {
        TZSprite* source = c.make();
        ASSERT_NE(source, nullptr) << c.name;
        // Values unlike the defaults, so that a property the clone failed to copy cannot pass by
        // chance.
        source->setOpacity2(90);
        source->setColor2({1, 2, 3});
        source->setPosition(33, 44);
        // clone returns a more general type; the cast also proves that the copy is a TZSprite.
        auto* copy = dynamic_cast<TZSprite*>(source->clone(false, false));
        ASSERT_NE(copy, nullptr) << c.name;
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy->getSpriteFileName(), c.fileName) << c.name;
        EXPECT_EQ(copy->isSpriteLoaded(), c.loaded) << c.name;
        EXPECT_EQ(copy->isFromSpriteFrame(), c.fromFrame) << c.name;
        // For the rectangle row 10 x 20 shows that the rectangle was copied, since the whole file
        // is 40 x 20.
        EXPECT_EQ(copy->getContentSize(), c.size) << c.name;
        EXPECT_EQ(copy->getOpacity(), 90) << c.name;
        EXPECT_EQ(copy->getColor2(), (eng::Color3B{1, 2, 3})) << c.name;
        EXPECT_EQ(copy->getPosition(), eng::Point(33, 44)) << c.name;
        // Compares two truths: a copy lacks a texture exactly when its row has no file name. The
        // placeholder row has one, so its copy must own a texture although it is not loaded.
        EXPECT_EQ(copy->getTexture() == nullptr, c.fileName.empty()) << c.name;
    }
}

// Being clickable or movable gives a targeted handler, zooming or rotating alone gives one that is
// not targeted, and no setting gives none at all.
TEST_F(TZSpriteState, RegistrationFollowsTheTouchSettings) {
    struct Case {
        const char* name;
        bool click, move, zoom, rotate;
        bool registered;
        bool targeted;
    };
    const Case cases[] = {
        {"click-able", true, false, false, false, true, true},
        {"move-able", false, true, false, false, true, true},
        {"zoom-able only", false, false, true, false, true, false},
        {"rotate-able only", false, false, false, true, true, false},
        {"none", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TZSprite* sprite = TZSprite::create("a.png");
        // Has to come before addChild, as the handler's kind and its priority of 7 are settled on
        // entering the scene.
        sprite->setTouchPriorityInfo(7, false, c.click, c.move, c.zoom, c.rotate);
        scene()->addChild(sprite);
        eng::TouchHandler* handler = dispatcher()->findHandler(sprite);
        ASSERT_EQ(handler != nullptr, c.registered) << c.name;
        EXPECT_EQ(sprite->isTouchDelegateAdded(), c.registered) << c.name;
        if (handler) {
            EXPECT_EQ(handler->isTargeted(), c.targeted) << c.name;
            EXPECT_EQ(handler->getPriority(), 7) << c.name;
        }
        // Leaving the scene must drop the handler while the settings stay, or the second addChild
        // could not register again.
        sprite->removeFromParentAndCleanup(false);
        EXPECT_EQ(dispatcher()->findHandler(sprite), nullptr) << c.name;
        // The next entry registers again.
        scene()->addChild(sprite);
        EXPECT_EQ(dispatcher()->findHandler(sprite) != nullptr, c.registered) << c.name;
        sprite->removeFromParent();
    }
}

TEST_F(TZSpriteState, ASpriteThatRegisteredNothingRemovesNothingOnExit) {
    TZSprite* sprite = TZSprite::create("a.png");
    scene()->addChild(sprite);
    // Registered by the test and not by the sprite, which has no touch setting on. Its exit must
    // leave alone a handler that it did not add.
    dispatcher()->addTargetedDelegate(sprite, 0, false);
    sprite->removeFromParentAndCleanup(false);
    EXPECT_NE(dispatcher()->findHandler(sprite), nullptr);
    // The sprite left this handler in place, so the test takes it out itself before it ends.
    dispatcher()->removeDelegate(sprite);
}

TEST_F(TZSpriteState, TheGeometryOperations) {
    eng::Node* parent = eng::Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    scene()->addChild(parent);
    TZSprite* sprite = TZSprite::create("a.png");
    sprite->setAnchorPoint(eng::Point(0, 0));
    sprite->setPosition(10, 10);
    sprite->setScale(1.5f);
    parent->addChild(sprite);
    EXPECT_EQ(sprite->getContentRectNotTransform(), eng::Rect(0, 0, 20, 20));
    // Counts the sprite's own scale but not the parent's: 20 * 1.5 = 30.
    EXPECT_EQ(sprite->getContentScaleSize(), eng::Size(30, 30));
    // The parent's transform applies to position and size: x is 100 + 2 * 10 = 120, y is 50 + 2 *
    // 10 = 70, and the width is 20 * 1.5 * 2 = 60.
    const eng::Rect world = sprite->getContentRectInWorld();
    EXPECT_FLOAT_EQ(world.origin.x, 120);
    EXPECT_FLOAT_EQ(world.origin.y, 70);
    EXPECT_FLOAT_EQ(world.size.width, 60);
    EXPECT_EQ(sprite->getSelfRectInWorld(), world);
}

} // namespace
