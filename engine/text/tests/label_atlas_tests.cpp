/*
 * Checks the statistics glyph strip and the atlas label that cuts its characters from such a
 * strip. The first fixture reads the director's texture back and compares it with freshly rendered
 * glyphs, with glyphs drawn by a Python script, and across a renderer stop and start. The second
 * fixture places labels in the scene, steps a frame and compares screen pixels with the texels
 * they should come from. Small textures built in memory stand in where exact cell colours matter.
 * Texel buffers hold four bytes per texel, rows top first.
 */
#include "engine/gl/gl.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/font_locator.h"
#include "engine/text/label_atlas.h"
#include "engine/text/stats_texture.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using eng::Color4B;

// The texels of a texture as RGBA, first stored row first, read through a framebuffer.
Bytes readTexels(const eng::Texture2D* texture) {
    const int w = texture->getPixelsWide();
    const int h = texture->getPixelsHigh();
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(),
                           0);
    // The ASSERT macros need a function that returns nothing, so an incomplete framebuffer is
    // recorded here and the read still goes ahead.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    Bytes texels(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return texels;
}

// The coverage of stats cell `cell` at (x, y) of the cell, rows from the top.
unsigned char coverageAt(const Bytes& texels, int cell, int x, int y) {
    const int width = eng::kStatsCellWidth * eng::kStatsGlyphCount;
    // The cells lie side by side, so one texture row is 12 * 12 = 144 texels. Cell 2 at (3, 1) is
    // texel 144 + 27 = 171, and its alpha is byte 171 * 4 + 3 = 687.
    return texels[(size_t(y) * width + size_t(cell * eng::kStatsCellWidth + x)) * 4 + 3];
}

class StatsTextureTest : public hltest::GLTest {};

TEST_F(StatsTextureTest, TheDirectorHasA144x32TextureOfTheRenderedGlyphs) {
    eng::Texture2D* texture = director()->getStatsTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 144);
    EXPECT_EQ(texture->getPixelsHigh(), 32);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    eng::Image glyphs;
    ASSERT_TRUE(eng::renderStatsGlyphs(glyphs));
    const Bytes texels = readTexels(texture);
    // The sizes must match before the comparison below, which takes its length from the texels
    // alone and reads that many bytes of the glyph image.
    ASSERT_EQ(texels.size(), glyphs.getDataLen());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), glyphs.getData()));

    std::vector<Bytes> cells(eng::kStatsGlyphCount);
    for (int cell = 0; cell < eng::kStatsGlyphCount; ++cell) {
        int ink = 0;
        for (int y = 0; y < eng::kStatsCellHeight; ++y) {
            for (int x = 0; x < eng::kStatsCellWidth; ++x) {
                const unsigned char c = coverageAt(texels, cell, x, y);
                cells[size_t(cell)].push_back(c);
                ink += c > 0;
                // Premultiplied white: every channel is the coverage.
                const size_t at = (size_t(y) * 144 + size_t(cell * eng::kStatsCellWidth + x)) * 4;
                ASSERT_EQ(texels[at], c);
            }
        }
        EXPECT_GT(ink, 0) << "cell of '" << eng::kStatsGlyphs[cell] << "'";
    }
    // Digits start at index 2, after '.' and '/'. Each of the 45 digit pairs must differ, which
    // would fail if one glyph had been drawn into two cells.
    for (int a = 2; a < eng::kStatsGlyphCount; ++a) {
        for (int b = a + 1; b < eng::kStatsGlyphCount; ++b) {
            EXPECT_NE(cells[size_t(a)], cells[size_t(b)]) << a << " " << b;
        }
    }
}

TEST_F(StatsTextureTest, TheRendererStopReleasesItAndItsNextStartMakesItAgain) {
    eng::Texture2D* before = director()->getStatsTexture();
    ASSERT_NE(before, nullptr);
    // The GL name is copied while the texture object is still held, because the stop releases that
    // object and only the number can be checked afterwards.
    const GLuint name = before->getName();
    eng::GLRenderer::getInstance()->stop();
    EXPECT_EQ(director()->getStatsTexture(), nullptr);
    EXPECT_FALSE(glIsTexture(name));
    ASSERT_TRUE(eng::GLRenderer::getInstance()->start());
    // GL may hand out a deleted name again, so the new texture is judged by its presence and width
    // and not by having a different name.
    eng::Texture2D* after = director()->getStatsTexture();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getPixelsWide(), 144);
}

// PIL renders each glyph of the default font at the same size; every cell must look most
// like its own character's glyph, with the same ink size within a pixel.
TEST_F(StatsTextureTest, EachCellHoldsItsOwnCharacterInOrder) {
    eng::Image glyphs;
    int pixelSize = 0;
    // The pixel size comes back from the renderer because it is fitted to the cell, and the script
    // needs the same size to draw comparable glyphs.
    ASSERT_TRUE(eng::renderStatsGlyphs(glyphs, &pixelSize));
    EXPECT_GT(pixelSize, 10);
    const std::string png = m_dir.file("stats.png");
    ASSERT_TRUE(glyphs.saveToFile(png));
    // Both the cell and the reference glyph are cropped to their ink and scaled to 12 x 24 before
    // the differences are summed, so placement within the cell does not count. Scaling also hides
    // the size of the ink, which is why the widths and heights of the boxes are compared
    // separately. The script exits with 1 and prints the bad cells when any fails.
    const char* script = R"(
import sys
from PIL import Image, ImageDraw, ImageFont
png, font, size, chars = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
sheet = Image.open(png).convert("RGBA").getchannel("A")
assert sheet.size == (12 * len(chars), 32), sheet.size
face = ImageFont.truetype(font, size)
def shape(img):
    box = img.getbbox()
    return box, img.crop(box).resize((12, 24), Image.BILINEAR)
refs = []
for c in chars:
    img = Image.new("L", (64, 64), 0)
    ImageDraw.Draw(img).text((16, 8), c, font=face, fill=255)
    refs.append(shape(img))
bad = []
for i, c in enumerate(chars):
    box, cell = shape(sheet.crop((12 * i, 0, 12 * i + 12, 32)))
    diffs = [sum(abs(a - b) for a, b in zip(cell.getdata(), ref.getdata())) for _, ref in refs]
    best = diffs.index(min(diffs))
    (l, t, r, b), _ = refs[i]
    if best != i or abs((box[2] - box[0]) - (r - l)) > 1 or abs((box[3] - box[1]) - (b - t)) > 1:
        bad.append((c, chars[best], box, (l, t, r, b)))
print(bad)
sys.exit(1 if bad else 0)
)";
    const hltest::CommandResult result =
        hltest::runPython(script, {png, eng::FontLocator::getInstance()->getDefaultFontPath(),
                                   std::to_string(pixelSize), eng::kStatsGlyphs});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

class LabelAtlasTest : public hltest::GLTest {
protected:
    eng::LabelAtlas* place(eng::LabelAtlas* label, float x, float y) {
        EXPECT_NE(label, nullptr);
        // With the anchor at the bottom-left corner, the position is the first pixel of the label,
        // so tests can compute screen pixels by plain addition.
        label->setAnchorPoint({0, 0});
        label->setPosition({x, y});
        scene()->addChild(label);
        return label;
    }

    // 8 x 8 texels of 4 x 4 cells: red, green (top row), blue, white (bottom row). The
    // texture is straight (not premultiplied) and samples the nearest texel.
    static eng::Texture2D* cellTexture() {
        const Color4B colours[] = {
            {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        Bytes texels;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Integer division picks the cell. Texel (5, 2) gives 0 * 2 + 1 = 1, green, and
                // texel (1, 6) gives 1 * 2 + 0 = 2, blue.
                const Color4B& c = colours[(y / 4) * 2 + x / 4];
                texels.insert(texels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        auto* texture = new eng::Texture2D();
        EXPECT_TRUE(texture->initWithData(texels.data(), eng::Texture2D::PixelFormat::RGBA8888, 8,
                                          8, eng::Size(8, 8)));
        // Nearest sampling keeps neighbouring cells from mixing at their edges, so the tests can
        // compare colours exactly.
        texture->setAliasTexParameters();
        // The reference from new goes to the autorelease pool, so callers must not release the
        // texture themselves.
        texture->autorelease();
        return texture;
    }
};

TEST_F(LabelAtlasTest, SixtyPointZeroEqualsTheStatsCellsOfItsCharacters) {
    eng::Texture2D* stats = director()->getStatsTexture();
    ASSERT_NE(stats, nullptr);
    eng::LabelAtlas* label = place(eng::LabelAtlas::create("60.0", stats, 12, 32, '.'), 100, 500);
    // Four characters of 12 pixels make the width 48, and the '.' takes a full cell like the
    // digits.
    EXPECT_EQ(label->getContentSize(), eng::Size(48, 32));
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 1u);
    eng::Image* shown = readRect(100, 500, 48, 32);
    ASSERT_NE(shown, nullptr);
    // A character's cell is its code less that of the start character '.', which is 46. '6' is 54
    // - 46 = 8, '0' is 48 - 46 = 2 and '.' is 0, which gives the list below.
    const Bytes texels = readTexels(stats);
    // Premultiplied white over the black clear: the coverage in every colour channel.
    const int cells[] = {8, 2, 0, 2};
    int wrong = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            // Screen column 13 falls in the second character, cell 2, at column 1 of that cell.
            const unsigned char c = coverageAt(texels, cells[x / 12], x % 12, y);
            const Color4B got = hltest::pixelOf(shown, x, y);
            wrong += std::abs(got.r - c) > 1 || std::abs(got.g - c) > 1 || std::abs(got.b - c) > 1;
        }
    }
    EXPECT_EQ(wrong, 0);
    if (wrong) {
        saveArtefact(shown, "label");
    }
}

TEST_F(LabelAtlasTest, CellsGoRowByRowAndCharactersOutsideThemDrawNothing) {
    // 'a'..'d' are the four cells; 'x' is past them and '`' before the start character.
    eng::LabelAtlas* label =
        place(eng::LabelAtlas::create("ab", cellTexture(), 4, 4, 'a'), 200, 300);
    // A straight texture makes the label choose the non-premultiplied blend and leave its colour
    // unscaled by opacity. The premultiplied texture in the tint test leads to the opposite
    // choice.
    EXPECT_FALSE(label->getTexture()->hasPremultipliedAlpha());
    EXPECT_EQ(label->getBlendFunc(), eng::kBlendAlphaNonPremultiplied);
    EXPECT_FALSE(label->isOpacityModifyRGB());
    label->setString("dcbax`a");
    // All seven characters count towards the width, 7 * 4 = 28, including the two that have no
    // cell.
    EXPECT_EQ(label->getContentSize(), eng::Size(28, 4));
    stepFrame();
    // The last 'a' must be red at offset 24, which shows that a character without a cell leaves a
    // gap and does not pull the rest to the left.
    const Color4B expected[] = {{255, 255, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255},
                                {255, 0, 0, 255},     {0, 0, 0, 255},   {0, 0, 0, 255},
                                {255, 0, 0, 255}};
    for (int i = 0; i < 7; ++i) {
        // The centres of two opposite corner texels are tested, so a quad shifted or scaled by a
        // texel would show a neighbour's colour.
        for (const eng::Point& corner : {eng::Point(0.5f, 0.5f), eng::Point(3.5f, 3.5f)}) {
            EXPECT_EQ(pixelAt(eng::Point(200.0f + 4 * i, 300) + corner), expected[i]) << i;
        }
    }
    label->setString("");
    // An empty string takes away the width but keeps the height of one cell.
    EXPECT_EQ(label->getContentSize(), eng::Size(0, 4));
    stepFrame();
    EXPECT_EQ(director()->getDrawCalls(), 0u);
    EXPECT_EQ(pixelAt({201, 301}), (Color4B{0, 0, 0, 255}));
}

TEST_F(LabelAtlasTest, ColourAndOpacityTintThePremultipliedGlyphs) {
    // A premultiplied texture whose one cell is solid white.
    const Bytes white(4 * 4 * 4, 255);
    auto* texture = new eng::Texture2D();
    ASSERT_TRUE(texture->initWithData(white.data(), eng::Texture2D::PixelFormat::RGBA8888, 4, 4,
                                      eng::Size(4, 4), true));
    texture->autorelease();
    eng::LabelAtlas* label = place(eng::LabelAtlas::create("00", texture, 4, 4, '0'), 50, 60);
    EXPECT_EQ(label->getBlendFunc(), eng::kBlendAlphaPremultiplied);
    EXPECT_TRUE(label->isOpacityModifyRGB());
    label->setColor({255, 128, 0});
    label->setOpacity(128);
    stepFrame();
    // The label starts at x = 50 with cells 4 wide, so x = 55 lies in the second '0'. Red is 255 *
    // 128 / 255 = 128 and green is 128 * 128 / 255, about 64.
    const Color4B got = pixelAt({55, 62});
    EXPECT_NEAR(got.r, 128, 1);
    EXPECT_NEAR(got.g, 64, 1);
    EXPECT_EQ(got.b, 0);
}

TEST_F(LabelAtlasTest, NoTextureIsARefusal) {
    hltest::LogCapture log;
    EXPECT_EQ(eng::LabelAtlas::create("60", nullptr, 12, 32, '.'), nullptr);
    EXPECT_EQ(eng::LabelAtlas::create("60", cellTexture(), 0, 32, '.'), nullptr);
    // Each refusal, the null texture and the zero cell width, logs exactly one line.
    EXPECT_EQ(log.lines().size(), 2u);
}

} // namespace
