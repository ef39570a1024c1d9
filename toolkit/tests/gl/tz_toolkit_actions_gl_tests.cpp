/*
 * Runs toolkit sprites, layers and labels on the GL fixture, where images are written to files and
 * loaded as textures. The action tests add a sprite to the scene, run an action on it and step one
 * frame before they read the result. An image has to be written before the sprite that names it is
 * created.
 */
#include "toolkit/base/tz_toolkit_actions.h"
#include "toolkit/nodes/tz_label_ttf.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/scene/scene.h"

#include <gtest/gtest.h>

namespace {

using TZToolkitActions = tktest::ToolkitGLTest;

TEST_F(TZToolkitActions, SetEnabledSwapsAToolkitSpritesDisabledLook) {
    writeImage("btn.png", tktest::kRed, 20, 20);
    writeImage("btn_disabled.png", tktest::kBlue, 20, 20);
    TZSprite* sprite = TZSprite::create("btn.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setDisabledSpriteSuffix("_", "disabled");
    scene()->addChild(sprite);
    eng::Texture2D* normal = sprite->getTexture();

    // The suffix settings turn btn.png into btn_disabled.png, so both the file name and the
    // texture can show the swap.
    sprite->runAction(TZActionSetEnabled::create(false, false));
    stepFrame();
    EXPECT_FALSE(sprite->isEnabled());
    EXPECT_EQ(sprite->getSpriteFileName(), "btn_disabled.png");
    EXPECT_NE(sprite->getTexture(), normal);

    sprite->runAction(TZActionSetEnabled::create(true, false));
    stepFrame();
    EXPECT_TRUE(sprite->isEnabled());
    EXPECT_EQ(sprite->getSpriteFileName(), "btn.png");
    // Compares pointers, so enabling has to bring back the very texture held at the start.
    EXPECT_EQ(sprite->getTexture(), normal);
}

TEST_F(TZToolkitActions, SetUserTagReachesAToolkitSprite) {
    writeImage("btn.png", tktest::kRed, 20, 20);
    TZSprite* sprite = TZSprite::create("btn.png");
    ASSERT_NE(sprite, nullptr);
    scene()->addChild(sprite);
    sprite->runAction(TZActionSetUserTag::create(12.5f));
    stepFrame();
    EXPECT_FLOAT_EQ(sprite->getUserTag(), 12.5f);
}

TEST_F(TZToolkitActions, KindTableOfTheCarriers) {
    TZSprite* sprite = TZSprite::create();
    TZLayer* layer = TZLayer::create();
    TZLabelTTF* label = TZLabelTTF::create();
    eng::Node* plain = eng::Node::create();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(TZBase::convertToTZBase(sprite), static_cast<TZBase*>(sprite));
    EXPECT_EQ(TZBase::convertToTZBase(layer), static_cast<TZBase*>(layer));
    EXPECT_EQ(TZBase::convertToTZBase(label), nullptr) << "labels are not toolkit nodes";
    EXPECT_EQ(TZBase::convertToTZBase(plain), nullptr);
    // 1 is the sprite kind and 2 the layer kind; -1 means no toolkit node, which is also the
    // answer for null.
    EXPECT_EQ(TZBase::nodeTZInstanceType(sprite), 1);
    EXPECT_EQ(TZBase::nodeTZInstanceType(layer), 2);
    EXPECT_EQ(TZBase::nodeTZInstanceType(label), -1);
    EXPECT_EQ(TZBase::nodeTZInstanceType(plain), -1);
    EXPECT_EQ(TZBase::nodeTZInstanceType(nullptr), -1);
}

TEST_F(TZToolkitActions, RestoreSavedEnabledKeepsTheDisabledLook) {
    writeImage("btn.png", tktest::kRed, 20, 20);
    writeImage("btn_disabled.png", tktest::kBlue, 20, 20);
    TZSprite* sprite = TZSprite::create("btn.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setDisabledSpriteSuffix("_", "disabled");
    // The sprite is still enabled here, so true is the value saved.
    sprite->saveCurrentEnabled(false);
    sprite->setEnabled(false, false);
    ASSERT_EQ(sprite->getSpriteFileName(), "btn_disabled.png");
    // Restoring sets the flag alone, so the sprite ends up enabled while it still shows the
    // disabled file.
    sprite->restoreSavedEnabled(false);
    EXPECT_TRUE(sprite->isEnabled());
    EXPECT_EQ(sprite->getSpriteFileName(), "btn_disabled.png");
}

} // namespace
