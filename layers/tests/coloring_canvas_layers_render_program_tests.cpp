// The generated compositing program: its exact texts, every branch of the generator through
// glslangValidator and the GL linker, and the texture units and uniform locations it writes
// back into the render list.

#include "layers/coloring_canvas_layers_render_program.h"

#include "app/base/app_globals.h"
#include "engine/gl/texture2d.h"
#include "tests/gl_harness/gl_harness.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds an entry from the four fields the tests vary and leaves the rest as the struct sets them.
// With no arguments it is a plain, unclipped Custom layer in Normal mode, the case that needs the
// least shader code.
CanvasLayerRenderInfo entry(CanvasLayerType type = CanvasLayerTypeCustom, bool clipBase = false,
                            bool clipped = false,
                            CanvasLayerBlendMode blend = CanvasLayerBlendModeNormal) {
    CanvasLayerRenderInfo info;
    info.type = type;
    info.clipBase = clipBase;
    info.clipped = clipped;
    info.blend = blend;
    return info;
}

// The mode is taken as a plain integer and cast, so a test can also pass a value outside the enum,
// such as 7, and reach the branch for unknown modes. The type comes second because just the fill
// cases need a clipped Default layer.
CanvasLayerRenderInfo clippedEntry(int32_t blend, CanvasLayerType type = CanvasLayerTypeCustom) {
    return entry(type, false, true, static_cast<CanvasLayerBlendMode>(blend));
}

// The clipBase flag is set by hand here, so a list built from these entries has to put the clipped
// entries right after their base, as the generator walks the range in order.
CanvasLayerRenderInfo baseEntry(CanvasLayerType type = CanvasLayerTypeCustom) {
    return entry(type, true);
}

// The fragment text up to the declarations of the entries.
constexpr const char* kFragHead = "#ifdef GL_ES\n"
                                  "precision lowp float;\n"
                                  "#endif\n"
                                  "\n"
                                  "varying vec2 v_texCoord;\n";
// The opening of main() in a range with a clipped entry.
constexpr const char* kClippingMainHead = "void main()\n"
                                          "{\n"
                                          "vec4 finalColor = vec4(0.0);\n"
                                          "vec4 color;\n"
                                          "vec4 targetColor;\n"
                                          "vec4 targetUColor;\n";

// Holds one small texture that the tests hang on entries as an attachment. The tests read
// generated text, uniforms and units and draw nothing, so the texel's colour has no effect on a
// result.
class LayersRenderProgramTest : public hltest::GLTest {
protected:
    // The check on the upload is an EXPECT because the fatal ASSERT macros return from the
    // function and do not compile in a constructor.
    LayersRenderProgramTest() {
        const unsigned char texel[4] = {10, 20, 30, 255};
        m_texture = new eng::Texture2D();
        EXPECT_TRUE(m_texture->initWithData(texel, eng::Texture2D::PixelFormat::RGBA8888, 1, 1,
                                            eng::Size(1, 1), true));
    }
    // Gives back the reference taken by new. Lists keep the bare pointer, and they are locals of
    // the test bodies, which end before the fixture is destroyed.
    ~LayersRenderProgramTest() override { m_texture->release(); }

    // Exit code and output of glslangValidator on the text as GL gets it.
    hltest::CommandResult validate(const std::string& text, const std::string& file) {
        // glslangValidator picks the shader stage from the file extension, so `file` has to end in
        // .vert or .frag. With another ending the text would not be checked as the intended stage.
        const std::string path = m_dir.file(file);
        hltest::writeFile(path, text);
        // The redirect joins the error stream to the captured output, so a failed check can print
        // the validator's own message next to the exit code.
        return hltest::runCommand("glslangValidator " + hltest::shellQuote(path) + " 2>&1");
    }

    eng::Texture2D* m_texture = nullptr;
};

// The smallest program: no clipped entry, so targetColor and targetUColor are not declared, and
// the first layer is assigned to finalColor instead of being composited, since nothing lies below
// it. Comparing whole strings pins every line break, so a change to the generated text has to be
// made here too.
TEST_F(LayersRenderProgramTest, OnePlainLayerReadsOnceMultipliesOnceAndWritesTheColour) {
    CanvasLayerRenderList list = {entry()};
    // The two numbers are a half-open range of list indices, here entry 0 alone. The last argument
    // is the fill record, and null leaves out the animation code.
    auto* program = ColoringCanvasLayersRenderProgram::create(&list, 0, 1, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getShaderStringVert(), "attribute vec4 a_position;\n"
                                              "attribute vec2 a_texCoord;\n"
                                              "uniform mat4 E_MVPMatrix;\n"
                                              "varying mediump vec2 v_texCoord;\n"
                                              "void main()\n"
                                              "{\n"
                                              "gl_Position = E_MVPMatrix * a_position;\n"
                                              "v_texCoord = a_texCoord;\n"
                                              "}");
    EXPECT_EQ(program->getShaderStringFrag(), "#ifdef GL_ES\n"
                                              "precision lowp float;\n"
                                              "#endif\n"
                                              "\n"
                                              "varying vec2 v_texCoord;\n"
                                              "uniform sampler2D u_texture0;\n"
                                              "uniform vec4 u_color0;\n"
                                              "void main()\n"
                                              "{\n"
                                              "vec4 finalColor = vec4(0.0);\n"
                                              "vec4 color;\n"
                                              "color = texture2D(u_texture0, v_texCoord);\n"
                                              "color = color * u_color0;\n"
                                              "finalColor = color;\n"
                                              "gl_FragColor = finalColor;\n"
                                              "}");
}

// The group is the last thing in the range, so no later entry triggers its closing and the
// generator has to close it at the end. Without that step targetColor would never reach finalColor
// and the group would vanish.
TEST_F(LayersRenderProgramTest, ABaseWithOneClippedMultiplyIsClosedRightAfterItsLastEntry) {
    CanvasLayerRenderList list = {baseEntry(), clippedEntry(CanvasLayerBlendModeMultiply)};
    auto* program = ColoringCanvasLayersRenderProgram::create(&list, 0, 2, nullptr);
    ASSERT_NE(program, nullptr);
    // The base's u_color0 waits in targetUColor and is multiplied in after the clipped entry has
    // blended, so the base's opacity scales the group as a whole. For Multiply with an opaque
    // clipped texel of 0.5 over a base of 0.4, the line gives 0.5 * 0.4 + 0.4 * (1 - 1) = 0.2, and
    // an opacity of 0.5 then makes it 0.1.
    EXPECT_EQ(program->getShaderStringFrag(),
              std::string(kFragHead) +
                  "uniform sampler2D u_texture0;\n"
                  "uniform vec4 u_color0;\n"
                  "uniform sampler2D u_texture1;\n"
                  "uniform vec4 u_color1;\n" +
                  kClippingMainHead +
                  "\n"
                  "targetUColor = u_color0;\n"
                  "targetColor = texture2D(u_texture0, v_texCoord);\n"
                  "color = texture2D(u_texture1, v_texCoord);\n"
                  "color = color * u_color1;\n"
                  "targetColor = color * targetColor + targetColor * (1.0 - color.a);\n"
                  "targetColor = targetColor * targetUColor; finalColor = targetColor;\n"
                  "gl_FragColor = finalColor;\n"
                  "}");
}

// Uses a range that starts at 3 to separate two numberings: uniform names take the index in the
// whole list, while texture units count from the start of the range. With a range starting at 0 a
// mix-up of the two would go unseen.
TEST_F(LayersRenderProgramTest, AGroupFollowedByAPlainLayerIsClosedBeforeItAndNamedByListIndex) {
    CanvasLayerRenderList list = {
        entry(), entry(), entry(), baseEntry(), clippedEntry(CanvasLayerBlendModeNormal), entry()};
    auto* program = ColoringCanvasLayersRenderProgram::create(&list, 3, 6, nullptr);
    ASSERT_NE(program, nullptr);
    // The Normal clipping line weighs the upper colour with targetColor.a, so the group keeps the
    // base's coverage: an opaque clipped texel over a base alpha of 0.5 gives 1 * 0.5 + 0.5 * (1 -
    // 1) = 0.5. The plain layer that follows uses the ordinary premultiplied over, and for that
    // finalColor must already hold the closed group.
    EXPECT_EQ(program->getShaderStringFrag(),
              std::string(kFragHead) +
                  "uniform sampler2D u_texture3;\n"
                  "uniform vec4 u_color3;\n"
                  "uniform sampler2D u_texture4;\n"
                  "uniform vec4 u_color4;\n"
                  "uniform sampler2D u_texture5;\n"
                  "uniform vec4 u_color5;\n" +
                  kClippingMainHead +
                  "\n"
                  "targetUColor = u_color3;\n"
                  "targetColor = texture2D(u_texture3, v_texCoord);\n"
                  "color = texture2D(u_texture4, v_texCoord);\n"
                  "color = color * u_color4;\n"
                  "targetColor = color * targetColor.a + targetColor * (1.0 - color.a);\n"
                  "targetColor = targetColor * targetUColor; finalColor = targetColor;\n"
                  "color = texture2D(u_texture5, v_texCoord);\n"
                  "color = color * u_color5;\n"
                  "finalColor = color + finalColor * (1.0 - color.a);\n"
                  "gl_FragColor = finalColor;\n"
                  "}");
    // Units count from 0 inside the range; entries outside it keep theirs.
    EXPECT_EQ(list[3].textureUnit, 0);
    EXPECT_EQ(list[4].textureUnit, 1);
    EXPECT_EQ(list[5].textureUnit, 2);
    // Entry 0 lies outside the range and must still have its initial -1, which shows that the
    // write-back touches nothing but the entries the program draws.
    EXPECT_EQ(list[0].colorLocation, -1);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(list[static_cast<size_t>(i)].colorLocation,
                  program->getUniformLocation(("u_color" + std::to_string(i)).c_str()));
        // Needed beside the equality above: a uniform that is missing or optimised away is
        // reported as -1, and two values of -1 would compare equal.
        EXPECT_GE(list[static_cast<size_t>(i)].colorLocation, 0);
    }
}

// Calls the two formula tables directly, without a GL program. A mode below 0 or above 3 has to
// append nothing, so an unknown blend leaves the generated text valid and the entry without a
// blend step.
TEST_F(LayersRenderProgramTest, FormulaTablesGuardTheAlphaDivisionAndIgnoreUnknownModes) {
    const struct {
        int32_t mode;
        int clippingLines;
        int normalLines;
    } rows[] = {{0, 1, 1}, {1, 1, 1}, {2, 4, 1}, {3, 2, 3}, {-1, 0, 0}, {4, 0, 0}, {7, 0, 0}};
    // Lines are counted by their newline, so each generated line is expected to end in one. Mode 2
    // needs four lines inside a clipping group and one outside it, while mode 3 needs two and
    // three.
    for (const auto& row : rows) {
        std::string clipping;
        std::string normal;
        ColoringCanvasLayersRenderProgram::appendClipppingMaskBlendModeFrag(row.mode, clipping);
        ColoringCanvasLayersRenderProgram::appendNormalBlendModeFrag(row.mode, normal);
        EXPECT_EQ(std::count(clipping.begin(), clipping.end(), '\n'), row.clippingLines)
            << row.mode;
        EXPECT_EQ(std::count(normal.begin(), normal.end(), '\n'), row.normalLines) << row.mode;
        for (const std::string* text : {&clipping, &normal}) {
            // A bare division by alpha is undefined for a transparent texel. The guarded form
            // divides by max(color.a, 0.001), which does not contain the searched text; with
            // premultiplied colour a transparent texel then gives 0 / 0.001 = 0.
            EXPECT_EQ(text->find("/ color.a"), std::string::npos) << *text;
            EXPECT_EQ(text->find("/ targetColor.a"), std::string::npos) << *text;
        }
    }
    std::string screen;
    ColoringCanvasLayersRenderProgram::appendClipppingMaskBlendModeFrag(2, screen);
    EXPECT_NE(screen.find("color.rgb / max(color.a, 0.001)"), std::string::npos) << screen;
}

// One render list per branch of the generator.
struct GeneratorCase {
    // Doubles as the file name for the validator, so it holds nothing that a file name cannot.
    std::string name;
    CanvasLayerRenderList list;
    int fillKind; // 0: no record
    // Puts the fixture's texture on the last entry of the list, which is why the clipped case
    // expects u_textureAth1 and no u_textureAth0.
    bool attachment;
    // Pieces that must occur in the fragment text, and below it pieces that must not. A piece may
    // span a line break, which also pins the order of neighbouring lines.
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // Expected textureUnit of each entry.
    std::vector<int32_t> units;
};

// Gives 21 cases: eight written out, one for each of the four clipping modes, and nine that put
// three fill kinds on a layer in three roles.
std::vector<GeneratorCase> generatorCases() {
    const CanvasLayerType kDefault = CanvasLayerTypeDefault;
    // Some of these pin an order of steps. An attachment is composited over its layer before the
    // multiply by u_color, so the opacity scales both. clipEndsRange has a plain layer below its
    // group, so closing needs the over formula and not a bare assignment. In mode7 the closing
    // line follows the clipped entry's multiply directly, so that entry adds nothing to the group.
    std::vector<GeneratorCase> cases = {
        {"plain", {entry()}, 0, false, {"finalColor = color;"}, {"targetColor"}, {0}},
        {"clipTwoModes",
         {baseEntry(), clippedEntry(1), clippedEntry(2)},
         0,
         false,
         {"color = color * u_color1;\ntargetColor = color * targetColor",
          "color = color * u_color2;\ncolor.rgb = (vec3(1.0)"},
         {},
         {0, 1, 2}},
        {"clipEndsRange",
         {entry(), baseEntry(), clippedEntry(0)},
         0,
         false,
         {"finalColor = color;", "finalColor = targetColor + finalColor * (1.0 - targetColor.a);"},
         {},
         {0, 1, 2}},
        {"attachmentPlain",
         {entry()},
         0,
         true,
         {"varying vec2 v_texCoordFlipY;", "uniform sampler2D u_textureAth0;",
          "vec4 athColor0 = texture2D(u_textureAth0, v_texCoordFlipY);\n"
          "color = athColor0 + color * (1.0 - athColor0.a);\ncolor = color * u_color0;"},
         {},
         {0}},
        {"attachmentClipped",
         {baseEntry(), clippedEntry(0)},
         0,
         true,
         {"athColor1 = texture2D(u_textureAth1, v_texCoordFlipY);"},
         {"u_textureAth0"},
         {0, 1}},
        {"recordNotStarted", {entry(kDefault)}, 1, false, {"if (u_aniRadius > 0.0) {"}, {}, {0, 1}},
        {"mode7",
         {baseEntry(), clippedEntry(7)},
         0,
         false,
         {"color = color * u_color1;\ntargetColor = targetColor * targetUColor;"},
         {},
         {0, 1}},
        {"noRecordNoAnimation", {entry(kDefault)}, 0, false, {}, {"u_ani"}, {0}},
    };
    // Indexed by mode number in the loop below, so the order here has to follow the blend modes 0
    // to 3.
    const char* const clipFormulas[] = {
        "targetColor = color * targetColor.a + targetColor * (1.0 - color.a);",
        "targetColor = color * targetColor + targetColor * (1.0 - color.a);",
        "color.rgb = (vec3(1.0) - clamp(",
        "targetColor.rgb = targetColor.rgb + color.rgb * targetColor.a;",
    };
    for (int mode = 0; mode < 4; ++mode) {
        cases.push_back({"clipMode" + std::to_string(mode),
                         {baseEntry(), clippedEntry(mode)},
                         0,
                         false,
                         {clipFormulas[mode]},
                         {},
                         {0, 1}});
    }
    // The fill can land on a plain, a base or a clipped layer. `name` is the shader variable that
    // holds that layer's colour at this point: targetColor for a base and color for the other two.
    const struct {
        const char* role;
        CanvasLayerRenderList list;
        const char* name;
        std::vector<int32_t> units;
    } roles[] = {
        {"Plain", {entry(kDefault)}, "color", {0, 1}},
        {"Base", {baseEntry(kDefault), clippedEntry(0)}, "targetColor", {0, 1, 2}},
        {"Clipped", {baseEntry(), clippedEntry(0, kDefault)}, "color", {0, 1, 2}},
    };
    for (int kind = 1; kind <= 3; ++kind) {
        for (const auto& role : roles) {
            GeneratorCase c{"fillAni" + std::to_string(kind) + role.role,
                            role.list,
                            kind,
                            false,
                            {},
                            {},
                            role.units};
            // The closing brace is part of the expected piece, so compositing the fill has to be
            // the last statement of its conditional block.
            const std::string over =
                std::string(role.name) + " = aniColor + " + role.name + " * (1.0 - aniColor.a);\n}";
            c.present.push_back("uniform sampler2D u_aniTexture;");
            // Kind 1 is a radial reveal whose soft edge has a minimum width. A radius of 0.3 ends
            // at 0.3 + max(0.09, 0.05) = 0.39, while a small radius of 0.1 ends at 0.1 + max(0.03,
            // 0.05) = 0.15. Kind 2 is a fade driven by one alpha.
            if (kind == 1) {
                c.present.insert(c.present.end(),
                                 {"uniform mediump float u_aniRatio;",
                                  "uniform mediump vec2 u_aniCenter;",
                                  "uniform mediump float u_aniRadius;",
                                  "highp float aniEdge = u_aniRadius + max(u_aniRadius * 0.3, "
                                  "0.05);",
                                  over});
            } else if (kind == 2) {
                c.present.insert(c.present.end(), {"uniform mediump float u_aniAlpha;",
                                                   "if (u_aniAlpha > 0.0) {", over});
            } else {
                // Kind 3 still declares the sampler and takes part as a fill, but the text must
                // hold neither reveal nor fade code.
                c.absent.insert(c.absent.end(), {"aniColor", "u_aniRadius", "u_aniAlpha"});
            }
            cases.push_back(c);
        }
    }
    return cases;
}

// Puts each text before two judges, the driver's linker and glslangValidator, because a driver may
// accept text that a stricter compiler rejects.
TEST_F(LayersRenderProgramTest, EveryBranchGeneratesValidatesAndLinks) {
    const std::vector<GeneratorCase> cases = generatorCases();
    // The case is copied because create writes units and uniform locations into the list, and an
    // attachment may be added to it before that.
    for (GeneratorCase c : cases) {
        const std::string& name = c.name;
        CanvasFillAniInfo record;
        record.kind = c.fillKind;
        if (c.attachment) {
            c.list.back().attachmentTexture = m_texture;
        }
        const auto end = static_cast<int32_t>(c.list.size());
        // The record's address is passed just when the case has a fill kind. It is the presence of
        // a record that brings in the animation code: recordNotStarted sets nothing but the kind,
        // and the test of u_aniRadius in the shader decides at draw time.
        auto* program = ColoringCanvasLayersRenderProgram::create(&c.list, 0, end,
                                                                  c.fillKind ? &record : nullptr);
        ASSERT_NE(program, nullptr) << name;
        EXPECT_TRUE(program->isLinked()) << name;
        EXPECT_TRUE(hltest::GLTest::noGLError()) << name;
        const std::string vert = program->getShaderStringVert();
        const std::string frag = program->getShaderStringFrag();
        for (const std::string& snippet : c.present) {
            EXPECT_NE(frag.find(snippet), std::string::npos) << name << ": " << snippet << "\n"
                                                             << frag;
        }
        for (const std::string& snippet : c.absent) {
            EXPECT_EQ(frag.find(snippet), std::string::npos) << name << ": " << snippet << "\n"
                                                             << frag;
        }
        // An equality of two truth values, so the flipped coordinate has to be there with an
        // attachment and gone without one. An unneeded varying fails the case as well.
        EXPECT_EQ(vert.find("v_texCoordFlipY") != std::string::npos, c.attachment) << name;
        for (size_t e = 0; e < c.list.size(); ++e) {
            EXPECT_EQ(c.list[e].textureUnit, c.units[e]) << name << " entry " << e;
        }
        EXPECT_EQ(program->drawsFillAni(), c.fillKind != 0) << name;
        const std::pair<std::string, std::string> stages[] = {{vert, name + ".vert"},
                                                              {frag, name + ".frag"}};
        for (const auto& [text, file] : stages) {
            const hltest::CommandResult result = validate(text, file);
            EXPECT_EQ(result.exitCode, 0) << file << "\n" << result.output << "\n" << text;
        }
    }
}

// Units are handed out in list order, and an attachment takes the one right after its own layer.
// Here the layers get 0, 2 and 3, the attachments 1 and 4, and the animation the next free unit,
// 5.
TEST_F(LayersRenderProgramTest, TheAnimationUnitFollowsTheAttachments) {
    CanvasLayerRenderList list = {baseEntry(CanvasLayerTypeDefault), clippedEntry(0),
                                  clippedEntry(1)};
    list[0].attachmentTexture = m_texture;
    list[2].attachmentTexture = m_texture;
    CanvasFillAniInfo record;
    auto* program = ColoringCanvasLayersRenderProgram::create(&list, 0, 3, &record);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(list[0].textureUnit, 0);
    EXPECT_EQ(list[1].textureUnit, 2);
    EXPECT_EQ(list[2].textureUnit, 3);
    GLint sampler = -1;
    // Reads the sampler value back from the linked program, so this checks that create has set the
    // uniforms in GL and not just written numbers into the list.
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_aniTexture"), &sampler);
    EXPECT_EQ(sampler, 5);
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_textureAth2"), &sampler);
    EXPECT_EQ(sampler, 4);
}

// The list wants four units: two layers, one attachment and the animation. Lowering the limit one
// at a time shows the order of sacrifice. At 3 the animation goes, at 2 the attachment goes too,
// and at 1 even the layers do not fit, so create returns null.
TEST_F(LayersRenderProgramTest, TooFewUnitsDropTheAnimationThenTheAttachmentsThenFail) {
    // The limit is a global that other tests share, so its value is kept here and put back at the
    // end.
    const int saved = OPENGL_TEXTURE_UNITS_COUNT;
    OPENGL_TEXTURE_UNITS_COUNT = 3;
    CanvasLayerRenderList list = {baseEntry(CanvasLayerTypeDefault), clippedEntry(0)};
    list[1].attachmentTexture = m_texture;
    CanvasFillAniInfo record;
    {
        // Each block has its own capture, so a message logged by an earlier step cannot satisfy
        // the check of a later one.
        hltest::LogCapture logs;
        auto* program = ColoringCanvasLayersRenderProgram::create(&list, 0, 2, &record);
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->drawsFillAni());
        EXPECT_TRUE(program->drawsAttachments());
        // Besides the flag, the text itself must be free of the dropped part. A sampler that
        // stayed declared and used would still need a unit.
        EXPECT_EQ(program->getShaderStringFrag().find("u_ani"), std::string::npos);
        EXPECT_TRUE(logs.containsFragment("fill animation"));
    }
    OPENGL_TEXTURE_UNITS_COUNT = 2;
    {
        hltest::LogCapture logs;
        auto* program = ColoringCanvasLayersRenderProgram::create(&list, 0, 2, &record);
        ASSERT_NE(program, nullptr);
        EXPECT_FALSE(program->drawsAttachments());
        EXPECT_EQ(program->getShaderStringFrag().find("Ath"), std::string::npos);
        EXPECT_EQ(program->getShaderStringVert().find("FlipY"), std::string::npos);
        EXPECT_TRUE(logs.containsFragment("attachments"));
    }
    OPENGL_TEXTURE_UNITS_COUNT = 1;
    {
        hltest::LogCapture logs;
        EXPECT_EQ(ColoringCanvasLayersRenderProgram::create(&list, 0, 2, &record), nullptr);
        EXPECT_TRUE(logs.containsFragment("texture units"));
    }
    OPENGL_TEXTURE_UNITS_COUNT = saved;
}

// Covers a range with no entries, a range that ends past a list of one, and a missing list. Each
// has to return null before an entry is read.
TEST_F(LayersRenderProgramTest, AnEmptyOrOutOfListRangeIsALoggedFailure) {
    CanvasLayerRenderList list = {entry()};
    hltest::LogCapture logs;
    EXPECT_EQ(ColoringCanvasLayersRenderProgram::create(&list, 0, 0, nullptr), nullptr);
    EXPECT_EQ(ColoringCanvasLayersRenderProgram::create(&list, 0, 2, nullptr), nullptr);
    EXPECT_EQ(ColoringCanvasLayersRenderProgram::create(nullptr, 0, 1, nullptr), nullptr);
    EXPECT_TRUE(logs.containsFragment("no layers"));
}

} // namespace
