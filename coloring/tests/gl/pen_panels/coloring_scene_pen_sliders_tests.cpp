// The slider factory of the sliders beside the canvas, on the opened scene: the side it is
// anchored to, the silent start value, the thumb's priority and the value shown on it.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

namespace {

using coloringtest::ColoringSceneGLTest;

class PenSliders : public ColoringSceneGLTest {};

TEST_F(PenSliders, EachSideIsAnchoredTwentyPointsInsideTheVisibleArea) {
    ColoringScene* scene = open();
    ASSERT_NE(scene, nullptr);
    struct Case {
        bool left;
        float x;
        eng::Point anchor;
    };
    const Case cases[] = {{true, scene->visibleRect.getMinX() + 20, {0, 0}},
                          {false, scene->visibleRect.getMaxX() - 20, {1, 0}}};
    for (const Case& c : cases) {
        int changes = 0;
        MySlider* slider = scene->createPenSizeOpacitySlider("Size %d%%", 20, 500, 250, c.left);
        ASSERT_NE(slider, nullptr);
        slider->setOnValueChanged([&](eng::Node*, int) { ++changes; });
        EXPECT_EQ(slider->getPositionX(), c.x) << c.left;
        EXPECT_EQ(slider->getAnchorPoint(), c.anchor);
        EXPECT_EQ(slider->getParent(), scene->uiRenderLayer);
        EXPECT_EQ(slider->getLocalZOrder(), 99);
        EXPECT_FLOAT_EQ(slider->getScale(), TO_SCALE_WIDTH_IF_LT_I5 * 0.5f);
        EXPECT_EQ(slider->getValue(), 250);
        EXPECT_EQ(slider->getMinValue(), 20);
        EXPECT_EQ(slider->getMaxValue(), 500);
        EXPECT_EQ(slider->getLabelFormat(), "Size %d%%");
        EXPECT_EQ(slider->getSliderButton()->touchPriority, -111);
        ASSERT_NE(slider->getButtonValueLabel(), nullptr);
        EXPECT_EQ(slider->getButtonValueLabel()->getColor(), eng::kBlack3B);
        EXPECT_FLOAT_EQ(slider->getButtonValueLabel()->getScale(), 2 / s_retinaScale);
        // Set silently: nothing was reported, and a later silent set reports nothing either.
        slider->setValue(30, false);
        EXPECT_EQ(changes, 0);
    }
}

} // namespace
