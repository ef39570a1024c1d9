/*
 * Checks text labels by drawing them and comparing the frame with the same text rendered on the
 * CPU. A test places a label, steps a frame, rebuilds the label's layout from its getters and
 * works out each expected pixel from the coverage of that image. Shadows, tints and blends are
 * computed on top of that coverage, while wrapping and alignment are judged by where the ink lies.
 * Other tests follow the label's texture through changes of text, colour, shadow and font. Screen
 * coordinates count from the bottom left, image rows from the top.
 */
#include "engine/gl/gl.h"
#include "engine/image/image.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"
#include "engine/text/tests/text_test_support.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// The default place of a label, which the pixel checks subtract to get from frame coordinates to
// text coordinates.
constexpr int kX = 100;
constexpr int kY = 500;

class LabelTest : public hltest::GLTest {
protected:
    ~LabelTest() override {
        // The font cache and the file utilities are shared instances that outlive a test, so faces
        // and settings from this one are dropped before the next begins.
        eng::FontCache::getInstance()->purge();
        eng::FileUtils::resetForTests();
    }

    // A label with its bottom-left corner at framebuffer pixel (x, y).
    eng::LabelTTF* place(eng::LabelTTF* label, int x = kX, int y = kY) {
        EXPECT_NE(label, nullptr);
        label->setAnchorPoint({0, 0});
        label->setPosition({float(x), float(y)});
        scene()->addChild(label);
        return label;
    }

    void addBackground(const eng::Color4B& color) {
        // The negative z order puts the layer behind the labels, whichever was added first.
        scene()->addChild(eng::LayerColor::create(color), -1);
    }

    // What the label's texture holds, rendered again on the CPU.
    static eng::TextLayout layoutOf(const eng::LabelTTF* label) {
        // Colour, opacity and shadow are left out on purpose: the result is bare white coverage,
        // and each test applies those effects in its own arithmetic. The sizes used in this file
        // are whole numbers, so the rounding here changes nothing.
        eng::TextStyle s =
            texttest::style(int(std::lround(label->getFontSize())), label->getFontName());
        s.boxWidth = int(std::ceil(label->getDimensions().width));
        s.boxHeight = int(std::ceil(label->getDimensions().height));
        s.hAlignment = label->getHorizontalAlignment();
        s.vAlignment = label->getVerticalAlignment();
        return eng::layoutText(label->getString(), s);
    }

    // Counts the pixels of the frame in [x0, x1) x [y0, y1) (framebuffer pixels, origin bottom
    // left) whose colour is more than `tolerance` off `expected(x, y)`; saves the frame when
    // any is.
    int mismatches(int x0, int y0, int x1, int y1,
                   const std::function<eng::Color3B(int, int)>& expected, int tolerance) {
        eng::Image* frame = readFrame();
        const int height = frame->getHeight();
        int wrong = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                // The frame image has its top row first, so y is flipped. In a frame 1024 high, y
                // = 500 is row 523.
                const eng::Color4B got = hltest::pixelOf(frame, x, height - 1 - y);
                const eng::Color3B want = expected(x, y);
                if (std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                    std::abs(got.b - want.b) > tolerance) {
                    // Only the first bad pixel is reported as a failure, since a label out by one
                    // pixel would otherwise flood the log. The rest are just counted.
                    if (wrong++ == 0) {
                        ADD_FAILURE()
                            << "first mismatch at (" << x << ", " << y << "): got " << int(got.r)
                            << "," << int(got.g) << "," << int(got.b) << " want " << int(want.r)
                            << "," << int(want.g) << "," << int(want.b);
                    }
                }
            }
        }
        if (wrong) {
            saveArtefact(frame, "frame");
        }
        return wrong;
    }
};

// The coverage (alpha) of an image at (x, y) counted from its bottom-left corner; 0 outside.
int coverageAt(const eng::Image& image, int x, int y) {
    // Callers may ask for pixels well outside the text, such as the whole frame or a shadow's
    // surroundings, and no coverage is the right answer there.
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight()) {
        return 0;
    }
    const int row = image.getHeight() - 1 - y;
    return image.getData()[(size_t(row) * size_t(image.getWidth()) + size_t(x)) * 4 + 3];
}

TEST_F(LabelTest, WhiteTextOnBlackIsTheTextTextureAtTheLabelsPlaceAndNothingElse) {
    eng::LabelTTF* label = place(eng::LabelTTF::create("Loading...", "", 36));
    eng::Image text;
    ASSERT_TRUE(eng::renderText(layoutOf(label), text));
    EXPECT_EQ(label->getContentSize(), eng::Size(float(text.getWidth()), float(text.getHeight())));
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_TRUE(label->getTexture()->hasPremultipliedAlpha());
    EXPECT_FALSE(texttest::inkBox(text).empty());
    stepFrame();
    // The whole frame is compared with no tolerance, so a stray pixel far from the label fails
    // too. White text over black leaves the coverage itself in each channel.
    EXPECT_EQ(mismatches(
                  0, 0, 768, 1024,
                  [&](int x, int y) {
                      const auto c = uint8_t(coverageAt(text, x - kX, y - kY));
                      return eng::Color3B{c, c, c};
                  },
                  0),
              0);
}

TEST_F(LabelTest, TheColourTintsAtOnceWithoutANewTexture) {
    eng::LabelTTF* label = place(eng::LabelTTF::create("加载中... ✓ 25°", "", 40));
    stepFrame();
    eng::Texture2D* texture = label->getTexture();
    label->setColor({255, 128, 0});
    // The same texture object shows that the colour is applied when drawing and is not part of the
    // rendered text.
    EXPECT_EQ(label->getTexture(), texture);
    stepFrame();
    eng::Image text;
    ASSERT_TRUE(eng::renderText(layoutOf(label), text));
    EXPECT_EQ(mismatches(
                  kX, kY, kX + text.getWidth(), kY + text.getHeight(),
                  [&](int x, int y) {
                      const int c = coverageAt(text, x - kX, y - kY);
                      // Full red passes the coverage through, green scales it and blue removes it.
                      // A coverage of 200 gives (200, 100, 0).
                      return eng::Color3B{uint8_t(c), uint8_t(std::lround(c * 128 / 255.0)), 0};
                  },
                  1),
              0);
}

TEST_F(LabelTest, HalfOpaqueLabelOverAColourLayerMatchesNumpysPremultipliedBlend) {
    addBackground({40, 90, 160, 255});
    eng::LabelTTF* label = place(eng::LabelTTF::create("Loading... ロード中", "", 48));
    label->setColor({250, 200, 30});
    label->setOpacity(128);
    // The premultiplied blend adds the source colour as it is, so opacity must already be
    // multiplied into RGB. Without that, the text would add its full colour while hiding only
    // about half of the background.
    label->setOpacityModifyRGB(true);
    label->setBlendFunc(eng::kBlendAlphaPremultiplied);
    stepFrame();
    eng::Image text;
    ASSERT_TRUE(eng::renderText(layoutOf(label), text));
    eng::Image* frame = readRect(kX, kY, text.getWidth(), text.getHeight());
    ASSERT_TRUE(text.saveToFile(m_dir.file("coverage.png")));
    ASSERT_TRUE(frame->saveToFile(m_dir.file("frame.png")));
    // The script gets the two images, then the text colour, the opacity and the background colour,
    // in that order. These numbers must stay equal to the values set above.
    const hltest::CommandResult result = hltest::runPython(
        hltest::readFile(hltest::sourceDir() + "/engine/text/tests/label_blend_check.py"),
        {m_dir.file("coverage.png"), m_dir.file("frame.png"), "250", "200", "30", "128", "40", "90",
         "160"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    if (result.exitCode != 0) {
        saveArtefact(frame, "box");
    }
}

struct ShadowCase {
    const char* name;
    float blur;
};

// Runs the shadow test once per blur value, with the fixture helpers of LabelTest.
class LabelShadowTest : public LabelTest, public ::testing::WithParamInterface<ShadowCase> {};

// White text with a black shadow over white: the shadow shows where it is not under the text.
TEST_P(LabelShadowTest, TheShadowLiesBeneathMovedByTheOffsetAndTheSizeStays) {
    const float blur = GetParam().blur;
    addBackground({255, 255, 255, 255});
    eng::LabelTTF* label = place(eng::LabelTTF::create("Loading...", "", 36));
    const eng::Size plain = label->getContentSize();
    // The last argument asks for the shadow at once, so its texture exists before any frame is
    // drawn.
    label->enableShadow({3, -3}, 200, blur, true);
    EXPECT_EQ(label->getContentSize(), plain);
    ASSERT_NE(label->getShadowTexture(), nullptr);
    stepFrame();
    // The background, the shadow and the text take one draw call each.
    EXPECT_EQ(director()->getDrawCalls(), 3u);

    eng::Image text;
    eng::Image shadow;
    ASSERT_TRUE(eng::renderText(layoutOf(label), text));
    ASSERT_TRUE(eng::renderShadow(text, 200, blur, shadow));
    const int margin = eng::shadowBlurMargin(blur);
    int darkOutsideTheBox = 0;
    auto expected = [&](int x, int y) {
        // The shadow image is larger than the text by the blur margin on each side, and its corner
        // sits at (kX + 3 - margin, kY - 3 - margin). Subtracting that corner gives the
        // coordinates used here.
        const double s = coverageAt(shadow, x - kX - 3 + margin, y - kY + 3 + margin);
        const double c = coverageAt(text, x - kX, y - kY);
        const double under = 255 - s;
        // The black shadow leaves 255 - s of the white background, and the white text then covers
        // its share of that. With s = 200 and c = 51, the result is 51 + 55 * 0.8 = 95.
        const auto v = uint8_t(std::lround(c + under * (1 - c / 255)));
        const bool outside =
            x < kX || y < kY || x >= kX + text.getWidth() || y >= kY + text.getHeight();
        // Counts dark pixels beyond the text's own box, to show that the shadow is not clipped to
        // the content size. The comparison below fills this counter, so it has to run before the
        // check on it.
        darkOutsideTheBox += outside && v < 250;
        return eng::Color3B{v, v, v};
    };
    EXPECT_EQ(mismatches(kX - 20, kY - 20, kX + text.getWidth() + 20, kY + text.getHeight() + 20,
                         expected, 1),
              0);
    EXPECT_GT(darkOutsideTheBox, 0);
    if (blur == 0) {
        // A fully covered text pixel three to the left and three up, off the text itself, reads
        // 255 - 200: the shadow's opacity exactly.
        int full = 0;
        for (int y = 0; y < text.getHeight(); ++y) {
            for (int x = 0; x < text.getWidth(); ++x) {
                // The shadow moves right and down, so the pixel at (x, y) is shaded by the text
                // pixel at (x - 3, y + 3). Requiring no text at (x, y) leaves the shadow alone to
                // be measured.
                if (coverageAt(text, x - 3, y + 3) == 255 && coverageAt(text, x, y) == 0) {
                    EXPECT_NEAR(pixelAt({float(kX + x), float(kY + y)}).r, 55, 1);
                    ++full;
                }
            }
        }
        // Guards against a loop that found no such pixel and so compared nothing.
        EXPECT_GT(full, 20);
    }

    label->disableShadow(true);
    EXPECT_EQ(label->getShadowTexture(), nullptr);
    EXPECT_EQ(label->getContentSize(), plain);
    stepFrame();
    // White text on white is invisible, so any trace of the shadow would be the only thing to
    // differ.
    EXPECT_EQ(mismatches(
                  kX - 20, kY - 20, kX + text.getWidth() + 20, kY + text.getHeight() + 20,
                  [](int, int) {
                      return eng::Color3B{255, 255, 255};
                  },
                  0),
              0);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Blur, LabelShadowTest,
                         ::testing::Values(ShadowCase{"Sharp", 0}, ShadowCase{"One", 1},
                                           ShadowCase{"Five", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LabelTest, AShadowEnabledWithoutUpdateShowsFromTheNextTextChange) {
    eng::LabelTTF* label = place(eng::LabelTTF::create("Loading...", "", 30));
    label->enableShadow({3, -3}, 200, 5, false);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowTexture(), nullptr);
    label->setString("Loading");
    EXPECT_NE(label->getShadowTexture(), nullptr);
    // Switching off without an update is put off in the same way: the old shadow texture stays
    // until the text changes again.
    label->disableShadow(false);
    EXPECT_NE(label->getShadowTexture(), nullptr);
    label->setString("Loading...");
    EXPECT_EQ(label->getShadowTexture(), nullptr);
}

TEST_F(LabelTest, ThreeLinesAlignLeftCentreAndRightInTheReadBack) {
    const int boxWidth = 300;
    const std::string lines[] = {"a", "bbbb", "cc"};
    const eng::TextHAlignment alignments[] = {eng::kTextAlignmentLeft, eng::kTextAlignmentCenter,
                                              eng::kTextAlignmentRight};
    // The boxes are 300 wide, so these corners keep the three labels apart: columns 20 to 320 and
    // 340 to 640 above, and the third one 400 pixels lower.
    const int xs[] = {20, 340, 20};
    const int ys[] = {700, 700, 300};
    eng::LabelTTF* labels[3];
    for (int i = 0; i < 3; ++i) {
        labels[i] = place(eng::LabelTTF::create("a\nbbbb\ncc", "", 40,
                                                eng::Size(float(boxWidth), 0), alignments[i]),
                          xs[i], ys[i]);
    }
    stepFrame();
    const int lineHeight = eng::layoutText("x", texttest::style(40)).lineHeight;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(labels[i]->getContentSize(), eng::Size(float(boxWidth), float(3 * lineHeight)));
        eng::Image* box = readRect(xs[i], ys[i], boxWidth, 3 * lineHeight);
        for (int line = 0; line < 3; ++line) {
            const texttest::InkBox ink =
                texttest::inkBox(*box, line * lineHeight, (line + 1) * lineHeight, 0);
            ASSERT_FALSE(ink.empty()) << lines[line];
            const int advance = texttest::widthOf(lines[line], 40);
            // Ink sits within a few pixels of the advance box (the side bearings).
            if (alignments[i] == eng::kTextAlignmentLeft) {
                EXPECT_LE(ink.left, 4) << lines[line];
            } else if (alignments[i] == eng::kTextAlignmentRight) {
                EXPECT_GE(ink.right, boxWidth - 4) << lines[line];
            } else {
                // Centred ink leaves equal space on both sides, so its two edges add up to the box
                // width: ink from 110 to 190 in a box of 300 gives 300.
                EXPECT_NEAR(ink.left + ink.right, boxWidth, 4) << lines[line];
            }
            // Ink wider than the line's advance would mean that glyphs were stretched or that text
            // from another line had entered the band.
            EXPECT_LE(ink.right - ink.left, advance) << lines[line];
        }
    }
}

TEST_F(LabelTest, AWidthWrapsAndTheHeightGrowsToFit) {
    // The box is exactly as wide as the first two words, so they must stay together and only the
    // third one wraps.
    const int width = texttest::widthOf("one two", 36);
    eng::LabelTTF* label = place(eng::LabelTTF::create("one two three", "", 36));
    // Taken before a width is set, while the text is a single line, so it serves as the unit for
    // the wrapped height.
    const float lineHeight = label->getContentSize().height;
    label->setDimensions(eng::Size(float(width), 0));
    EXPECT_EQ(label->getContentSize(), eng::Size(float(width), 2 * lineHeight));
    stepFrame();
    eng::Image* box = readRect(kX, kY, width, int(2 * lineHeight));
    EXPECT_FALSE(texttest::inkBox(*box, 0, int(lineHeight), 0).empty());
    EXPECT_FALSE(texttest::inkBox(*box, int(lineHeight), int(2 * lineHeight), 0).empty());
    // An empty size removes the box, and the text returns to one line.
    label->setDimensions(eng::Size());
    EXPECT_EQ(label->getContentSize().height, lineHeight);
}

TEST_F(LabelTest, APlainSpriteOfTheLabelsTextureShowsTheSameTextAndKeepsItAfterAChange) {
    eng::LabelTTF* label = place(eng::LabelTTF::create("Loading... 加载中", "", 36), kX, 600);
    // The sprite shares the label's texture object and does not get a copy of the pixels.
    eng::Sprite* clone = eng::Sprite::createWithTexture(label->getTexture());
    ASSERT_NE(clone, nullptr);
    clone->setAnchorPoint({0, 0});
    clone->setPosition({float(kX), 200});
    scene()->addChild(clone);
    stepFrame();
    const int w = int(label->getContentSize().width);
    const int h = int(label->getContentSize().height);
    const std::string original = texttest::pixelsOf(*readRect(kX, 600, w, h));
    EXPECT_EQ(texttest::pixelsOf(*readRect(kX, 200, w, h)), original);
    EXPECT_FALSE(texttest::inkBox(*readRect(kX, 200, w, h), 0, h, 0).empty());

    // The new text must go into a new texture. Redrawing the old one in place would change the
    // sprite as well, and the sprite has to keep the old texture alive once the label has moved
    // on.
    label->setString("Something else");
    stepFrame();
    EXPECT_EQ(texttest::pixelsOf(*readRect(kX, 200, w, h)), original);
    EXPECT_NE(texttest::pixelsOf(*readRect(kX, 600, w, h)), original);
}

TEST_F(LabelTest, FontFilesLoadByPathAndABrokenOneFallsBackWithALogLine) {
    const std::string mono = m_dir.file("12.ttf");
    hltest::writeFile(mono, hltest::readFile(texttest::dejaVuSansMono()));
    eng::LabelTTF* i = eng::LabelTTF::create("iiii", mono, 30);
    eng::LabelTTF* m = eng::LabelTTF::create("mmmm", mono, 30);
    // Four narrow and four wide letters measure the same only in a monospaced face, so the file
    // was really used. The size is known straight after creation, without a frame.
    EXPECT_EQ(i->getContentSize(), m->getContentSize());

    const std::string broken = m_dir.file("13.ttf");
    hltest::writeFile(broken, "not a font at all, only a name that ends in .ttf");
    hltest::LogCapture log;
    eng::LabelTTF* fallback = place(eng::LabelTTF::create("Loading...", broken, 30));
    EXPECT_TRUE(log.containsFragment("FreeType cannot open " + broken));
    // The fallback is recognised by its size, which must equal that of the same text in the
    // default font.
    EXPECT_EQ(fallback->getContentSize(),
              eng::LabelTTF::create("Loading...", "", 30)->getContentSize());
    stepFrame();
    EXPECT_FALSE(texttest::inkBox(*readRect(kX, kY, 100, 30), 0, 30, 0).empty());
}

TEST_F(LabelTest, AnEmptyLabelHasNoTextureAndDrawsNothing) {
    eng::LabelTTF* empty = place(eng::LabelTTF::create());
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(empty->getContentSize(), eng::Size());
    EXPECT_EQ(empty->getFontSize(), 12);
    eng::LabelTTF* boxed = place(
        eng::LabelTTF::create("", "", 20, eng::Size(200, 0), eng::kTextAlignmentCenter), kX, 300);
    // The box width is kept without any text, but the height stays 0 because nothing fills it.
    EXPECT_EQ(boxed->getContentSize(), eng::Size(200, 0));
    boxed->enableShadow({3, -3}, 200, 5, true);
    // There is no text to cast a shadow, so even an immediate update makes no texture.
    EXPECT_EQ(boxed->getShadowTexture(), nullptr);
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 0u);
    EXPECT_TRUE(noGLError());
    EXPECT_EQ(mismatches(
                  0, 0, 768, 1024,
                  [](int, int) {
                      return eng::Color3B{0, 0, 0};
                  },
                  0),
              0);
    empty->setString("now");
    stepFrame();
    // Only the label that was given text draws. The boxed one is still empty, with its shadow
    // enabled.
    EXPECT_EQ(director()->getDrawCalls(), 1u);
}

TEST_F(LabelTest, TheBlendAndOpacityModifiesRgbSurviveTextChanges) {
    eng::LabelTTF* label = eng::LabelTTF::create("a", "", 20);
    EXPECT_EQ(label->getBlendFunc(), eng::kBlendAlphaPremultiplied);
    EXPECT_TRUE(label->isOpacityModifyRGB());
    // Both values differ from the defaults checked above. Changing the text and the font size
    // makes the label render again, which would expose a reset to those defaults.
    label->setBlendFunc({GL_SRC_ALPHA, GL_ONE});
    label->setOpacityModifyRGB(false);
    label->setString("b");
    label->setFontSize(30);
    EXPECT_EQ(label->getBlendFunc(), (eng::BlendFunc{GL_SRC_ALPHA, GL_ONE}));
    EXPECT_FALSE(label->isOpacityModifyRGB());
}

TEST_F(LabelTest, PurgeCachedDataDropsTheGlyphCachesAndLabelsStillShow) {
    place(eng::LabelTTF::create("Loading... 加载中", "", 36));
    // Creating the label already filled the cache, so the zero counts below come from the purge.
    EXPECT_GT(eng::FontCache::getInstance()->glyphCount(), 0u);
    director()->purgeCachedData();
    EXPECT_EQ(eng::FontCache::getInstance()->faceCount(), 0u);
    EXPECT_EQ(eng::FontCache::getInstance()->glyphCount(), 0u);
    // The label keeps its rendered text in its own texture, so it draws without the purged faces
    // and glyphs.
    stepFrame();
    EXPECT_FALSE(texttest::inkBox(*readRect(kX, kY, 200, 40), 0, 40, 0).empty());
}

} // namespace
