#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/scale9_sprite.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The 30 x 33 test image is cut by the centre rect (8, 10, 14, 12): corners 8 wide left and
// right, 10 high at the top and 11 at the bottom.
const eng::Rect kCentre(8, 10, 14, 12);

class Scale9SpriteTest : public spritetest::SpriteFixture {
protected:
    Scale9SpriteTest() {
        // Corners of opaque noise; the top and bottom edges change colour from row to row only,
        // the left and right edges from column to column only; a plain centre. A stretched
        // part then has one expected colour per pixel, and a scaled corner cannot match.
        python(R"(
import random, sys
from PIL import Image
root = sys.argv[1]
rnd = random.Random(7)
img = Image.new("RGBA", (30, 33))
for y in range(33):
    for x in range(30):
        col = 0 if x < 8 else 1 if x < 22 else 2
        row = 0 if y < 10 else 1 if y < 22 else 2
        if col != 1 and row != 1:
            c = (rnd.randrange(20, 256), rnd.randrange(256), rnd.randrange(256))
        elif col == 1 and row != 1:
            c = (40 + 6 * y, 200, 60 if row == 0 else 140)
        elif col != 1:
            c = (90, 30 + 7 * x, 200 if col == 0 else 120)
        else:
            c = (250, 220, 30)
        img.putpixel((x, y), c + (255,))
img.save(root + "/slices.png")
)");
    }

    // Compares the w x h screen box at (x, y) with the image stretched as a 9-slice: every
    // corner pixel exactly; the stretched parts everywhere with nearest sampling, else away
    // from the seams where linear filtering mixes neighbouring parts. Prints "ok" or the
    // first mismatch.
    std::string compareWithImage(int x, int y, int w, int h, bool nearest) {
        eng::Image* shown = readRect(x, y, w, h);
        EXPECT_NE(shown, nullptr);
        if (!shown) {
            return "no read-back";
        }
        const std::string path = saveArtefact(shown, std::to_string(w) + "x" + std::to_string(h));
        return python(R"(
import sys
import numpy as np
from PIL import Image
root, path, w, h, nearest = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
src = np.asarray(Image.open(root + "/slices.png").convert("RGB"), dtype=np.int32)
got = np.asarray(Image.open(path).convert("RGB"), dtype=np.int32)
def axis(n, size, first, middle, last):
    # Source index of each output pixel, and whether it lies in a corner or far from a seam.
    stretch = (n - first - last) / middle
    idx, trusted = [], []
    for i in range(n):
        if i < first:
            idx.append(i); trusted.append(True)
        elif i >= n - last:
            idx.append(i - (n - size)); trusted.append(True)
        else:
            idx.append(first + int((i - first + 0.5) / stretch))
            seam = min(i - first, n - last - 1 - i)
            trusted.append(nearest == "1" or seam > stretch / 2 + 1)
    return np.array(idx), np.array(trusted)
xs, tx = axis(w, 30, 8, 14, 8)
ys, ty = axis(h, 33, 10, 12, 11)
want = src[ys][:, xs]
mask = np.outer(ty, tx)
bad = np.argwhere((np.abs(got - want).max(axis=2) > 0) & mask)
if got.shape != want.shape:
    print("shape", got.shape, want.shape)
elif len(bad):
    r, c = bad[0]
    print("mismatch at", c, r, got[r, c], want[r, c], len(bad))
else:
    print("ok")
)",
                      {path, std::to_string(w), std::to_string(h), nearest ? "1" : "0"});
    }
};

TEST_F(Scale9SpriteTest, CornersStayUnscaledAndPartsStretchOnTheirAxes) {
    for (bool nearest : {false, true}) {
        scene()->removeAllChildren();
        eng::Scale9Sprite* slices =
            eng::Scale9Sprite::create("slices.png", kCentre, eng::Size(300, 100));
        ASSERT_NE(slices, nullptr);
        if (nearest) {
            slices->getTexture()->setAliasTexParameters();
        } else {
            slices->getTexture()->setAntiAliasTexParameters();
        }
        EXPECT_EQ(slices->getContentSize(), eng::Size(300, 100));
        EXPECT_EQ(slices->getOriginalSize(), eng::Size(30, 33));
        slices->setPosition({384, 512});
        scene()->addChild(slices);
        stepFrame();
        // Anchored at its centre by default.
        EXPECT_EQ(compareWithImage(234, 462, 300, 100, nearest), "ok\n") << "nearest " << nearest;
        EXPECT_EQ(pixel(233, 500), spritetest::kBlack);
        EXPECT_EQ(pixel(534, 500), spritetest::kBlack);

        // Resized again, tall and narrow, anchored at its bottom left; then the corners alone.
        const struct { float w, h; } sizes[] = {{60, 200}, {16, 21}, {301, 34}};
        for (const auto& size : sizes) {
            slices->setAnchorPoint({0, 0});
            slices->setPosition({100, 150});
            slices->setContentSize(eng::Size(size.w, size.h));
            stepFrame();
            EXPECT_EQ(compareWithImage(100, 150, int(size.w), int(size.h), nearest), "ok\n")
                << size.w << "x" << size.h << " nearest " << nearest;
        }
    }
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachEveryPart) {
    eng::Scale9Sprite* slices = eng::Scale9Sprite::create("slices.png", kCentre);
    ASSERT_NE(slices, nullptr);
    EXPECT_EQ(slices->getContentSize(), eng::Size(30, 33));
    slices->setPreferredSize(eng::Size(120, 90));
    EXPECT_EQ(slices->getPreferredSize(), eng::Size(120, 90));
    slices->setAnchorPoint({0, 0});
    slices->setPosition({10, 10});
    slices->setColor(eng::Color3B{255, 128, 0});
    scene()->addChild(slices);
    stepFrame();
    // The centre (250, 220, 30) tinted, and a top-edge row (40 + 6 * 3, 200, 60) tinted.
    EXPECT_EQ(pixel(70, 55), (eng::Color4B{250, 110, 0, 255}));
    EXPECT_EQ(pixel(70, 10 + 90 - 4), (eng::Color4B{58, 100, 0, 255}));

    slices->setColor(eng::kWhite3B);
    slices->setOpacity(128);
    stepFrame();
    const eng::Color4B half = pixel(70, 55);
    EXPECT_NEAR(half.r, 250 * 128 / 255, 1);
    EXPECT_NEAR(half.g, 220 * 128 / 255, 1);
    EXPECT_NEAR(half.b, 30 * 128 / 255, 1);
}

TEST_F(Scale9SpriteTest, ACentreRectOutsideTheImageIsClampedWithALogLine) {
    const struct {
        eng::Rect given;
        eng::Rect clamped;
        const char* log;
    } cases[] = {
        {eng::Rect(20, 25, 40, 40), eng::Rect(20, 25, 10, 8), "clamped to (20, 25, 10, 8)"},
        {eng::Rect(-5, 3, 10, 10), eng::Rect(0, 3, 5, 10), "clamped to (0, 3, 5, 10)"},
        {eng::Rect(31, 40, 2, 2), eng::Rect(30, 33, 0, 0), "clamped to (30, 33, 0, 0)"},
        {eng::Rect(3, 3, 2, 2), eng::Rect(3, 3, 2, 2), nullptr},
    };
    for (const auto& c : cases) {
        hltest::LogCapture logs;
        eng::Scale9Sprite* slices = eng::Scale9Sprite::create("slices.png", c.given);
        ASSERT_NE(slices, nullptr);
        EXPECT_EQ(slices->getCapInsets(), c.clamped);
        if (c.log) {
            EXPECT_TRUE(logs.containsFragment("is not inside the 30x33 image")) << c.log;
            EXPECT_TRUE(logs.containsFragment(c.log)) << c.log;
        } else {
            EXPECT_TRUE(logs.lines().empty());
        }
    }
}

TEST_F(Scale9SpriteTest, ASizeBelowTheCornersIsRaisedWithALogLine) {
    hltest::LogCapture logs;
    eng::Scale9Sprite* slices = eng::Scale9Sprite::create("slices.png", kCentre, eng::Size(5, 50));
    ASSERT_NE(slices, nullptr);
    EXPECT_EQ(slices->getContentSize(), eng::Size(16, 50));
    EXPECT_TRUE(logs.containsFragment("size 5x50 is smaller than the corners (16x21); raised to "
                                      "16x50"));
    logs.clear();
    slices->setContentSize(eng::Size(100, 20));
    EXPECT_EQ(slices->getContentSize(), eng::Size(100, 21));
    EXPECT_TRUE(logs.containsFragment("raised to 100x21"));
    logs.clear();
    slices->setContentSize(eng::Size(16, 21));
    EXPECT_EQ(slices->getContentSize(), eng::Size(16, 21));
    EXPECT_TRUE(logs.lines().empty());

    // Raised to the corners' size, it draws the four corners put together.
    slices->setAnchorPoint({0, 0});
    slices->setPosition({40, 40});
    slices->setContentSize(eng::Size(2, 2));
    scene()->addChild(slices);
    stepFrame();
    EXPECT_EQ(compareWithImage(40, 40, 16, 21, false), "ok\n");
}

TEST_F(Scale9SpriteTest, AMissingImageGivesNullAndALogLine) {
    hltest::LogCapture logs;
    EXPECT_EQ(eng::Scale9Sprite::create("missing.png", kCentre), nullptr);
    EXPECT_TRUE(logs.containsFragment("Scale9Sprite: no texture for missing.png"));
}

} // namespace
