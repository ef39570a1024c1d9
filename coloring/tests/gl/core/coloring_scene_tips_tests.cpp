// Tips: one per row, the rows apart, the plate and its text, the rise, stay and return on the
// stepped clock, and no tip while replaying.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"

#include "engine/render/sprite.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using coloringtest::ColoringSceneGLTest;

// Shows tips on an opened scene, finds them again by their row, and follows their place and
// lifetime on the stepped clock. The constructor lets three seconds pass first, so the rows are
// free of start-up's own tips when a test begins. Expected places are worked out from the height
// of the plate on screen instead of fixed numbers. A tip that is replaced or finished leaves the
// scene, so tests ask for the row again to learn what it holds now.
class Tips : public ColoringSceneGLTest {
protected:
    Tips() {
        scene = open();
        hideCanvas(scene);
        // The start-up's own tips are gone.
        stepSeconds(3);
    }

    eng::Node* tipOfRow(int row) const {
        return scene->getChildByTag(ColoringScene::kTipTagBase + row);
    }
    static eng::LabelTTF* labelOf(eng::Node* tip) {
        return tip ? dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0)) : nullptr;
    }
    // The plate's scaled height plus 10, as the rows are spaced.
    float rowStep(eng::Node* tip) const { return std::trunc(tip->boundingBox().size.height + 10); }

    ColoringScene* scene = nullptr;
};

TEST_F(Tips, ATipReplacesTheOneOfItsRowAndRowsStack) {
    scene->showTipInfo("first", 1);
    eng::Node* first = tipOfRow(1);
    ASSERT_NE(first, nullptr);
    // Keeps the replaced tip alive, so that its parent can still be asked for after the scene has
    // let go of it.
    first->retain();
    scene->showTipInfo("second", 1);
    eng::Node* second = tipOfRow(1);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->getParent(), nullptr);
    first->release();
    EXPECT_EQ(labelOf(second)->getString(), "second");

    scene->showTipInfo("other row", 2);
    ASSERT_NE(tipOfRow(2), nullptr);
    EXPECT_NE(tipOfRow(1), nullptr);
    stepSeconds(0.4);
    const float step = rowStep(tipOfRow(1));
    EXPECT_FLOAT_EQ(tipOfRow(2)->getPositionY() - tipOfRow(1)->getPositionY(), step);
    EXPECT_FLOAT_EQ(tipOfRow(1)->getPositionX(), 384);
    EXPECT_FLOAT_EQ(tipOfRow(1)->getPositionY(), 320 * TO_SCALE_WIDTH);
    EXPECT_EQ(tipOfRow(1)->getZOrder(), 99);
}

TEST_F(Tips, ALongTextShrinksToThePlateWidthLessTwentyFive) {
    scene->showTipInfo("short", 1);
    EXPECT_FLOAT_EQ(labelOf(tipOfRow(1))->getFontSize(), 36);
    scene->showTipInfo("A very long tip text that cannot possibly fit on the plate at all", 1);
    eng::LabelTTF* label = labelOf(tipOfRow(1));
    const float plateWidth = tipOfRow(1)->getContentSize().width;
    EXPECT_LT(label->getFontSize(), 36);
    // On a plate 400 wide the text may take 375; the extra 2 allows for rounding in the measured
    // text.
    EXPECT_LE(label->getContentSize().width, plateWidth - 25 + 2);
}

TEST_F(Tips, NoTipWhileReplayingOrForAnEmptyText) {
    scene->showTipInfo("", 1);
    EXPECT_EQ(tipOfRow(1), nullptr);
    scene->isReplaying = true;
    scene->showTipInfo("replay", 1);
    EXPECT_EQ(tipOfRow(1), nullptr);
}

TEST_F(Tips, HalfARowHigherOnceTheMandalaSliderExists) {
    scene->showTipInfo("plain", 1);
    stepSeconds(0.4);
    const float plainY = tipOfRow(1)->getPositionY();
    const float step = rowStep(tipOfRow(1));
    // Held by the interface, as a panel's slider is: the layout fix places it every frame.
    scene->mandalaSlider = eng::Node::create();
    scene->uiLayer->addChild(scene->mandalaSlider);
    scene->showTipInfo("mandala", 1);
    stepSeconds(0.4);
    // The half step is cut to a whole number: a row step of 75 raises the tip by 37, not 37.5.
    EXPECT_FLOAT_EQ(tipOfRow(1)->getPositionY(), plainY + std::trunc(step * 0.5f));
    scene->mandalaSlider = nullptr;
}

TEST_F(Tips, RiseStayReturnAndRemovalAtTheirFrames) {
    scene->showTipInfo("timed", 1, eng::kBlack3B, eng::kWhite3B, -1, 1.0f, true);
    eng::Node* tip = tipOfRow(1);
    const float step = rowStep(tip);
    const float target = 320 * TO_SCALE_WIDTH;
    // An animated tip starts two row steps below its place, so with a step of 70 it has 140 to
    // rise.
    EXPECT_FLOAT_EQ(tip->getPositionY(), target - 2 * step);
    stepFrame();
    EXPECT_LT(tip->getPositionY(), target);
    stepSeconds(0.3);
    EXPECT_FLOAT_EQ(tip->getPositionY(), target);
    EXPECT_EQ(tip->getOpacity(), 255);
    // The rise takes up to 0.3 seconds and the stay 1.0. At about 1.25 seconds the tip is still in
    // place, at 1.35 it is on its way down, and at 1.55 it is gone.
    stepSeconds(0.95);
    EXPECT_FLOAT_EQ(tip->getPositionY(), target);
    stepSeconds(0.1);
    EXPECT_LT(tip->getPositionY(), target);
    stepSeconds(0.2);
    EXPECT_EQ(tipOfRow(1), nullptr);
}

TEST_F(Tips, WithoutAnimationInPlace) {
    scene->showTipInfo("still", 4, eng::kBlack3B, eng::kWhite3B, 99, 1.0f, false);
    eng::Node* tip = tipOfRow(4);
    // Row 1 is the lowest place used here, so row 4 stands three steps above it.
    const float target = 320 * TO_SCALE_WIDTH + std::trunc(rowStep(tip) * 3);
    stepFrame();
    EXPECT_FLOAT_EQ(tip->getPositionY(), target);
    // Without the animation the tip still goes by itself: it is there after 1.45 seconds and gone
    // after 1.55.
    stepSeconds(1.45);
    EXPECT_FLOAT_EQ(tip->getPositionY(), target);
    stepSeconds(0.1);
    EXPECT_EQ(tipOfRow(4), nullptr);
}

} // namespace
