/*
 * Checks the pixels that text and shadow rendering produce, using properties that can be computed
 * independently instead of stored reference pictures. Text must be premultiplied white, and a
 * shadow must be black with its alpha derived from the text's alpha. Blurred shadows are tested in
 * two ways: by total alpha and centre of gravity for real text, and by the exact edge profile for
 * a solid square. The shadow tests first make a source image and then pass it to
 * eng::renderShadow, whose result is larger by the blur margin on each side.
 */
#include "engine/text/tests/text_test_support.h"

#include <cmath>

namespace {

using texttest::style;
using texttest::TextTest;

// mass is the sum of all alpha bytes; the means are pixel positions weighted by alpha, which gives
// the centre of the ink.
struct Moments {
    double mass = 0;
    double meanX = 0;
    double meanY = 0;
};

// The image must contain some alpha, because the means are divided by the sum.
Moments alphaMoments(const eng::Image& image) {
    Moments m;
    const int w = image.getWidth();
    const int h = image.getHeight();
    const unsigned char* p = image.getData();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double a = p[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3];
            m.mass += a;
            m.meanX += a * x;
            m.meanY += a * y;
        }
    }
    m.meanX /= m.mass;
    m.meanY /= m.mass;
    return m;
}

TEST_F(TextTest, TextIsPremultipliedWhiteCoverage) {
    eng::Image image;
    ASSERT_TRUE(texttest::render("Loading... 加载中 ✓", style(36), image));
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_TRUE(image.isPremultipliedAlpha());
    int full = 0;
    int partial = 0;
    const unsigned char* p = image.getData();
    for (size_t i = 0; i < image.getDataLen(); i += 4) {
        // Premultiplied white has colour 255 * alpha / 255, so all four bytes of a pixel are
        // equal.
        ASSERT_TRUE(p[i] == p[i + 3] && p[i + 1] == p[i + 3] && p[i + 2] == p[i + 3]) << i / 4;
        full += p[i + 3] == 255;
        partial += p[i + 3] > 0 && p[i + 3] < 255;
    }
    // Fully covered pixels show that strokes are solid, partly covered ones that edges are
    // smoothed.
    EXPECT_GT(full, 100);
    EXPECT_GT(partial, 100);
}

TEST_F(TextTest, ASmallerBoxClipsTheSamePixels) {
    eng::Image whole;
    ASSERT_TRUE(texttest::render("Hgj\nHgj", style(30), whole));
    eng::TextStyle s = style(30);
    s.boxWidth = 25;
    s.boxHeight = 20;
    const eng::TextLayout layout = eng::layoutText("Hgj\nHgj", s);
    eng::Image clipped;
    ASSERT_TRUE(eng::renderText(layout, clipped));
    ASSERT_EQ(clipped.getWidth(), 25);
    ASSERT_EQ(clipped.getHeight(), 20);
    // Wrapping at 25 px puts "H" alone on the first line: compare its band only.
    const eng::TextLayout h = eng::layoutText("H", style(30));
    for (int y = 0; y < 20; ++y) {
        // Beyond the advance of "H" the unwrapped picture already shows the "g", which wrapping
        // has moved to another line.
        for (int x = 0; x < std::min(25, h.width); ++x) {
            ASSERT_EQ(clipped.getData()[(y * 25 + x) * 4 + 3],
                      whole.getData()[(y * whole.getWidth() + x) * 4 + 3]);
        }
    }
    // Lines pushed above the box by bottom alignment are clipped too.
    s.vAlignment = eng::kVerticalTextAlignmentBottom;
    // The text is taller than 20 rows, so its top is negative and only the end of the last line
    // falls inside the box.
    ASSERT_TRUE(eng::renderText(eng::layoutText("Hgj\nHgj", s), clipped));
    EXPECT_FALSE(texttest::inkBox(clipped).empty());
}

TEST_F(TextTest, AnUnblurredShadowIsTheCoverageAtTheOpacity) {
    eng::Image text;
    ASSERT_TRUE(texttest::render("Loading...", style(36), text));
    eng::Image shadow;
    ASSERT_TRUE(eng::renderShadow(text, 200, 0, shadow));
    EXPECT_EQ(eng::shadowBlurMargin(0), 0);
    ASSERT_EQ(shadow.getWidth(), text.getWidth());
    ASSERT_EQ(shadow.getHeight(), text.getHeight());
    EXPECT_TRUE(shadow.isPremultipliedAlpha());
    for (size_t i = 0; i < text.getDataLen(); i += 4) {
        ASSERT_EQ(shadow.getData()[i], 0);
        ASSERT_EQ(shadow.getData()[i + 1], 0);
        ASSERT_EQ(shadow.getData()[i + 2], 0);
        // At opacity 200, an alpha of 255 becomes 200 and 128 becomes 100 (100.39 rounded).
        ASSERT_EQ(shadow.getData()[i + 3], std::lround(text.getData()[i + 3] * 200 / 255.0));
    }
}

// A normalised blur spreads alpha without adding or losing any, so the sum changes only by the
// opacity factor 200 / 255, and the centre moves only by the margin added at the left and top.
TEST_F(TextTest, ABlurredShadowKeepsTheTextsMassAndCentre) {
    eng::Image text;
    ASSERT_TRUE(texttest::render("Loading...", style(36), text));
    const Moments t = alphaMoments(text);
    for (float blur : {1.0f, 5.0f, 9.0f}) {
        SCOPED_TRACE(blur);
        eng::Image shadow;
        ASSERT_TRUE(eng::renderShadow(text, 200, blur, shadow));
        const int margin = eng::shadowBlurMargin(blur);
        // Blurs of 1, 5 and 9 give margins of 2, 8 and 14.
        EXPECT_EQ(margin, int(std::ceil(1.5 * blur)));
        ASSERT_EQ(shadow.getWidth(), text.getWidth() + 2 * margin);
        ASSERT_EQ(shadow.getHeight(), text.getHeight() + 2 * margin);
        const Moments s = alphaMoments(shadow);
        // One percent leaves room for the tails cut off at the margin and for rounding to whole
        // bytes.
        EXPECT_NEAR(s.mass, t.mass * 200 / 255, t.mass * 200 / 255 * 0.01);
        EXPECT_NEAR(s.meanX, t.meanX + margin, 0.05);
        EXPECT_NEAR(s.meanY, t.meanY + margin, 0.05);
        for (size_t i = 0; i < shadow.getDataLen(); i += 4) {
            ASSERT_EQ(shadow.getData()[i] | shadow.getData()[i + 1] | shadow.getData()[i + 2], 0);
        }
    }
}

// Across the edge of a large solid square a Gaussian blur of deviation sigma is the normal
// distribution's cumulative function of the distance over sigma.
TEST_F(TextTest, AShadowEdgeFollowsTheNormalCurveOfHalfTheBlurRadius) {
    // The sampled row lies 30 pixels from the square's top and bottom, over seven deviations even
    // at blur 8 (sigma 4), so only the left and right edges shape the values.
    const int side = 60;
    eng::Image square;
    ASSERT_TRUE(square.initWithSize(side, side, true));
    std::fill(square.getData(), square.getData() + square.getDataLen(), 255);
    for (float blur : {1.0f, 5.0f, 8.0f}) {
        SCOPED_TRACE(blur);
        eng::Image shadow;
        ASSERT_TRUE(eng::renderShadow(square, 200, blur, shadow));
        const int margin = eng::shadowBlurMargin(blur);
        const int width = shadow.getWidth();
        const int row = margin + side / 2;
        const double sigma = blur / 2;
        for (int x = 0; x < width; ++x) {
            // Pixel x covers [x, x + 1); the square's left edge is at x = margin.
            const double d = x + 0.5 - margin;
            // Half of erfc(-z / sqrt(2)) is the normal cumulative function at z. With blur 8 the
            // margin is 12, so pixel 12 has d = 0.5 and expects about 110, and pixel 11 about 90,
            // symmetric around half the opacity.
            const double expected = 200 * 0.5 * std::erfc(-d / (sigma * std::sqrt(2.0)));
            const double right = x + 0.5 - (margin + side);
            const double falling = 200 * 0.5 * std::erfc(right / (sigma * std::sqrt(2.0)));
            const int a = shadow.getData()[(size_t(row) * size_t(width) + size_t(x)) * 4 + 3];
            // The smaller curve belongs to the nearer edge; the other one is practically 200
            // there.
            ASSERT_NEAR(a, std::min(expected, falling), 1.0) << "x " << x;
        }
    }
}

TEST_F(TextTest, NothingToDrawGivesNoImage) {
    eng::Image image;
    EXPECT_FALSE(texttest::render("", style(30), image));
    // Spaces may or may not yield an image; the check fails only when one is made and has ink. The
    // && also ensures that the image is rendered before it is measured.
    EXPECT_FALSE(texttest::render("   ", style(30), image) && texttest::inkBox(image).right > 0);
    eng::Image shadow;
    EXPECT_FALSE(eng::renderShadow(eng::Image(), 200, 5, shadow));
}

} // namespace
