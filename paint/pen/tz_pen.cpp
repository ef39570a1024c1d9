/*
 * Sets up the brush's hidden tip sprite and brackets its drawing into passes and continuous lines.
 * beginDraw() binds the optional target, then either opens a batch or prepares direct drawing, and
 * endDraw() undoes this. Both levels share drawStepDepth: stamp spacing restarts only when it
 * reaches 1, so passes inside a line carry on from the last stamp.
 */
#include "paint/pen/tz_pen.h"

#include "engine/core/log.h"
#include "engine/gl/texture_cache.h"
#include "engine/scene/director.h"

TZPen* TZPen::create(const std::string& penImageFile) {
    return eng::create<TZPen>(penImageFile);
}

TZPen::~TZPen() {
    eng::safeRelease(batchAtlas);
    eng::safeRelease(penTextures);
}

bool TZPen::init(const std::string& penImageFile) {
    if (!eng::Node::init()) {
        return false;
    }
    eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(penImageFile);
    if (!texture) {
        eng::log("TZPen: the tip image %s does not load", penImageFile.c_str());
        return false;
    }
    penSprite = TZPenSprite::createWithTexture(texture);
    if (!penSprite) {
        eng::log("TZPen: no tip sprite for %s", penImageFile.c_str());
        return false;
    }
    // The lambda holds a plain this, so the tip sprite must not draw after the pen is destroyed.
    penSprite->setOnBeforeDraw([this](eng::Node* sprite) { onPenBeforeDraw(sprite); });
    penSprite->setVisible(false);
    setAnchorPoint(eng::Point(0.5f, 0.5f));
    ignoreAnchorPointForPosition(false);
    addChild(penSprite, 0);
    setVisible(false);
    penImageFileName = penImageFile;
    return true;
}

bool TZPen::hasRenderer() {
    return eng::Director::getInstance()->getFrameRenderer() != nullptr;
}

void TZPen::onPenBeforeDraw(eng::Node*) {}

void TZPen::beginDraw() {
    if (penRender) {
        penRender->begin();
    }
    penSprite->setVisible(true);
    if (!supportBatchDraw) {
        penSprite->prepareDraw();
        // The blend equation is global GL state; endDraw() restores it under the same test, so the
        // setting must not change during a pass.
        if (penBlendEquation != GL_FUNC_ADD && hasRenderer()) {
            glBlendEquation(penBlendEquation);
        }
    } else if (!manualBatchActive) {
        prepareBatchDraw();
    }
    beginDrawStep();
}

void TZPen::endDraw() {
    if (supportBatchDraw) {
        if (!manualBatchActive) {
            // The batch is drawn before penRender->end(), while the pen's target is still bound.
            completeBatchDraw();
        }
    } else if (penBlendEquation != GL_FUNC_ADD && hasRenderer()) {
        glBlendEquation(GL_FUNC_ADD);
    }
    if (penRender) {
        penRender->end();
    }
    penSprite->setVisible(false);
    --drawStepDepth;
}

// In a line the depth goes 1, then 2 and back to 1 for each pass, so only the line's start resets
// the spacing; a lone pass goes from 0 to 1 and resets it itself.
void TZPen::beginDrawStep() {
    ++drawStepDepth;
    if (drawStepDepth == 1) {
        firstStampPending = true;
        lastDrawPoint = eng::Point(-99999, -99999);
        if (drawStepRandomEnd != 0) {
            drawStep = drawStepRandomStart;
        }
    }
}

void TZPen::beginDrawContinuousLine(const eng::Point& start) {
    drawContinuousLine = true;
    autoRotateFirstStampPending = penAutoRotate;
    continuousLineStartPoint = start;
    // Forces a fresh start whatever the depth was, so a line must be opened outside a pass.
    drawStepDepth = 0;
    beginDrawStep();
}

void TZPen::endDrawContinuousLine() {
    if (isNeedDrawAgainWhenEndContinuousLine()) {
        drawAgainWhenEndContinuousLine();
    }
    drawContinuousLine = false;
    --drawStepDepth;
}

bool TZPen::isNeedDrawAgainWhenEndContinuousLine() const {
    // Both are tested, so switching automatic rotation off during a line cancels the owed stamp.
    return penAutoRotate && autoRotateFirstStampPending;
}
