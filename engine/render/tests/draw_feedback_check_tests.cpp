// The draw check on a real context: a sprite of a render target's own texture drawn into that
// target is reported; the same sprite drawn into another target, or on screen, is not.

#include "engine/gl/draw_feedback_check.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

namespace {

class DrawFeedbackCheckTest : public hltest::GLTest {
protected:
    DrawFeedbackCheckTest() { eng::DrawFeedbackCheck::setEnabled(true); }
    ~DrawFeedbackCheckTest() override { eng::DrawFeedbackCheck::setEnabled(false); }

    // The sprite showing `source`'s texture, drawn once into `target`.
    static void drawInto(eng::RenderTexture* target, eng::RenderTexture* source) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(source->getTexture());
        sprite->setAnchorPoint({0, 0});
        target->begin();
        sprite->visit();
        target->end();
    }
};

TEST_F(DrawFeedbackCheckTest, OnlyADrawSamplingItsOwnTargetIsReported) {
    eng::RenderTexture* a = eng::RenderTexture::create(16, 16);
    eng::RenderTexture* b = eng::RenderTexture::create(16, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Kept past the frame below, which drains the autorelease pool.
    a->retain();
    b->retain();
    hltest::LogCapture log;

    drawInto(b, a);
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);

    drawInto(a, a);
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 1u);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "draw check: a draw samples the texture it renders into (1 so far)"}));

    // On screen (the default frame buffer) nothing is a target texture.
    eng::Sprite* sprite = eng::Sprite::createWithTexture(a->getTexture());
    scene()->addChild(sprite);
    stepFrame();
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 1u);
    EXPECT_TRUE(noGLError());

    eng::DrawFeedbackCheck::setEnabled(false);
    drawInto(a, a);
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 1u) << "switched off, nothing counts";
    sprite->removeFromParent();
    a->release();
    b->release();
}

} // namespace
