/*
 * Drives the text label and the button with real taps and stepped frames, then checks clicks,
 * looks, touch registration and recorded sounds. The label tests show which parts of the shared
 * touch behaviour apply to a node that has no image file to swap. The button tests go through a
 * class-wide click effect that is set before a button is created, so the fixture puts it back to
 * zero afterwards. Title tests cover the two ways to caption a button: a label made on demand, and
 * a row of glyph sprites found by consecutive tags.
 */
#include "toolkit/nodes/tz_button.h"
#include "toolkit/nodes/tz_label_ttf.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tktest::kRed;

class TZLabelTest : public tktest::ToolkitGLTest {};

TEST_F(TZLabelTest, IsHitOverItsTextsContentSize) {
    TZLabelTTF* label = TZLabelTTF::create("Hello", "", 24, eng::kTextAlignmentLeft);
    ASSERT_NE(label, nullptr);
    // With the anchor at the lower-left corner the label covers x from 100 to 100 + width and y
    // from 100 to 100 + height, so the taps can be worked out from its size.
    label->setAnchorPoint(eng::Point(0, 0));
    label->setPosition(100, 100);
    int clicks = 0;
    label->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    scene()->addChild(label);
    const eng::Size size = label->getContentSize();
    // A label without real width would make the taps near its edges meaningless.
    ASSERT_GT(size.width, 10);
    tap(100 + size.width - 2, 100 + size.height - 2);
    EXPECT_EQ(clicks, 1);
    // These two taps miss by 2 points, one to the right and one above, while the tap before them
    // was 2 points inside the same corner.
    tap(100 + size.width + 2, 102);
    tap(102, 100 + size.height + 2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TZLabelTest, SuffixLooksChangeNothingWhileSelectionWorks) {
    TZLabelTTF* label = TZLabelTTF::create("Tab", "", 24, eng::kTextAlignmentLeft);
    label->setAnchorPoint(eng::Point(0, 0));
    label->setPosition(100, 100);
    label->selectAble = true;
    int clicks = 0;
    label->setOnClick([&](eng::Node*, eng::Touch*) { ++clicks; });
    label->setSelectedSpriteSuffix("_", "selected", false);
    scene()->addChild(label);
    // The texture is remembered because a change of image would replace it; after the tap the
    // label is selected but still draws the same texture.
    eng::Texture2D* texture = label->getTexture();
    tap(105, 105);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(label->getIsSelected());
    EXPECT_EQ(label->getTexture(), texture);
    EXPECT_EQ(label->getString(), "Tab");
    // A label can be neither cloned nor converted to TZBase, and both calls answer null. Code that
    // walks children through the conversion has to expect that.
    EXPECT_EQ(label->clone(true, true), nullptr);
    EXPECT_EQ(TZBase::convertToTZBase(label), nullptr);
}

TEST_F(TZLabelTest, ZoomOnlyRegistersOnlyTheStandardDelegate) {
    TZLabelTTF* label = TZLabelTTF::create("z", "", 12, eng::kTextAlignmentLeft);
    // The fifth argument is the one that turns zooming on. It is set before the label enters the
    // scene, since entering registers the handler and leaving removes it.
    label->setTouchPriorityInfo(-3, false, false, false, true, false);
    scene()->addChild(label);
    eng::TouchHandler* handler = director()->getTouchDispatcher()->findHandler(label);
    ASSERT_NE(handler, nullptr);
    // Not targeted means the standard delegate, which gets all touches together. The label's own
    // priority of -3 is kept, whereas a layer in the same mode ends up at 0.
    EXPECT_FALSE(handler->isTargeted());
    EXPECT_EQ(handler->getPriority(), -3);
    label->removeFromParent();
    EXPECT_EQ(director()->getTouchDispatcher()->findHandler(label), nullptr);
}

TEST_F(TZLabelTest, FadesNeedNoTextureAndEnablingOnlyStoresTheFlag) {
    TZLabelTTF* label = TZLabelTTF::create("f", "", 12, eng::kTextAlignmentLeft);
    scene()->addChild(label);
    label->setVisible(false);
    // The fade lasts 0.2 seconds, so the 0.3 stepped below carry it past its end.
    label->runActionFadeIn(0.2f, 0, true, 0, false);
    stepSeconds(0.3);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->getOpacity(), 255);
    label->setEnabled(false, true);
    EXPECT_FALSE(label->isEnabled());
    // Pressing twice and releasing once must give the plain colour back, so a repeated press may
    // not leave anything for a second release to undo.
    label->setEffect(true);
    label->setEffect(true);
    label->setEffect(false);
    EXPECT_EQ(label->getColor2(), (eng::Color3B{255, 255, 255}));
}

class TZButtonTest : public tktest::ToolkitGLTest {
protected:
    TZButtonTest() {
        writeImage("btn.png", kRed, 100, 40);
        // The file needs no real sound data, because the audio backend only records the calls made
        // to it.
        hltest::writeFile(m_dir.file("click.wav"), "not really a sound");
        TZUtils::addEffect("button", "click.wav");
    }
    // The default effect is shared by the whole class and would otherwise carry over into the next
    // test's buttons.
    ~TZButtonTest() override { TZButton::setClickEffectDefault(0); }

    // The effect reaches the button through the class-wide default alone, so the default has to be
    // set before create.
    TZButton* button(int effect) {
        TZButton::setClickEffectDefault(effect);
        TZButton* made = TZButton::create("btn.png");
        made->setPosition(300, 300);
        made->setOnClick([this](eng::Node*, eng::Touch*) { ++m_clicks; });
        scene()->addChild(made);
        return made;
    }

    // Counts over the whole recorded list, so the result is a running total since the test began,
    // not the sounds of the last tap.
    int sounds() const {
        int count = 0;
        for (const eng::AudioCall& call : m_audio->calls()) {
            if (call.kind == eng::AudioCall::Kind::PlayEffect && call.file == "click.wav") {
                ++count;
            }
        }
        return count;
    }

    int m_clicks = 0;
};

TEST_F(TZButtonTest, EffectZeroClicksAtOnceWithoutSoundOrBounce) {
    TZButton* made = button(0);
    // Taps one frame apart all count, since no bounce is running that could drop them.
    for (int i = 0; i < 3; ++i) {
        tap(300, 300);
        stepFrame();
    }
    EXPECT_EQ(m_clicks, 3);
    EXPECT_EQ(sounds(), 0);
    EXPECT_EQ(made->getActionByTag(TZButton::kBounceActionTag), nullptr);
}

TEST_F(TZButtonTest, EffectOneBouncesPlaysAndDropsClicksDuringTheBounce) {
    TZButton* made = button(1);
    tap(300, 300);
    EXPECT_EQ(m_clicks, 1);
    EXPECT_EQ(sounds(), 1);
    // The action's clock starts with the frame after the click.
    stepFrame();
    // Counted from the starting frame, the scale is near 1.2 at 0.1 seconds, the tap at 0.3 is
    // dropped, the bounce is over by 0.65, and the tap at 0.7 counts again.
    stepSeconds(0.1);
    EXPECT_NEAR(made->getScale(), 1.2f, 0.01f);
    stepSeconds(0.2);
    tap(300, 300);
    EXPECT_EQ(m_clicks, 1);
    // A dropped click is silent too, so sounds and clicks stay in step.
    EXPECT_EQ(sounds(), 1);
    stepSeconds(0.35);
    EXPECT_FLOAT_EQ(made->getScale(), 1);
    EXPECT_EQ(made->getActionByTag(TZButton::kBounceActionTag), nullptr);
    stepSeconds(0.05);
    tap(300, 300);
    EXPECT_EQ(m_clicks, 2);
    EXPECT_EQ(sounds(), 2);
}

TEST_F(TZButtonTest, OtherEffectsPlayOnlyTheSound) {
    TZButton* made = button(2);
    tap(300, 300);
    stepSeconds(0.1);
    // This tap comes at a time when effect 1 would still be bouncing, and here it counts.
    tap(300, 300);
    EXPECT_EQ(m_clicks, 2);
    EXPECT_EQ(sounds(), 2);
    EXPECT_FLOAT_EQ(made->getScale(), 1);
    // A null name turns the sound off for this button while clicks go on counting: 3 clicks
    // against 2 sounds.
    made->setClickSoundName(nullptr);
    tap(300, 300);
    EXPECT_EQ(m_clicks, 3);
    EXPECT_EQ(sounds(), 2);
}

TEST_F(TZButtonTest, TheTitleLabelIsMadeCentredAndNeverOnAFrameButton) {
    TZButton* made = TZButton::create("btn.png");
    // The label does not exist until the first title is set, so callers must expect null here.
    EXPECT_EQ(made->getTitleControl(), nullptr);
    made->setTitle("OK");
    eng::LabelTTF* label = made->getTitleControl();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->getString(), "OK");
    EXPECT_FLOAT_EQ(label->getFontSize(), 20);
    // Half of the 100 x 40 image, which centres the label together with its middle anchor.
    EXPECT_EQ(label->getPosition(), eng::Point(50, 20));
    EXPECT_EQ(label->getAnchorPoint(), eng::Point(0.5f, 0.5f));
    // A null title hides the label but keeps both the label and its old text.
    made->setTitle(nullptr);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->getString(), "OK");

    loadGlyphSheet("glyphs", "A", 10, 10);
    TZButton* frameButton = TZButton::createWithSpriteFrameName("glyph_A.png");
    ASSERT_NE(frameButton, nullptr);
    // On a button made from a sprite frame the title calls do nothing: no label is made and no
    // child is added.
    frameButton->setTitle("OK");
    frameButton->setTitleShadow(true);
    EXPECT_EQ(frameButton->getTitleControl(), nullptr);
    EXPECT_EQ(frameButton->getChildrenCount(), 0u);
}

TEST_F(TZButtonTest, TheTouchAreaFollowsTheTitle) {
    TZButton* made = TZButton::create("btn.png");
    // Without a title there is no rectangle to take over, so the call leaves the custom touch area
    // off.
    made->setTouchAreaAsTitle(10);
    EXPECT_FALSE(made->customizeTouchRectOn);
    made->setTitle("OK");
    eng::LabelTTF* label = made->getTitleControl();
    label->setAnchorPoint(eng::Point(0, 0));
    label->setPosition(40, 20);
    label->setContentSize(eng::Size(60, 30));
    made->setTouchAreaAsTitle(10);
    EXPECT_TRUE(made->customizeTouchRectOn);
    EXPECT_TRUE(made->customizeTouchRectInNode);
    // The label covers (40, 20, 60, 30) and grows by 10 on each side: the origin drops to (30, 10)
    // and the size gains 20 both ways, giving 80 x 50 in the button's own coordinates.
    EXPECT_EQ(made->getCustomizeTouchRect(), eng::Rect(30, 10, 80, 50));
    made->setAnchorPoint(eng::Point(0, 0));
    made->setPosition(200, 100);
    // The same label rectangle without the margin, moved by the button's position: 200 + 40 and
    // 100 + 20.
    EXPECT_EQ(made->boundingBoxTitle(), eng::Rect(240, 120, 60, 30));
}

TEST_F(TZButtonTest, TheTitleFollowsThePressedOpacityAndIsNeverTinted) {
    TZButton* made = TZButton::create("btn.png");
    made->setTitle("OK");
    made->setTitleColor({0, 0, 255});
    made->setEffect(true);
    // The title joins in the pressed fade but keeps its own blue, while the button's image is
    // darkened to 166. Releasing restores both.
    EXPECT_EQ(made->getTitleControl()->getOpacity(), 200);
    EXPECT_EQ(made->getTitleControl()->getColor(), (eng::Color3B{0, 0, 255}));
    EXPECT_EQ(made->getColor2(), (eng::Color3B{166, 166, 166}));
    made->setEffect(false);
    EXPECT_EQ(made->getTitleControl()->getOpacity(), 255);
    EXPECT_EQ(made->getColor2(), (eng::Color3B{255, 255, 255}));
}

class TZButtonGlyphs : public TZButtonTest {
protected:
    TZButtonGlyphs() { loadGlyphSheet("digits", "0123456789AB", 10, 10); }

    static int glyphs(TZButton* made) {
        int count = 0;
        // Tags are tried one by one because a skipped character leaves a gap. Twenty slots are
        // enough for the longest title used here, 12 characters.
        for (int i = 0; i < 20; ++i) {
            count += made->getChildByTag(TZButton::kGlyphTagBase + i) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(TZButtonGlyphs, AreCentredAndEachCallReplacesThePreviousGlyphs) {
    writeImage("wide.png", kRed, 100, 30);
    TZButton* made = TZButton::create("wide.png");
    made->setTitleSpriteFrame("glyph_%c.png", "012", {0, 255, 0}, 1, 2);
    ASSERT_EQ(glyphs(made), 3);
    // Three glyphs of 10 points with two gaps of 2 make 34, so the row starts at (100 - 34) / 2 =
    // 33 and advances by 12. The anchor is at the left edge, so x is where a glyph begins.
    const float xs[] = {33, 45, 57};
    for (int i = 0; i < 3; ++i) {
        eng::Node* glyph = made->getChildByTag(TZButton::kGlyphTagBase + i);
        EXPECT_FLOAT_EQ(glyph->getPositionX(), xs[i]) << i;
        EXPECT_FLOAT_EQ(glyph->getPositionY(), 15) << i;
        EXPECT_EQ(glyph->getAnchorPoint(), eng::Point(0, 0.5f));
        EXPECT_EQ(glyph->getColor(), (eng::Color3B{0, 255, 0}));
    }
    made->setTitleSpriteFrame("glyph_%c.png", "34", {0, 255, 0}, 1, 2);
    EXPECT_EQ(glyphs(made), 2);
    // Twelve glyphs are 120 points wide, more than the button, and all of them are still made.
    made->setTitleSpriteFrame("glyph_%c.png", "0123456789AB", {0, 255, 0}, 1, 0);
    EXPECT_EQ(glyphs(made), 12);
    // Going from twelve glyphs to two checks that removal reaches every old tag. The child count
    // also catches a leftover outside the range that glyphs() looks at.
    made->setTitleSpriteFrame("glyph_%c.png", "56", {0, 255, 0}, 1, 0);
    EXPECT_EQ(glyphs(made), 2);
    EXPECT_EQ(made->getChildrenCount(), 2u);
}

TEST_F(TZButtonGlyphs, AMissingGlyphFrameIsSkipped) {
    writeImage("wide.png", kRed, 100, 30);
    TZButton* made = TZButton::create("wide.png");
    hltest::LogCapture log;
    made->setTitleSpriteFrame("glyph_%c.png", "1Z2", {255, 255, 255}, 2, 0);
    EXPECT_EQ(glyphs(made), 2);
    // The missing character keeps its tag slot, so the third character is found at base + 2, but
    // it takes up no width in the row.
    EXPECT_EQ(made->getChildByTag(TZButton::kGlyphTagBase + 1), nullptr);
    EXPECT_TRUE(log.containsFragment("glyph_Z.png"));
    // Two glyphs of 20 points centred on 100.
    EXPECT_FLOAT_EQ(made->getChildByTag(TZButton::kGlyphTagBase)->getPositionX(), 30);
    EXPECT_FLOAT_EQ(made->getChildByTag(TZButton::kGlyphTagBase + 2)->getPositionX(), 50);
}

} // namespace
