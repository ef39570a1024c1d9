// The layer merge on the headless GL context: every blend mode, plain and clipping, both
// opacities of both layers and opaque, partial and transparent texels of both against the
// numpy model; the merged layer shown against the two layers it replaces; the program's text
// through glslangValidator; and the layers it refuses. The fixture fails any draw that samples
// its own target.

#include "layers/coloring_canvas_layer_merge.h"
#include "layers/coloring_canvas_layers_render_program.h"
#include "layers/tests/layers_gl_fixture.h"

#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

using layerstest::Bytes;
using layerstest::LayerSetup;
using layerstest::solid;

// All four channels are zero because colours here are premultiplied: zero coverage carries no
// colour. It serves both as a layer texel and as the ground the model and the compositor start
// from.
constexpr eng::Color4B kClear{0, 0, 0, 0};

// The enumerators must stay 0, 1 and 2, because kindTexels casts a remainder of 3 straight to this
// type.
enum TexelKind { kOpaque, kPartial, kTransparent };

// A premultiplied texel of `kind` whose colour varies with `seed`.
eng::Color4B texel(TexelKind kind, int seed) {
    // An opaque texel relies on the uint8_t casts wrapping: seed 5 gives red 196, green 595 - 512
    // = 83 and blue 335 - 256 = 79.
    switch (kind) {
    case kOpaque:
        return {static_cast<uint8_t>(37 * seed + 11), static_cast<uint8_t>(91 * seed + 140),
                static_cast<uint8_t>(53 * seed + 70), 255};
    case kPartial: {
        // Alpha stays within 40 to 239, so a partial texel can turn into neither of the other two
        // kinds. Scaling the colours by alpha / 255 keeps each channel at or below alpha, as
        // premultiplied data requires. Seed 1 gives alpha 107 and the colour (12, 85, 103).
        const int alpha = 40 + (67 * seed) % 200;
        return {static_cast<uint8_t>(alpha * ((29 * seed) % 256) / 255),
                static_cast<uint8_t>(alpha * ((83 * seed + 120) % 256) / 255),
                static_cast<uint8_t>(alpha * ((47 * seed + 200) % 256) / 255),
                static_cast<uint8_t>(alpha)};
    }
    case kTransparent:
        break;
    }
    return kClear;
}

// A test sets m_width and m_height first, then calls setUp, takes any composite it wants with
// shown, and only then calls mergeDown, which overwrites the pixels of layer 0. Tests that leave
// the size alone run at the fixture's own.
class LayerMergeTest : public layerstest::LayersGLTest {
protected:
    // The defaults describe a fully opaque, unclipped layer in mode 0, so a test spells out just
    // what it varies. The texels must hold m_width * m_height premultiplied RGBA values.
    static LayerSetup layer(const Bytes& texels, uint8_t opacity = 255, int32_t blend = 0,
                            bool clip = false) {
        LayerSetup setup;
        setup.texels = texels;
        setup.opacity = opacity;
        setup.blend = blend;
        setup.clip = clip;
        return setup;
    }

    // Pixel p holds source kind p % 3 over destination kind p / 3 % 3, each pair in several
    // colours.
    Bytes kindTexels(bool source) const {
        Bytes out;
        for (int p = 0; p < m_width * m_height; ++p) {
            // The pairs repeat after nine pixels, which is the smallest canvas that covers them
            // all. Pixel 5 has a transparent source over a partial destination (5 % 3 = 2, 5 / 3 %
            // 3 = 1).
            const auto kind = static_cast<TexelKind>(source ? p % 3 : p / 3 % 3);
            // The offset of 5 keeps a source from matching the destination where both are of one
            // kind. At pixel 0 both are opaque, with (196, 83, 79) over (11, 140, 70); equal
            // colours could hide a swap of the two samples.
            const eng::Color4B c = texel(kind, source ? p + 5 : p);
            out.insert(out.end(), {c.r, c.g, c.b, c.a});
        }
        return out;
    }

    // The destination as layer 0 and the source as layer 1.
    void setUp(const LayerSetup& destination, const LayerSetup& source) {
        layers.clear();
        setups.clear();
        addLayer(destination);
        addLayer(source);
    }

    // Merges layer 1 into layer 0 with one counted draw.
    void mergeDown(bool clipping) {
        ColoringCanvasLayerMerge* merge =
            ColoringCanvasLayerMerge::create(&layers[1], &layers[0], clipping);
        ASSERT_NE(merge, nullptr);
        // The counter runs on over the frame, so the difference is compared rather than the total.
        const unsigned before = director()->getDrawCallsInFrame();
        EXPECT_TRUE(merge->merge());
        EXPECT_EQ(director()->getDrawCallsInFrame() - before, 1u);
    }

    // GL row order.
    Bytes layerTexels(size_t index) const {
        eng::Image* image =
            static_cast<TZCanvas*>(layers[index].canvas)->getRender()->newImage(false);
        return Bytes(image->getData(), image->getData() + image->getDataLen());
    }

    // Adds a merge entry to the model's request, beginning with a comma because it continues an
    // existing list of fields, as in: , "merge": {"clipping": true}.
    Bytes mergeModel(bool clipping) {
        return model(kClear, std::string(", \"merge\": {\"clipping\": ") +
                                 (clipping ? "true" : "false") + "}");
    }

    // The stack as the compositor shows it over a transparent ground.
    Bytes shown() { return renderInto(makeCompositor(false), kClear); }

    // The offset uses the current m_width, so the texels must come from a canvas of that width. In
    // a 3 by 1 canvas, x = 1 starts at byte 4.
    eng::Color4B pixel(const Bytes& texels, int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * m_width + x) * 4;
        return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
    }
};

::testing::AssertionResult near(eng::Color4B got, eng::Color4B want) {
    const int pairs[4][2] = {{got.r, want.r}, {got.g, want.g}, {got.b, want.b}, {got.a, want.a}};
    for (const auto& [g, w] : pairs) {
        if (std::abs(g - w) > 1) {
            return ::testing::AssertionFailure()
                   << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << ", "
                   << int(got.a) << ") against (" << int(want.r) << ", " << int(want.g) << ", "
                   << int(want.b) << ", " << int(want.a) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Runs 2 * 4 * 2 * 2 = 32 combinations, with the layers rebuilt for each because a merge replaces
// the pixels of layer 0.
TEST_F(LayerMergeTest, EveryModeClippingOpacityAndTexelKindMatchesTheModel) {
    for (const bool clipping : {false, true}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            for (const uint8_t sourceOpacity : {uint8_t{255}, uint8_t{128}}) {
                for (const uint8_t destinationOpacity : {uint8_t{255}, uint8_t{128}}) {
                    SCOPED_TRACE(testing::Message()
                                 << (clipping ? "clipping" : "plain") << " mode " << mode
                                 << " source opacity " << int(sourceOpacity)
                                 << " destination opacity " << int(destinationOpacity));
                    const Bytes before = kindTexels(false);
                    setUp(layer(before, destinationOpacity),
                          layer(kindTexels(true), sourceOpacity, mode, clipping));
                    mergeDown(clipping);
                    const Bytes got = layerTexels(0);
                    EXPECT_TRUE(matches(got, mergeModel(clipping)));
                    if (clipping) {
                        for (size_t i = 3; i < got.size(); i += 4) {
                            // The alpha must equal the original byte exactly, even with the
                            // destination at opacity 128: a clipping merge neither adds the
                            // source's coverage nor bakes in the layer's opacity.
                            ASSERT_EQ(got[i], before[i]) << "alpha of texel " << i / 4;
                        }
                    }
                }
            }
        }
    }
}

TEST_F(LayerMergeTest, NormalOntoAHalfOpaqueLayerBakesItsOpacityUnderTheSource) {
    m_width = 3;
    m_height = 1;
    const Bytes source = {10, 20, 30, 255, 64, 32, 0, 128, 0, 0, 0, 0};
    setUp(layer(solid(3, 1, {200, 100, 60, 255}), 128), layer(source));
    // Taken before the merge, while both layers still hold their own pixels.
    const Bytes composite = shown();
    mergeDown(false);
    const Bytes got = layerTexels(0);
    EXPECT_TRUE(near(pixel(got, 0, 0), {10, 20, 30, 255}));
    // At opacity 128 the destination counts as about (100, 50, 30, 128). The source's alpha of 128
    // lets 127 / 255 of that through, so red is 64 + 50 = 114 and alpha is 128 + 64 = 192.
    EXPECT_TRUE(near(pixel(got, 1, 0), {114, 57, 15, 192}));
    EXPECT_TRUE(near(pixel(got, 2, 0), {100, 50, 30, 128}));

    // As the scene leaves it: the merged layer at full opacity, the source gone.
    layers[0].opacity = 255;
    static_cast<TZCanvas*>(layers[0].canvas)->getCanvasSprite()->setOpacity(255);
    layers[1].visible = false;
    EXPECT_TRUE(matches(shown(), composite));
}

TEST_F(LayerMergeTest, MultiplyOverATransparentPixelKeepsTheSourceColour) {
    m_width = 2;
    m_height = 1;
    const Bytes source = {200, 100, 50, 255, 100, 50, 0, 128};
    // The destination's opacity must not matter here, since scaling a transparent pixel still
    // gives zero.
    for (const uint8_t destinationOpacity : {uint8_t{255}, uint8_t{128}}) {
        setUp(layer(solid(2, 1, kClear), destinationOpacity),
              layer(source, 255, CanvasLayerBlendModeMultiply));
        mergeDown(false);
        // Compared without tolerance: with nothing beneath and a source opacity of 255, the source
        // bytes must come through unchanged.
        EXPECT_EQ(layerTexels(0), source) << int(destinationOpacity);
    }
}

// An opaque source is laid over one transparent and one half covered texel. Coverage must stay 0
// and 128 in all four modes; baking in the layer's opacity of 128 would have lowered the second to
// 64.
TEST_F(LayerMergeTest, AClippingMergeAddsNoCoverage) {
    m_width = 2;
    m_height = 1;
    const Bytes destination = {0, 0, 0, 0, 40, 40, 40, 128};
    for (int32_t mode = 0; mode < 4; ++mode) {
        setUp(layer(destination, 128), layer(solid(2, 1, {250, 10, 10, 255}), 255, mode, true));
        mergeDown(true);
        const Bytes got = layerTexels(0);
        EXPECT_EQ(pixel(got, 0, 0), kClear) << "mode " << mode;
        EXPECT_EQ(pixel(got, 1, 0).a, 128) << "mode " << mode;
        EXPECT_EQ(layers[0].opacity, 128) << "a clipping merge leaves the opacity to its owner";
    }
}

// Where the merge formula is the screen's, the merged layer (at 255 after a plain merge, at
// its own opacity after a clipping one) shows as the two layers did. Plain Multiply and Linear
// Dodge are the merge's own formulas and show otherwise: a Multiply source keeps its colour
// over a transparent pixel, where the screen shows nothing, and Linear Dodge of two half
// covered texels keeps the covered share where the screen adds up.
TEST_F(LayerMergeTest, TheMergedLayerShowsAsTheStackDidWhereTheFormulasAgree) {
    struct Row {
        int32_t mode;
        bool clipping;
    };
    // Plain modes 1 and 3 are left out because their merge differs from the screen; the cases
    // after the loop pin down that difference.
    const Row rows[] = {{0, false}, {2, false}, {0, true}, {1, true}, {2, true}, {3, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << (row.clipping ? "clipping" : "plain") << " mode " << row.mode);
        setUp(layer(kindTexels(false), 128), layer(kindTexels(true), 128, row.mode, row.clipping));
        const Bytes composite = shown();
        mergeDown(row.clipping);
        // A plain merge has baked the destination's 128 into the pixels, so the layer must now
        // show at 255. A clipping merge has not, so its layer keeps 128 for the compositor to
        // apply.
        if (!row.clipping) {
            layers[0].opacity = 255;
            static_cast<TZCanvas*>(layers[0].canvas)->getCanvasSprite()->setOpacity(255);
        }
        layers[1].visible = false;
        EXPECT_TRUE(matches(shown(), composite));
    }

    m_width = 2;
    m_height = 1;
    setUp(layer({0, 0, 0, 0, 100, 0, 0, 128}),
          layer({200, 100, 50, 255, 100, 0, 0, 128}, 255, CanvasLayerBlendModeMultiply));
    EXPECT_EQ(pixel(shown(), 0, 0), kClear);
    mergeDown(false);
    EXPECT_EQ(pixel(layerTexels(0), 0, 0), (eng::Color4B{200, 100, 50, 255}));

    // The layers are built anew because the Multiply merge has overwritten layer 0.
    setUp(layer({0, 0, 0, 0, 100, 0, 0, 128}),
          layer({0, 0, 0, 0, 100, 0, 0, 128}, 255, CanvasLayerBlendModeLinearDodge));
    // The screen adds the premultiplied channels: red 100 + 100 = 200, and alpha 128 + 128 = 256,
    // which is capped at 255.
    EXPECT_TRUE(near(pixel(shown(), 1, 0), {200, 0, 0, 255}));
    mergeDown(false);
    // The merge combines coverage instead: 128 + 128 * 127 / 255 is about 192. Red reaches that
    // same 192, the highest value a premultiplied channel can have at this alpha.
    EXPECT_TRUE(near(pixel(layerTexels(0), 1, 0), {192, 0, 0, 192}));
}

// Compares the text for plain mode 0 character by character, then checks the other modes by where
// their formulas sit. No merge is run; create alone has to supply the text and the draw state.
TEST_F(LayerMergeTest, TheFragmentTextIsTheHeadTheTwoSamplesAndTheModesFormulas) {
    m_width = 1;
    m_height = 1;
    setUp(layer(solid(1, 1, kClear)), layer(solid(1, 1, kClear)));
    ColoringCanvasLayerMerge* merge =
        ColoringCanvasLayerMerge::create(&layers[1], &layers[0], false);
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->getMergeShaderFrag(),
              "#ifdef GL_ES\n"
              "precision lowp float;\n"
              "#endif\n"
              "\n"
              "varying vec4 v_fragmentColor;\n"
              "varying vec2 v_texCoord;\n"
              "uniform sampler2D E_Texture0;\n"
              "\n"
              "uniform sampler2D u_textureSrc;\n"
              "uniform vec4 u_colorSrc;\n"
              "void main()\n"
              "{\n"
              "vec4 color = texture2D(u_textureSrc, v_texCoord) * u_colorSrc;\n"
              "vec4 targetColor = texture2D(E_Texture0, v_texCoord) * v_fragmentColor;\n"
              "targetColor = color + targetColor * (1.0 - color.a);\n"
              "gl_FragColor = targetColor;\n"
              "}\n");
    EXPECT_TRUE(merge->isFlipY());
    // GL_ONE with GL_ZERO makes the fragment replace what is in the target. The formula already
    // includes the destination, so ordinary blending would count it a second time.
    EXPECT_EQ(merge->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(merge->getBlendFunc().dst, static_cast<GLenum>(GL_ZERO));
    // The merge's own texture, read as E_Texture0, is the destination's, while the source comes in
    // through u_textureSrc.
    EXPECT_EQ(merge->getTexture(),
              static_cast<TZCanvas*>(layers[0].canvas)->getRender()->getTexture());

    for (const bool clipping : {false, true}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            layers[1].blend = static_cast<CanvasLayerBlendMode>(mode);
            // A new merge is created after the mode in the record changes, so the text is checked
            // for a merge that was built with that mode.
            merge = ColoringCanvasLayerMerge::create(&layers[1], &layers[0], clipping);
            ASSERT_NE(merge, nullptr);
            // Starts empty for each mode because the append functions add to whatever the string
            // holds.
            std::string formulas;
            if (clipping) {
                ColoringCanvasLayersRenderProgram::appendClipppingMaskBlendModeFrag(mode, formulas);
            } else {
                ColoringCanvasLayersRenderProgram::appendNormalBlendModeFrag(mode, formulas);
            }
            const std::string frag = merge->getMergeShaderFrag();
            // Searching with the neighbouring lines on both sides proves that the formulas follow
            // the two samples directly and that nothing stands between them and the output. For
            // plain mode 0 they are the single targetColor line of the text above.
            EXPECT_NE(frag.find("* v_fragmentColor;\n" + formulas + "gl_FragColor"),
                      std::string::npos)
                << frag;
            const std::string name =
                std::string(clipping ? "clip" : "plain") + std::to_string(mode);
            // glslangValidator picks the shader stage from the file's extension, so the names must
            // end in .vert and .frag.
            const std::pair<std::string, std::string> stages[] = {
                {TZVisitTexture::getDefaultShaderVert(), name + ".vert"}, {frag, name + ".frag"}};
            for (const auto& [text, file] : stages) {
                const std::string path = m_dir.file(file);
                hltest::writeFile(path, text);
                // Its error stream is joined to the output so that a failure message can show what
                // the validator reported.
                const hltest::CommandResult result =
                    hltest::runCommand("glslangValidator " + hltest::shellQuote(path) + " 2>&1");
                EXPECT_EQ(result.exitCode, 0) << file << "\n" << result.output << "\n" << text;
            }
        }
    }
}

// A plain merge takes the destination's 77 because it bakes that opacity into the result. A
// clipping merge uses 255, leaving the layer's own opacity to be applied when it is shown.
TEST_F(LayerMergeTest, TheOpacityOfAPlainMergeIsTheDestinationsAndOfAClippingOneFull) {
    m_width = 1;
    m_height = 1;
    setUp(layer(solid(1, 1, kClear), 77), layer(solid(1, 1, kClear)));
    ColoringCanvasLayerMerge* plain =
        ColoringCanvasLayerMerge::create(&layers[1], &layers[0], false);
    ColoringCanvasLayerMerge* clipping =
        ColoringCanvasLayerMerge::create(&layers[1], &layers[0], true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(clipping, nullptr);
    EXPECT_EQ(plain->getVisitOpacity(), 77);
    EXPECT_EQ(clipping->getVisitOpacity(), 255);
}

// Refusal means that create returns null, so merge is never reached and the destination's bytes
// must be the ones it began with.
TEST_F(LayerMergeTest, LayersThatCannotBeMergedAreRefusedAndLeftAlone) {
    m_width = 1;
    m_height = 1;
    const Bytes destination = {40, 50, 60, 255};
    setUp(layer(destination), layer(solid(1, 1, {9, 9, 9, 255})));
    // This record does have a canvas, but of a class other than TZCanvas, so a check for a missing
    // canvas alone would let it through.
    CanvasLayerInfo plainSprite;
    plainSprite.canvas = eng::Sprite::create();
    CanvasLayerInfo noCanvas;
    struct Row {
        const char* name;
        CanvasLayerInfo* source;
        CanvasLayerInfo* destination;
    };
    const Row rows[] = {{"a layer into itself", &layers[0], &layers[0]},
                        {"a source without a canvas", &noCanvas, &layers[0]},
                        {"a destination that is a plain sprite", &layers[1], &plainSprite},
                        {"no source record", nullptr, &layers[0]}};
    for (const Row& row : rows) {
        EXPECT_EQ(ColoringCanvasLayerMerge::create(row.source, row.destination, false), nullptr)
            << row.name;
    }
    // Set after the rows have run, since they need a valid mode for their refusals to come from
    // the layers themselves. The value 7 lies outside the modes 0 to 3 used elsewhere in these
    // tests.
    layers[1].blend = static_cast<CanvasLayerBlendMode>(7);
    EXPECT_EQ(ColoringCanvasLayerMerge::create(&layers[1], &layers[0], false), nullptr)
        << "an unknown mode would drop the source";
    EXPECT_EQ(layerTexels(0), destination);
}

} // namespace
