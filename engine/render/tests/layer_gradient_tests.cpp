/*
 * Checks the linear gradient layer by drawing it and comparing the pixels read back with a
 * reference worked out in a Python script. Each test sets the node up, steps a frame so the state
 * is drawn, then passes the node's box and the expected parameters to the shared compare(), which
 * answers "ok\n" or the size of the error. The expected colours are passed in separately rather
 * than read from the node, so a setter that loses its value shows up as a difference.
 */
#include "engine/image/image.h"
#include "engine/render/layer_gradient.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opaque at both ends, so with these two colours alpha scales nothing and the comparison is of the
// colour ramp alone.
constexpr eng::Color4B kStart{255, 40, 0, 255};
constexpr eng::Color4B kEnd{0, 200, 255, 255};

class LayerGradientTest : public spritetest::SpriteFixture {
protected:
    // Compares the read-back of the layer's box with the gradient computed by numpy at the
    // pixel centres: the start colour at the corner furthest against the vector, the end at the
    // one furthest along it. RGB is scaled by alpha (blended over black, so one rounding more);
    // `tint` and `opacity` are the node's. Prints "ok" or the largest difference.
    std::string compare(const eng::Rect& box, const eng::Point& vector, eng::Color4B start,
                        eng::Color4B end, eng::Color3B tint = eng::kWhite3B, int opacity = 255) {
        eng::Image* shown = readRect(int(box.origin.x), int(box.origin.y), int(box.size.width),
                                     int(box.size.height));
        // ASSERT_NE cannot be used in a function that returns a string, so the failure is recorded
        // here and the null is handled by the return below.
        EXPECT_NE(shown, nullptr);
        if (!shown) {
            return "no read-back";
        }
        const std::string path = saveArtefact(shown, "gradient");
        // Packs four channels into one argument, which the script splits at the commas. The tint
        // has three channels, so its call passes a 0 in the fourth place and the script drops it
        // with [:3].
        const auto list = [](int a, int b, int c, int d) {
            return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                   std::to_string(d);
        };
        // t runs from 0 to 1 between opposite corners because the projection is divided by |vx| +
        // |vy|. For (3, -1) the top left corner gives 0.5 + (-1.5 - 0.5) / 4 = 0 and the bottom
        // right gives 1. A zero vector would divide by zero, so t is then 0 and the start colour
        // fills the box.
        return python(R"(
import sys
import numpy as np
from PIL import Image
root, path, vx, vy, start, end, tint, opacity = sys.argv[1:9]
vx, vy = float(vx), float(vy)
start = np.array([float(v) for v in start.split(",")])
end = np.array([float(v) for v in end.split(",")])
tint = np.array([float(v) for v in tint.split(",")][:3]) / 255
got = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
h, w = got.shape[:2]
# Normalised pixel centres, y up.
x = (np.arange(w) + 0.5) / w
y = 1 - (np.arange(h) + 0.5) / h
X, Y = np.meshgrid(x, y)
extent = abs(vx) + abs(vy)
t = 0.5 + ((X - 0.5) * vx + (Y - 0.5) * vy) / extent if extent else np.zeros_like(X)
c = start[None, None, :] + (end - start)[None, None, :] * t[:, :, None]
alpha = c[:, :, 3:4] / 255 * float(opacity) / 255
want = c[:, :, :3] * tint * alpha
d = np.abs(got - want).max()
print("ok" if d <= 1.5 else "max difference %.2f" % d)
)",
                      {path, std::to_string(vector.x), std::to_string(vector.y),
                       list(start.r, start.g, start.b, start.a), list(end.r, end.g, end.b, end.a),
                       list(tint.r, tint.g, tint.b, 0), std::to_string(opacity)});
    }
};

TEST_F(LayerGradientTest, TheDefaultRunsFromTheStartAtTheTopToTheEndAtTheBottom) {
    eng::LayerGradient* gradient = eng::LayerGradient::create(kStart, kEnd);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getVector(), eng::Point(0, -1));
    EXPECT_EQ(gradient->getContentSize(), eng::Size(768, 1024));
    scene()->addChild(gradient);
    stepFrame();
    eng::Image* frame = readFrame();
    ASSERT_NE(frame, nullptr);
    // The outer rows must match exactly: the first pixel centre lies at t = 0.5 / 1024, which
    // moves a channel by at most about 0.12, less than rounding can show.
    for (int x = 0; x < 768; x += 7) {
        EXPECT_EQ(hltest::pixelOf(frame, x, 0), kStart) << x;
        EXPECT_EQ(hltest::pixelOf(frame, x, 1023), kEnd) << x;
    }
    EXPECT_EQ(compare(eng::Rect(0, 0, 768, 1024), {0, -1}, kStart, kEnd), "ok\n");
}

TEST_F(LayerGradientTest, VectorsSetTheDirection) {
    // Covers an upward and a sideways direction, a length other than one, an even and an uneven
    // diagonal, and the zero vector.
    const eng::Point vectors[] = {{0, 1}, {1, 0}, {-2, 0}, {1, 1}, {3, -1}, {0, 0}};
    eng::LayerGradient* gradient = eng::LayerGradient::create(kStart, kEnd, {1, 0});
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getVector(), eng::Point(1, 0));
    gradient->setContentSize(eng::Size(200, 100));
    gradient->setPosition({50, 60});
    scene()->addChild(gradient);
    for (const eng::Point& vector : vectors) {
        gradient->setVector(vector);
        stepFrame();
        EXPECT_EQ(compare(eng::Rect(50, 60, 200, 100), vector, kStart, kEnd), "ok\n")
            << vector.x << "," << vector.y;
        // Columns 49 and 250 are the first ones outside the box [50, 250), so this catches a quad
        // that is a pixel too wide.
        EXPECT_EQ(pixel(49, 100), spritetest::kBlack);
        EXPECT_EQ(pixel(250, 100), spritetest::kBlack);
    }
}

TEST_F(LayerGradientTest, ColoursOpacitiesSizeAndTheNodesTintAreApplied) {
    eng::LayerGradient* gradient = eng::LayerGradient::create(kStart, kEnd);
    ASSERT_NE(gradient, nullptr);
    scene()->addChild(gradient);
    gradient->setStartColor({10, 250, 100});
    gradient->setEndColor({240, 0, 120});
    gradient->setStartOpacity(255);
    gradient->setEndOpacity(0);
    gradient->setContentSize(eng::Size(300, 256));
    gradient->setPosition({20, 30});
    EXPECT_EQ(gradient->getStartColor(), (eng::Color3B{10, 250, 100}));
    EXPECT_EQ(gradient->getEndOpacity(), 0);
    stepFrame();
    const eng::Color4B start{10, 250, 100, 255};
    const eng::Color4B end{240, 0, 120, 0};
    EXPECT_EQ(compare(eng::Rect(20, 30, 300, 256), {0, -1}, start, end), "ok\n");

    // The tint and opacity multiply the gradient. At the start corner green becomes 250 * 128 /
    // 255 * 200 / 255, about 98, and blue becomes 0.
    gradient->setColor({255, 128, 0});
    gradient->setOpacity(200);
    stepFrame();
    EXPECT_EQ(compare(eng::Rect(20, 30, 300, 256), {0, -1}, start, end, {255, 128, 0}, 200),
              "ok\n");
}

} // namespace
