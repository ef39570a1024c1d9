// The factory and the preset table: every id's class and 100 % values at both retina scales,
// the ids that answer null, and the hard brush's frames, spacing and blending.

#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_blank.h"
#include "paint/brushes/pen_ex_blur.h"
#include "paint/brushes/pen_ex_flower_brush.h"
#include "paint/brushes/pen_ex_normal.h"
#include "paint/brushes/pen_ex_water_color.h"
#include "paint/tests/gl/pen_ex_fixture.h"

#include "app/base/app_globals.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/texture2d.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using presettest::PenExTest;

// One pen's settings as a row of the table states them. A size range of (0, 0) means a
// fixed size.
struct Settings {
    // Expected spacing between stamps, compared with both the current and the saved draw step.
    int step = 1;
    // Rows with a size range hold the lower bound here as well, because the table's range helper
    // writes it to both size and sizeStart.
    float size = 0;
    float sizeStart = 0;
    float sizeEnd = 0;
    int rotate = 0; // random rotation range, 0 for none
    bool autoRotate = false;
    // Zero means no scatter. The check then skips scatterCount and scatterVary, so their defaults
    // here say nothing about what such a pen returns.
    int scatter = 0;
    int scatterCount = 1;
    bool scatterVary = false;
    bool flip = false;
    // The opacity the pen itself reports. It is separate from Row::defaultOpacity: the blur row
    // expects 255 here and 26 there.
    uint8_t opacity = 255;
};

// One preset's expected state. The rows are filled by position, so a new field belongs at the end;
// one put in the middle would shift the values of the rows after it. A row may stop early and take
// the defaults below for the rest, which is why batching, drawAgain and dual are set by name on a
// local Row before it is pushed.
struct Row {
    int id;
    const char* kind;
    // A predicate instead of a type, so that one row can ask for a given subclass and another for
    // exactly PenEx.
    std::function<bool(PenEx*)> isClass;
    // Values at scale 1; r2 holds those at scale 2. Both are written out in full because the
    // fields do not scale alike: steps mostly double, sizes stay the same, and scatter doubles for
    // some pens but not for others.
    Settings r1;
    Settings r2;
    // Also picks the shader program the test expects: 1 for the user alpha program, 2 for the HSL
    // one and 0 for the engine's position, texture and colour program.
    int shader = 0;
    float params[3] = {1, 1, 1};
    bool sizeSimulation = true;
    bool opacitySimulation = false;
    float minScale = 0;
    uint8_t defaultOpacity = 255;
    bool batching = true;
    bool drawAgain = true;
    bool dual = false;
};

// Uses dynamic_cast, so a class derived from T passes too. Where that would be too loose, plain()
// compares the exact type.
template <class T> std::function<bool(PenEx*)> is() {
    return [](PenEx* pen) { return dynamic_cast<T*>(pen) != nullptr; };
}

// Plain presets are exactly PenEx.
std::function<bool(PenEx*)> plain() {
    // Dereferencing inside typeid gives the dynamic type, so a subclass of PenEx fails here. A
    // null pointer would throw std::bad_typeid, so the caller must rule out null first.
    return [](PenEx* pen) { return typeid(*pen) == typeid(PenEx); };
}

// Leaves the range at (0, 0), which states a fixed size. Rows with a range pass 0 as the size and
// let range() replace it.
Settings fixed(int step, float size) {
    Settings s;
    s.step = step;
    s.size = size;
    return s;
}

// Takes the settings by value and returns the changed copy, so calls can be nested. The innermost
// change is applied first: with(with(fixed(4, 0), range(0.6f, 1.0f)), rot(180)) sets the sizes,
// then the rotation.
Settings with(Settings s, const std::function<void(Settings&)>& change) {
    change(s);
    return s;
}

// The table is built on the first call and kept for the whole run, so the returned reference stays
// valid and both scale runs read the same rows.
const std::vector<Row>& rows() {
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        // The inner lambda is stored and called after rot has returned, so it must capture the
        // number by value. The other helpers that take arguments do the same.
        auto rot = [](int range) { return [range](Settings& s) { s.rotate = range; }; };
        auto autoRot = [](Settings& s) { s.autoRotate = true; };
        // The fixed size becomes the lower bound: fixed(4, 0) with range(0.6f, 1.0f) ends as size
        // 0.6, start 0.6 and end 1.0.
        auto range = [](float a, float b) {
            return [a, b](Settings& s) {
                s.size = a;
                s.sizeStart = a;
                s.sizeEnd = b;
            };
        };
        auto scatter = [](int radius, int count, bool vary) {
            return [=](Settings& s) {
                s.scatter = radius;
                s.scatterCount = count;
                s.scatterVary = vary;
            };
        };
        // The values after the shader parameters are, in order, size simulation, opacity
        // simulation, minimum scale and default opacity. The step doubles from 8 to 16 with the
        // scale while the size stays 0.5.
        t.push_back({1,
                     "blur",
                     is<PenExBlur>(),
                     fixed(8, 0.5f),
                     fixed(16, 0.5f),
                     1,
                     {1, 1, 1},
                     true,
                     true,
                     0.3f,
                     26});
        // The step and size are the same at both scales, unlike most stamp presets. This row
        // describes the newer sheet, which is on by default; with the older sheet the shader type
        // is 0 and opacity simulation is off.
        t.push_back(
            {2, "hard", is<PenExNormal>(), fixed(1, 3), fixed(1, 3), 1, {1.2f, 1, 1}, true, true});
        t.push_back({3,
                     "crayon",
                     plain(),
                     with(fixed(1, 1), rot(180)),
                     with(fixed(2, 1), rot(180)),
                     1,
                     {1, 1, 1},
                     true,
                     true,
                     0.3f});
        Row chalk{4,
                  "chalk",
                  plain(),
                  with(fixed(8, 0.8f), rot(180)),
                  with(fixed(16, 0.8f), rot(180)),
                  1,
                  {1, 1, 1},
                  true,
                  true,
                  0.3f};
        // Batching comes after the default opacity in Row, so setting it by name saves spelling
        // out the values in between.
        chalk.batching = false;
        t.push_back(chalk);
        t.push_back({5,
                     "big water",
                     plain(),
                     with(fixed(10, 0.8f), autoRot),
                     with(fixed(20, 0.8f), autoRot),
                     1,
                     {12, 1, 1},
                     true,
                     true,
                     0.3f,
                     128});
        Row water{6,
                  "medium water",
                  plain(),
                  with(fixed(1, 1), rot(255)),
                  with(fixed(2, 1), rot(255)),
                  1,
                  {12, 1, 1},
                  true,
                  false,
                  0.3f,
                  128};
        water.batching = false;
        t.push_back(water);
        // Here the scatter radius grows with the scale, 16 to 32, along with the step. The
        // watercolour and leaf rows keep one radius at both scales.
        t.push_back({7,
                     "bristles",
                     plain(),
                     with(with(fixed(2, 1), rot(180)), scatter(16, 1, false)),
                     with(with(fixed(4, 1), rot(180)), scatter(32, 1, false)),
                     1,
                     {1, 1, 1},
                     false});
        // The zero minimum scale equals the default and is written only to reach the default
        // opacity of 128 by position.
        Row water2{9,
                   "medium water 2",
                   plain(),
                   with(fixed(5, 1), rot(255)),
                   with(fixed(10, 1), rot(255)),
                   1,
                   {12, 1, 1},
                   false,
                   false,
                   0,
                   128};
        water2.batching = false;
        t.push_back(water2);
        t.push_back({10,
                     "bristles 2",
                     plain(),
                     fixed(1, 0.5f),
                     fixed(2, 0.5f),
                     1,
                     {1, 1, 1},
                     true,
                     true,
                     0.3f});
        t.push_back(
            {11, "mark", plain(), fixed(1, 0.4f), fixed(2, 0.4f), 1, {1, 1, 1}, true, true, 0.3f});
        // The watercolour pen: trunc(r) scaled by 0.8 (trunc(0.8) raised to 1), scatter 3 -> 2.
        Row wc{12,
               "watercolour",
               is<PenExWaterColorBasic>(),
               with(with(fixed(1, 0.8f), autoRot), scatter(2, 2, false)),
               with(with(fixed(1, 0.8f), autoRot), scatter(2, 2, false)),
               0,
               {1, 1, 1},
               true,
               false,
               0.3f};
        // Makes the test expect both isDualBrush() and a non-null dual pen. The dual pen's own
        // numbers are checked in a separate test.
        wc.dual = true;
        t.push_back(wc);
        // The step doubles from 4 to 8, but the scatter radius is 30 at both scales.
        Row big{13,
                "big watercolour",
                is<PenExWaterColorBig>(),
                with(with(with(fixed(4, 0), range(0.6f, 1.0f)), rot(180)), scatter(30, 2, false)),
                with(with(with(fixed(8, 0), range(0.6f, 1.0f)), rot(180)), scatter(30, 2, false)),
                0,
                {1, 1, 1},
                false};
        // The helpers have no opacity change, so it is set on both scales' settings here, before
        // the row is copied into the table.
        big.r1.opacity = big.r2.opacity = 50;
        big.dual = true;
        t.push_back(big);
        // With shader 2 the three parameters are small fractions instead of the usual 1, and each
        // has its own value.
        Row oil{14,
                "oil",
                plain(),
                with(with(fixed(15, 0), range(0.4f, 0.5f)), autoRot),
                with(with(fixed(30, 0), range(0.4f, 0.5f)), autoRot),
                2,
                {0.03f, 0.03f, 0.04f},
                false};
        oil.batching = false;
        t.push_back(oil);
        t.push_back({15,
                     "soft skin",
                     plain(),
                     with(fixed(40, 2), rot(80)),
                     with(fixed(80, 2), rot(80)),
                     0,
                     {1, 1, 1},
                     false});
        // A fixed size of 80 at both scales, with no rotation or scatter.
        t.push_back(
            {19, "blank", is<PenExBlank>(), fixed(1, 80), fixed(1, 80), 0, {1, 1, 1}, false});
        Row cloud{1001,
                  "cloud",
                  plain(),
                  with(with(fixed(50, 0), range(0.8f, 1.0f)), rot(68)),
                  with(with(fixed(100, 0), range(0.8f, 1.0f)), rot(68)),
                  0,
                  {1, 1, 1},
                  false,
                  false,
                  0,
                  204};
        // The row expects isDrawOnTouchEnded() to be false, as do the other rows with ids above
        // 1000.
        cloud.drawAgain = false;
        t.push_back(cloud);
        Row flower{1002,
                   "flower",
                   is<PenExFlowerBrush>(),
                   with(with(fixed(20, 0), range(0.32f, 0.5f)), rot(162)),
                   with(with(fixed(40, 0), range(0.32f, 0.5f)), rot(162)),
                   2,
                   {0.03f, 0.05f, 0.11f},
                   false};
        flower.batching = false;
        flower.drawAgain = false;
        t.push_back(flower);
        Row leaf{
            1003,
            "leaf",
            plain(),
            with(with(with(fixed(10, 0), range(0.445f, 0.5f)), rot(36)), scatter(20, 1, false)),
            with(with(with(fixed(20, 0), range(0.445f, 0.5f)), rot(36)), scatter(20, 1, false)),
            2,
            {0.04f, 0.05f, 0.09f},
            false};
        leaf.batching = false;
        leaf.drawAgain = false;
        t.push_back(leaf);
        // A named change like the others, so that it can be nested in with(). The grass row is the
        // one that uses it.
        auto flip = [](Settings& s) { s.flip = true; };
        // The grass tip is mirrored at random instead of rotated, so its rotation stays 0 and the
        // test expects random rotation to be off.
        Row grass{1004,
                  "grass",
                  plain(),
                  with(with(with(fixed(15, 0), range(0.15f, 0.5f)), flip), scatter(22, 2, false)),
                  with(with(with(fixed(30, 0), range(0.15f, 0.5f)), flip), scatter(22, 2, false)),
                  2,
                  {0.05f, 0.05f, 0.14f},
                  false};
        grass.batching = false;
        grass.drawAgain = false;
        t.push_back(grass);
        return t;
    }();
    return table;
}

// The current values and the recorded 100 % values both match.
void expectSettings(TZPen* pen, const Settings& s, const std::string& what) {
    // Adds the label to each failure below. This matters because the same checks run for main pens
    // and for dual pens.
    SCOPED_TRACE(what);
    // The current step and the recorded one must agree on a new pen, since percent changes are
    // worked out from the recorded value.
    EXPECT_EQ(pen->getDrawStep(), s.step);
    EXPECT_EQ(pen->getSavedDrawStep(), s.step);
    // A small tolerance, because the sizes are floats that may carry rounding error.
    EXPECT_NEAR(pen->getPenSize(), s.size, 1e-5);
    EXPECT_NEAR(pen->getSavedPenSize(), s.size, 1e-5);
    EXPECT_NEAR(pen->getPenSizeRandomStart(), s.sizeStart, 1e-5);
    EXPECT_NEAR(pen->getPenSizeRandomEnd(), s.sizeEnd, 1e-5);
    EXPECT_NEAR(pen->getSavedPenSizeRandomEnd(), s.sizeEnd, 1e-5);
    // Zero stands for no rotation. The range is compared only when rotation is on, so a pen may
    // keep some other range while it is off.
    EXPECT_EQ(pen->isRandomPenRotate(), s.rotate != 0);
    if (s.rotate != 0) {
        EXPECT_EQ(pen->getRandomPenRotateRange(), s.rotate);
    }
    EXPECT_EQ(pen->isPenAutoRotate(), s.autoRotate);
    EXPECT_EQ(pen->getRandomRadius(), s.scatter);
    EXPECT_EQ(pen->getSavedRandomRadius(), s.scatter);
    // Without scatter the count and the vary flag have no bearing on the table, so they are left
    // unchecked.
    if (s.scatter != 0) {
        EXPECT_EQ(pen->getRandomRadiusCount(), s.scatterCount);
        EXPECT_EQ(pen->isRandomRadiusVary(), s.scatterVary);
    }
    EXPECT_EQ(pen->isRandomFlipX(), s.flip);
    EXPECT_EQ(pen->getPenOpacity(), s.opacity);
}

// Adds the retina scale as a parameter to the shared pen fixture, so each TEST_P below runs once
// for scale 1 and once for scale 2.
class PenExTableTest : public PenExTest, public ::testing::WithParamInterface<float> {};

TEST_P(PenExTableTest, EveryRowHasItsClassIdAndValues) {
    const float r = GetParam();
    // The scale has to be set before the pens are created, since the expected steps differ between
    // the scales.
    useScale(r);
    for (const Row& row : rows()) {
        SCOPED_TRACE(std::string(row.kind) + " (id " + std::to_string(row.id) + ")");
        PenEx* pen = PenEx::createPen(row.id);
        // An assertion, because the pen is dereferenced next. One null pen ends the whole test, so
        // the rows after it are not checked in that run.
        ASSERT_NE(pen, nullptr);
        EXPECT_TRUE(row.isClass(pen));
        EXPECT_EQ(pen->getBrushId(), row.id);
        // Comparing floats with == is exact here, because the parameters are the literals 1.0f and
        // 2.0f.
        expectSettings(pen, r == 1 ? row.r1 : row.r2, "pen");
        EXPECT_EQ(pen->getShaderType(), row.shader);
        EXPECT_FLOAT_EQ(pen->getShaderParam1(), row.params[0]);
        EXPECT_FLOAT_EQ(pen->getShaderParam2(), row.params[1]);
        EXPECT_FLOAT_EQ(pen->getShaderParam3(), row.params[2]);
        EXPECT_EQ(pen->isSupportSimulatePencilSize(), row.sizeSimulation);
        EXPECT_EQ(pen->isSupportSimulatePencilOpacity(), row.opacitySimulation);
        EXPECT_FLOAT_EQ(pen->getSimulatePencilMinScale(), row.minScale);
        EXPECT_EQ(pen->getDefaultOpacity(), row.defaultOpacity);
        EXPECT_EQ(pen->isSupportBatchDraw(), row.batching);
        EXPECT_EQ(pen->isDrawOnTouchEnded(), row.drawAgain);
        EXPECT_EQ(pen->isDualBrush(), row.dual);
        // The flag and the pointer are checked separately, so a pen cannot claim to be dual
        // without having a dual pen, or the reverse.
        EXPECT_EQ(pen->getDualBrushPen() != nullptr, row.dual);
        // A new pen has drawn nothing, so even a dual one offers no extra render, and both canvas
        // hooks return false when given a null visitor.
        EXPECT_EQ(pen->needVisitDualBrushRender(), nullptr);
        EXPECT_FALSE(pen->beforeCanvasVisit(true, nullptr));
        EXPECT_FALSE(pen->afterCanvasVisit(true, nullptr));
        const char* key = row.shader == 1   ? "penExOnlyUserAlpha"
                          : row.shader == 2 ? "penExHSL"
                                            : eng::kShaderPositionTextureColor;
        // Compares the program pointer with the cached one, so the pen must use the shared program
        // and not one compiled for itself.
        EXPECT_EQ(pen->getPenShader(), eng::ShaderCache::getInstance()->programForKey(key));
    }
}

TEST_P(PenExTableTest, TheWatercolourDualPensHaveTheirOwnValues) {
    const float r = GetParam();
    useScale(r);
    // The dual pens' values are written once, without the scale, so the same numbers must hold at
    // 1 and at 2. The main pen of id 13, in contrast, doubles its step.
    Settings basic = fixed(1, 0.32f);
    basic.rotate = 180;
    basic.scatter = 16;
    basic.scatterCount = 2;
    basic.scatterVary = true;
    basic.opacity = 120;
    Settings big = fixed(5, 1.45f);
    big.rotate = 180;
    big.scatter = 20;
    big.scatterCount = 4;
    PenEx* first = PenEx::createPen(12);
    PenEx* second = PenEx::createPen(13);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    expectSettings(first->getDualBrushPen(), basic, "watercolour dual pen");
    expectSettings(second->getDualBrushPen(), big, "big watercolour dual pen");
    EXPECT_EQ(first->getDualBrushPen()->getPenImageFileName(), "newbrush/waterColor_top.png");
    EXPECT_EQ(second->getDualBrushPen()->getPenImageFileName(), "newbrush/waterColorBig_top.png");
    // The big watercolour pen reports its dual pen's drawing size as its own.
    EXPECT_EQ(second->getPenDrawingSize(), second->getDualBrushPen()->getPenDrawingSize());
    // The dual pen's reach covers this pen's own stamps, so the dirty rectangle holds both.
    EXPECT_GE(second->getPenDrawingSize(), second->TZPen::getPenDrawingSize());
    EXPECT_TRUE(first->getDualBrushPen()->getPenTexture()->hasMipmaps());
}

TEST_P(PenExTableTest, TheFlowerDrawingSizeAssumesA160PixelFlower) {
    useScale(GetParam());
    PenEx* flower = PenEx::createPen(1002);
    ASSERT_NE(flower, nullptr);
    // The 0.5 is the upper end of the flower row's size range, so the largest stamp is assumed: 1
    // * 160 * 0.5 is 80, and at scale 2 it is 160.
    EXPECT_EQ(flower->getPenDrawingSize(), static_cast<int>(GetParam() * 160 * 0.5f));
}

// The name generator is needed for readable test names; googletest accepts only letters, digits
// and underscores there, so a float such as 1.0 could not be used as it is.
INSTANTIATE_TEST_SUITE_P(Scales, PenExTableTest, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return info.param == 1 ? std::string("Normal") : std::string("HD");
                         });

TEST_F(PenExTest, IdsOutsideTheTableGiveNull) {
    // One id below the table, one negative, one just past 1004, and two in the gap between 19 and
    // 1001.
    for (int id : {0, 21, 253, 1005, -1}) {
        EXPECT_EQ(PenEx::createPen(id), nullptr) << id;
    }
}

TEST_F(PenExTest, SwitchesStartAtTheirDefaults) {
    // Other tests in this file write s_useTextureNew, so the second check also depends on the
    // switch being back at its default when this test starts.
    EXPECT_TRUE(PenEx::s_replacePen16AsNormalX);
    EXPECT_TRUE(PenExNormal::s_useTextureNew);
}

TEST_F(PenExTest, APresetWhoseTipDoesNotLoadIsNullAndLogged) {
    // Moved before any pen is made, so that the tips are looked up in the fixture's directory,
    // where they are not found.
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    // The capture has to exist before the pens are created, or their messages would be missed.
    hltest::LogCapture log;
    for (int id : presettest::kBuiltIds) {
        EXPECT_EQ(PenEx::createPen(id), nullptr) << id;
    }
    EXPECT_TRUE(log.containsFragment("does not load"));
    // The plain creator with a file name also answers null for a missing tip, without going
    // through an id.
    EXPECT_EQ(PenEx::create("newbrush/none.png"), nullptr);
}

TEST_F(PenExTest, MipmapsGoOnStampTipsButNotOnTheHardSheetOrTheBlankTip) {
    for (int id : presettest::kBuiltIds) {
        PenEx* pen = PenEx::createPen(id);
        ASSERT_NE(pen, nullptr);
        // The hard brush (2) picks a ready-made frame for its size and shows it unscaled. It and
        // the blank tip (19) are the two built ids without mipmaps.
        const bool mipmapped = id != 2 && id != 19;
        EXPECT_EQ(pen->getPenTexture()->hasMipmaps(), mipmapped) << id;
        EXPECT_EQ(pen->getPenTexture()->getMagFilter(), static_cast<GLenum>(GL_LINEAR)) << id;
        // The array is null for a pen without a set of tips. Where it exists, each texture in it
        // needs mipmaps, not just the one currently set.
        if (eng::Array* textures = pen->getPenTextures()) {
            for (unsigned i = 0; i < textures->count(); ++i) {
                EXPECT_TRUE(static_cast<eng::Texture2D*>(textures->objectAtIndex(i))->hasMipmaps());
            }
        }
    }
    // The loop above passes quietly when a pen has no array, so two pens that must have one are
    // checked by count: 5 tips for chalk and 12 for the second medium water.
    PenEx* chalk = PenEx::createPen(4);
    ASSERT_NE(chalk->getPenTextures(), nullptr);
    EXPECT_EQ(chalk->getPenTextures()->count(), 5u);
    PenEx* water = PenEx::createPen(9);
    ASSERT_NE(water->getPenTextures(), nullptr);
    EXPECT_EQ(water->getPenTextures()->count(), 12u);
}

TEST_F(PenExTest, OfferedCreatorsWithoutAnId) {
    // Holds the base type TZPen, because the eraser is not a PenEx.
    struct Case {
        TZPen* pen;
        const char* tip;
        float size;
    };
    // The three pens are made while this array is built. The loop below asserts that each is
    // non-null before the checks after it dereference them.
    const Case cases[] = {
        {PenEx::createPenMediumPaint(), "newbrush/mediumPaintBrushCanvasAsset.png", 1.0f},
        {PenEx::createPenBigBrush(), "newbrush/largePaintBrushCanvasAsset.png", 0.8f},
        {PenEx::createErase(), "newbrush/erase.png", 0.5f}};
    for (const Case& c : cases) {
        ASSERT_NE(c.pen, nullptr) << c.tip;
        EXPECT_EQ(c.pen->getPenImageFileName(), c.tip);
        // The recorded values are compared, as these are what a later size change starts from.
        EXPECT_EQ(c.pen->getSavedDrawStep(), 1);
        EXPECT_FLOAT_EQ(c.pen->getSavedPenSize(), c.size);
        EXPECT_EQ(c.pen->getSavedPenOpacity(), 255);
    }
    EXPECT_TRUE(cases[0].pen->isPenAutoRotate());
    EXPECT_EQ(dynamic_cast<PenEx*>(cases[2].pen), nullptr);
    EXPECT_EQ(static_cast<PenEx*>(cases[1].pen)->getShaderType(), 1);
}

// The hard brush.
class PenExNormalTest : public PenExTest {
protected:
    // The frame the tip shows, by its rectangle in the sheet.
    static std::string shownFrame(PenExNormal* pen) {
        // Frames run from 1 to 30, and the first whose rectangle equals the sprite's is the
        // answer. Only rectangles are compared, so this cannot tell two sheets with the same
        // layout apart; the last test compares textures for that.
        for (int n = 1; n <= 30; ++n) {
            char name[32];
            // The number is padded to three digits, so 3 gives brushn003.png. The 13 characters
            // and the terminator fit well inside the buffer.
            std::snprintf(name, sizeof name, "brushn%03d.png", n);
            eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->spriteFrameByName(name);
            if (frame && frame->getRect() == pen->getPenSprite()->getTextureRect()) {
                return name;
            }
        }
        // A readable word, so a failed comparison shows that no frame matched.
        return "none";
    }
};

TEST_F(PenExNormalTest, SizesPickTheirFrameAndSpacing) {
    struct Case {
        float r;
        float size;
        const char* frame;
        int step;
        int drawingSize;
    };
    // Sizes are cut to whole numbers and held to 1 to 30: 7.9 shows frame 7, 40 shows 30, and 0.5
    // and -4 show 1. The steps fit frame * r / 10, cut and raised to at least 1: 25 gives 2 at
    // scale 1 and 5 at scale 2. The drawing sizes fit (frame + 4) * r, so 25 gives 29 and 58.
    const Case cases[] = {
        {1, 25, "brushn025.png", 2, 29}, {2, 25, "brushn025.png", 5, 58},
        {1, 40, "brushn030.png", 3, 34}, {1, 0.5f, "brushn001.png", 1, 5},
        {1, 19, "brushn019.png", 1, 23}, {1, 7.9f, "brushn007.png", 1, 11},
        {2, 3, "brushn003.png", 1, 14},  {1, -4, "brushn001.png", 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " / " + std::to_string(c.size));
        useScale(c.r);
        PenExNormal* pen = PenExNormal::create();
        ASSERT_NE(pen, nullptr);
        // Before a size is set, the pen shows the frame of its default size, 3, at both scales.
        EXPECT_EQ(shownFrame(pen), "brushn003.png");
        pen->setPenSize(c.size);
        EXPECT_EQ(shownFrame(pen), c.frame);
        // The size is reached by choosing a frame, not by stretching the sprite.
        EXPECT_FLOAT_EQ(pen->getPenSprite()->getScaleX(), 1);
        EXPECT_EQ(pen->getDrawStep(), c.step);
        EXPECT_EQ(pen->getPenDrawingSize(), c.drawingSize);
        // The spacing follows the size alone, so a step set from outside must have no effect.
        pen->setDrawStep(9);
        EXPECT_EQ(pen->getDrawStep(), c.step);
    }
}

TEST_F(PenExNormalTest, TheSliderRescalesFromTheRecordedSize) {
    PenExNormal* pen = PenExNormal::create();
    ASSERT_NE(pen, nullptr);
    EXPECT_FLOAT_EQ(pen->getSavedPenSize(), 3);
    // The percent multiplies the recorded size: 3 * 5 is 15, and below 3 * 10 is 30. Had the
    // second call started from the current size, it would give 150.
    pen->setPenPercent(5);
    EXPECT_FLOAT_EQ(pen->getPenSize(), 15);
    EXPECT_EQ(shownFrame(pen), "brushn015.png");
    EXPECT_EQ(pen->getDrawStep(), 1);
    pen->setPenPercent(10);
    EXPECT_FLOAT_EQ(pen->getPenSize(), 30);
    EXPECT_EQ(pen->getDrawStep(), 3);
}

TEST_F(PenExNormalTest, SizeOneShowsHalfOfFrameTwoOnlyWithTheOlderSheetOnANormalCanvas) {
    struct Case {
        bool newer;
        float r;
        const char* frame;
        float scale;
    };
    // Half of frame 2 stands for size 1 only in the first case. Changing either the sheet or the
    // scale brings back frame 1 at full scale.
    const Case cases[] = {{false, 1, "brushn002.png", 0.5f},
                          {true, 1, "brushn001.png", 1},
                          {false, 2, "brushn001.png", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newer ? "newer" : "older") + " r " + std::to_string(c.r));
        // The switch and the scale are both set before create, because the sheet's file is already
        // fixed in the new pen checked below.
        PenExNormal::s_useTextureNew = c.newer;
        useScale(c.r);
        PenExNormal* pen = PenExNormal::create();
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->getPenImageFileName(),
                  c.newer ? "newbrush/hardnew.png" : "newbrush/hard.png");
        pen->setPenSize(1);
        EXPECT_EQ(shownFrame(pen), c.frame);
        EXPECT_FLOAT_EQ(pen->getPenSprite()->getScaleX(), c.scale);
        // The pen still reports the size asked for, even when it shows frame 2 at half scale.
        EXPECT_FLOAT_EQ(pen->getPenSize(), 1);
    }
}

TEST_F(PenExNormalTest, TheOlderSheetKeepsTheTipsBlendAndShader) {
    PenExNormal::s_useTextureNew = false;
    PenExNormal* pen = PenExNormal::create();
    ASSERT_NE(pen, nullptr);
    // With the newer sheet, the table expects shader 1 and opacity simulation for this same id.
    EXPECT_EQ(pen->getShaderType(), 0);
    EXPECT_FALSE(pen->isSupportSimulatePencilOpacity());
    EXPECT_EQ(pen->getPenBlendEquation(), static_cast<GLenum>(GL_FUNC_ADD));
    // A plain tip made from the same file gives the expected blend and program, so the test need
    // not repeat the base class's defaults.
    TZPen* plainTip = TZPen::create("newbrush/hard.png");
    EXPECT_EQ(pen->getPenBlendMode().src, plainTip->getPenBlendMode().src);
    EXPECT_EQ(pen->getPenBlendMode().dst, plainTip->getPenBlendMode().dst);
    EXPECT_EQ(pen->getPenShader(), plainTip->getPenShader());
}

TEST_F(PenExNormalTest, TheNewerSheetBlendsByMaximumFromGL3AndAddsBelow) {
    struct Case {
        float version;
        GLenum dst;
        GLenum equation;
    };
    // Version 3.0 itself belongs to the maximum side. OpenGL ignores the blend factors under
    // GL_MAX, but they are compared too, so a change to them does not go unnoticed.
    const Case cases[] = {{3.0f, GL_ONE, GL_MAX},
                          {3.2f, GL_ONE, GL_MAX},
                          {2.0f, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD}};
    for (const Case& c : cases) {
        // Written before create, since the expected blend of the new pen depends on the version.
        OPENGL_VER = c.version;
        PenExNormal* pen = PenExNormal::create();
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->getPenBlendMode().src, static_cast<GLenum>(GL_ONE)) << c.version;
        EXPECT_EQ(pen->getPenBlendMode().dst, c.dst) << c.version;
        EXPECT_EQ(pen->getPenBlendEquation(), c.equation) << c.version;
    }
}

TEST_F(PenExNormalTest, SheetsOfTheSameFrameNamesDoNotMixUp) {
    // The order matters: the older sheet is loaded second and uses the same frame names, so it
    // could replace the newer sheet's frames in the shared cache.
    PenExNormal* newer = PenExNormal::create();
    PenExNormal::s_useTextureNew = false;
    PenExNormal* older = PenExNormal::create();
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(older, nullptr);
    PenExNormal::s_useTextureNew = true;
    // Resizing makes the first pen look up a frame again, after both sheets have been loaded.
    newer->setPenSize(12);
    // The texture is compared as well, because matching rectangles alone would not show which
    // sheet the sprite draws from.
    EXPECT_EQ(newer->getPenTexture()->getName(),
              eng::TextureCache::getInstance()->addImage("newbrush/hardnew.png")->getName());
    EXPECT_EQ(shownFrame(newer), "brushn012.png");
}

} // namespace
