/*
 * Checks that a progress timer in bar mode shows an unstretched cut of its sprite's image, and
 * that tint, opacity and visibility set on the timer take effect. The fixture writes a gradient
 * picture whose pixels identify their own column and row. makeBar() puts a bar with that picture
 * into the scene; the drawing tests then set midpoint, change rate and percentage, step a frame
 * and read screen pixels back. stepFrame() has to come between a setter and the read, since the
 * checks look at the rendered screen.
 */
#include "engine/image/image.h"
#include "engine/render/progress_timer.h"
#include "engine/render/sprite.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class ProgressTimerTest : public spritetest::SpriteFixture {
protected:
    ProgressTimerTest() {
        // A 200 x 20 bar whose every column and row has its own colour, none of them black.
        python(R"(
import sys
from PIL import Image
img = Image.new("RGBA", (200, 20))
for y in range(20):
    for x in range(200):
        img.putpixel((x, y), (20 + x, 255 - x, 100 + 5 * y, 255))
img.save(sys.argv[1] + "/bar.png")
)");
    }

    // Gives back null when create() fails, and uses EXPECT because the ASSERT macros cannot stand
    // in a function that returns a value. Callers therefore assert on the result before using it.
    eng::ProgressTimer* makeBar() {
        eng::Sprite* sprite = eng::Sprite::create("bar.png");
        EXPECT_NE(sprite, nullptr);
        eng::ProgressTimer* bar = eng::ProgressTimer::create(sprite);
        EXPECT_NE(bar, nullptr);
        if (bar) {
            bar->setType(eng::ProgressTimer::Type::BAR);
            // Centred at (200, 300): the bar covers x 100..300, y 290..310.
            bar->setPosition({200, 300});
            scene()->addChild(bar);
        }
        return bar;
    }
};

struct BarCase {
    const char* name;
    eng::Point midpoint;
    eng::Point rate;
    float percentage;
    float clamped;
    // The part of the image expected on screen, image pixels from the top left.
    int x0, y0, x1, y1;
};

TEST_F(ProgressTimerTest, ShowsTheCutPartOfTheImageUnstretched) {
    // At 37% of 200 columns the cut is 74 wide: columns 0 to 74 from the left, 126 to 200 from the
    // right. Midpoint y 0 is the bottom edge while image rows count from the top, so the bottom
    // half is rows 10 to 20.
    const BarCase cases[] = {
        {"left 37%", {0, 1}, {1, 0}, 37, 37, 0, 0, 74, 20},
        {"right 37%", {1, 0}, {1, 0}, 37, 37, 126, 0, 200, 20},
        {"centre 50%", {0.5f, 0.5f}, {1, 0}, 50, 50, 50, 0, 150, 20},
        {"bottom 50%", {0, 0}, {0, 1}, 50, 50, 0, 10, 200, 20},
        {"top 25%", {0.3f, 1}, {0, 1}, 25, 25, 0, 0, 200, 5},
        {"both 50%", {0, 0}, {1, 1}, 50, 50, 0, 10, 100, 20},
        {"over 100", {0, 1}, {1, 0}, 150, 100, 0, 0, 200, 20},
        {"below 0", {0, 1}, {1, 0}, -5, 0, 0, 0, 0, 0},
        {"NaN", {0, 1}, {1, 0}, std::nanf(""), 0, 0, 0, 0, 0},
    };
    eng::ProgressTimer* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize(), eng::Size(200, 20));
    for (const BarCase& c : cases) {
        // One bar serves all the cases, so midpoint, rate and percentage are set anew for each.
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percentage);
        EXPECT_EQ(bar->getPercentage(), c.clamped) << c.name;
        stepFrame();
        // A margin of black around the bar shows nothing leaks out.
        eng::Image* shown = readRect(90, 280, 220, 40);
        ASSERT_NE(shown, nullptr);
        const std::string path = saveArtefact(shown, c.name);
        // Builds the expected 220 x 40 picture in black, pastes the cut unscaled behind the 10
        // pixel margin, and demands a difference of zero. The int32 arrays keep the subtraction
        // from wrapping around in unsigned bytes.
        const std::string diff = python(R"(
import sys
import numpy as np
from PIL import Image
root, path = sys.argv[1], sys.argv[2]
x0, y0, x1, y1 = map(int, sys.argv[3:7])
src = Image.open(root + "/bar.png").convert("RGB")
want = Image.new("RGB", (220, 40))
if x1 > x0 and y1 > y0:
    want.paste(src.crop((x0, y0, x1, y1)), (10 + x0, 10 + y0))
got = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
d = np.abs(got - np.asarray(want, dtype=np.int32)).max()
print("ok" if d == 0 else "max difference %d" % d)
)",
                                        {path, std::to_string(c.x0), std::to_string(c.y0),
                                         std::to_string(c.x1), std::to_string(c.y1)});
        EXPECT_EQ(diff, "ok\n") << c.name;
    }
}

TEST_F(ProgressTimerTest, FilledWidthAt37PercentIs37PercentOfTheBar) {
    eng::ProgressTimer* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    bar->setMidpoint({0, 1});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(37);
    stepFrame();
    eng::Image* row = readRect(100, 300, 200, 1);
    ASSERT_NE(row, nullptr);
    int filled = 0;
    while (filled < 200 && hltest::pixelOf(row, filled, 0) != spritetest::kBlack) {
        ++filled;
    }
    EXPECT_NEAR(filled, 0.37 * 200, 1);
    for (int x = filled; x < 200; ++x) {
        EXPECT_EQ(hltest::pixelOf(row, x, 0), spritetest::kBlack) << x;
    }
    // The visible columns are the image's first columns, not the whole image squeezed.
    EXPECT_EQ(hltest::pixelOf(row, 70, 0), (eng::Color4B{90, 185, 145, 255}));
}

TEST_F(ProgressTimerTest, ColourOpacityAndVisibilityAreTheTimers) {
    eng::ProgressTimer* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    bar->setMidpoint({0, 1});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(100);
    // Tinting multiplies channel by channel, so 0 in green turns 225 into 0 and leaves red and
    // blue alone.
    bar->setColor(eng::Color3B{255, 0, 255});
    stepFrame();
    // Column 30, row 10 from the top: (50, 225, 150) tinted.
    EXPECT_EQ(pixel(130, 299), (eng::Color4B{50, 0, 150, 255}));
    bar->setColor(eng::kWhite3B);
    bar->setOpacity(0);
    stepFrame();
    EXPECT_EQ(pixel(130, 299), spritetest::kBlack);
    bar->setOpacity(255);
    bar->setVisible(false);
    stepFrame();
    EXPECT_EQ(pixel(130, 299), spritetest::kBlack);
    bar->setVisible(true);
    stepFrame();
    EXPECT_EQ(pixel(130, 299), (eng::Color4B{50, 225, 150, 255}));
}

TEST_F(ProgressTimerTest, NeedsASprite) {
    hltest::LogCapture logs;
    EXPECT_EQ(eng::ProgressTimer::create(nullptr), nullptr);
    EXPECT_TRUE(logs.containsFragment("ProgressTimer: no sprite"));
}

} // namespace
