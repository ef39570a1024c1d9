/*
 * Checks the program wrapper, the shared shader cache and the GL state helpers against a live
 * context from the test harness. Programs are built from source, looked up by key or offered to
 * the cache, and the outcome is read back through return values, retain counts and captured log
 * text. The drawing test goes further: it loads the matrix stacks, lets the program turn them into
 * uniforms, draws a quad and reads pixels. The cache is one shared instance, so a program added by
 * a test stays there until it is removed.
 */
#include "engine/gl/gl_caps.h"
#include "engine/gl/gl_program.h"
#include "engine/gl/gl_state.h"
#include "engine/gl/shader_cache.h"
#include "engine/gl/shaders.h"
#include "engine/scene/matrix_stack.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class GLProgramTest : public hltest::GLTest {};

TEST_F(GLProgramTest, ContextIsTheVersionTheEnvironmentAsksFor) {
    const char* requested = std::getenv("ENGINE_GLES");
    const eng::GLCaps& caps = eng::GLCaps::get();
    // An unset variable, or a value other than "2", requires version 3 or higher.
    if (requested && std::string(requested) == "2") {
        EXPECT_EQ(caps.majorVersion, 2) << caps.version;
        EXPECT_FALSE(caps.isES3());
    } else {
        EXPECT_GE(caps.majorVersion, 3) << caps.version;
    }
    EXPECT_GE(caps.maxTextureSize, 2048);
    EXPECT_GE(caps.maxTextureImageUnits, 8);
    EXPECT_LE(caps.aliasedLineWidthMin, 1.0f);
    // GL_QCOM is only the prefix of real extension names, so this fails if the lookup matches
    // substrings instead of whole names.
    EXPECT_FALSE(caps.hasExtension("GL_QCOM"));
}

TEST_F(GLProgramTest, BuiltInProgramsAreCachedUnderTheirKeys) {
    for (const char* key :
         {eng::kShaderPositionTextureColor, eng::kShaderPositionColor,
          eng::kShaderPositionTextureColorAlphaTest, eng::kShaderPositionUColor}) {
        eng::GLProgram* program = eng::ShaderCache::getInstance()->programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_TRUE(program->isLinked()) << key;
    }
    EXPECT_EQ(eng::ShaderCache::getInstance()->programForKey("noSuchGLP"), nullptr);
}

TEST_F(GLProgramTest, ACompileErrorIsLoggedAndGivesNull) {
    hltest::LogCapture logs;
    // The identifier is undeclared, so the fragment stage cannot compile; the vertex source is a
    // built-in one, which leaves the fragment stage to be named in the log.
    const char* broken = "void main() { gl_FragColor = undefinedThing; }";
    EXPECT_EQ(eng::GLProgram::createWithSources(eng::shader::positionTextureColor_vert, broken),
              nullptr);
    EXPECT_TRUE(logs.containsFragment("failed to compile the fragment shader"));
    EXPECT_TRUE(noGLError());
}

TEST_F(GLProgramTest, ALinkErrorIsLoggedAndNeverCached) {
    hltest::LogCapture logs;
    // The varying types disagree between the stages: each compiles, the pair does not link.
    const char* vertex = "attribute vec4 a_position; varying vec2 v_x;"
                         "void main() { v_x = a_position.xy; gl_Position = a_position; }";
    const char* fragment = "precision mediump float; varying vec3 v_x;"
                           "void main() { gl_FragColor = vec4(v_x, 1.0); }";
    // Made with new, so the test holds the reference and gives it up at the end. Initialising
    // succeeds because each stage compiles alone; the mismatch shows only in link().
    auto* program = new eng::GLProgram();
    ASSERT_TRUE(program->initWithSources(vertex, fragment));
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(logs.containsFragment("failed to link"));
    eng::ShaderCache::getInstance()->addProgram(program, "brokenGLP");
    // A null lookup shows that the cache did not keep the unlinked program it was offered.
    EXPECT_EQ(eng::ShaderCache::getInstance()->programForKey("brokenGLP"), nullptr);
    program->release();
}

TEST_F(GLProgramTest, AddingUnderAnExistingKeyReplacesAndRetains) {
    auto* cache = eng::ShaderCache::getInstance();
    eng::GLProgram* first = eng::GLProgram::createWithSources(eng::shader::positionColor_vert,
                                                              eng::shader::positionColor_frag);
    eng::GLProgram* second = eng::GLProgram::createWithSources(eng::shader::positionColor_vert,
                                                               eng::shader::positionColor_frag);
    ASSERT_TRUE(first && second);
    cache->addProgram(first, "replaceGLP");
    // The cache's own reference takes the count from 1 to 2; replacing the entry drops it back to
    // 1.
    EXPECT_EQ(first->retainCount(), 2u);
    cache->addProgram(second, "replaceGLP");
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(cache->programForKey("replaceGLP"), second);
    // Clears the key so that the shared cache does not carry it into later tests.
    cache->removeProgram("replaceGLP");
}

// Draws a full-viewport quad with the position-colour program under the current stacks.
void drawQuad(eng::GLProgram* program, const float corners[8], eng::Color4B color) {
    // The program has to be current first, because glUniform calls write to the program in use.
    // The matrix stacks must also be set before this function is called.
    program->use();
    program->setUniformsForBuiltins();
    eng::gl::enableVertexAttribs(eng::kVertexAttribFlagPosition | eng::kVertexAttribFlagColor);
    // Both pointers refer to client memory, which GL reads during glDrawArrays, so the arrays need
    // to live only until that call returns.
    eng::Color4B colors[4] = {color, color, color, color};
    glVertexAttribPointer(eng::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, corners);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(eng::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

TEST_F(GLProgramTest, BuiltinUniformsFollowTheMatrixStacks) {
    eng::GLProgram* program =
        eng::ShaderCache::getInstance()->programForKey(eng::kShaderPositionColor);
    ASSERT_NE(program, nullptr);
    glClear(GL_COLOR_BUFFER_BIT);
    eng::matrixStack(eng::MatrixMode::Projection)
        .load(eng::Mat4::orthographic(0, 768, 0, 1024, -1024, 1024));
    eng::matrixStack(eng::MatrixMode::ModelView).loadIdentity();
    eng::matrixStack(eng::MatrixMode::ModelView).translate(100, 200, 0);
    // A 10 x 10 square at the origin of model space lands at (100, 200) in design points.
    const float square[8] = {0, 0, 0, 10, 10, 0, 10, 10};
    eng::gl::blendFunc(GL_ONE, GL_ZERO);
    drawQuad(program, square, {255, 0, 0, 255});
    // The square covers x 100 to 110 and y 200 to 210: the first probe is inside it, the next is
    // left of it and the last is above it.
    EXPECT_EQ(pixelAt({105, 205}), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt({95, 205}), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt({105, 215}), (eng::Color4B{0, 0, 0, 255}));

    // This quad is drawn by hand because drawQuad would load the stack matrices again. With
    // identity uniforms the corners at -1 and 1 are clip coordinates and fill the viewport, so (5,
    // 5) turns green. Under the stacks they would span only 2 x 2 points around (100, 200).
    program->setUniformsForBuiltinsIdentity();
    const float clip[8] = {-1, -1, -1, 1, 1, -1, 1, 1};
    eng::gl::enableVertexAttribs(eng::kVertexAttribFlagPosition | eng::kVertexAttribFlagColor);
    eng::Color4B green[4] = {
        {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
    glVertexAttribPointer(eng::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, clip);
    glVertexAttribPointer(eng::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, green);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(pixelAt({5, 5}), (eng::Color4B{0, 255, 0, 255}));
    EXPECT_TRUE(noGLError());
}

TEST_F(GLProgramTest, StateHelpersIssueTheirCalls) {
    // GL_ONE with GL_ZERO just overwrites the target, and the helper is expected to switch
    // blending off for it.
    eng::gl::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    eng::gl::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    eng::gl::bindTexture2DN(1, texture);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    eng::gl::bindTexture2DN(0, 0);
    eng::gl::deleteTexture(texture);

    // The flags give the whole wanted set, not an addition: asking for texture coordinates alone
    // must also turn the position array off.
    eng::gl::enableVertexAttribs(eng::kVertexAttribFlagTexCoords);
    GLint enabled = 0;
    glGetVertexAttribiv(eng::kVertexAttribPosition, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    glGetVertexAttribiv(eng::kVertexAttribTexCoords, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    eng::gl::enableVertexAttribs(eng::kVertexAttribFlagNone);
    EXPECT_TRUE(noGLError());
}

} // namespace
