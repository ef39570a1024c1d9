// The quad atlas that collects a pass's (or a manual batch's) stamps for one draw call.

#include "paint/pen/tz_pen.h"

#include "engine/core/log.h"
#include "engine/gl/gl_state.h"
#include "engine/scene/matrix_stack.h"

#include <algorithm>

// The atlas is created on first use and then kept: later passes empty it and swap its texture only
// if the tip's has changed. Creation can fail and leave batchAtlas null, which addQuadToAtlas
// checks for.
void TZPen::prepareBatchDraw() {
    if (batchAtlas) {
        batchAtlas->removeAllQuads();
        if (batchAtlas->getTexture() != penSprite->getTexture()) {
            batchAtlas->setTexture(penSprite->getTexture());
        }
        return;
    }
    batchAtlas =
        eng::TextureAtlas::createWithTexture(penSprite->getTexture(), kBatchInitialCapacity);
    if (batchAtlas) {
        batchAtlas->retain();
    }
}

void TZPen::addQuadToAtlas(const eng::V3F_C4B_T2F_Quad& quad) {
    if (!batchAtlas) {
        prepareBatchDraw();
        if (!batchAtlas) {
            return;
        }
    }
    const unsigned count = batchAtlas->getTotalQuads();
    if (count < batchAtlas->getCapacity()) {
        batchAtlas->updateQuad(quad, count);
        return;
    }
    // A full atlas is drawn before it grows, so earlier stamps stay below later ones. At
    // kBatchMaxCapacity the new capacity equals count, the resize is skipped and the same storage
    // is refilled. prepareBatchDraw then empties the atlas, which is why the waiting quad goes to
    // index 0.
    completeBatchDraw();
    const unsigned capacity = std::min(count + kBatchCapacityGrowth, kBatchMaxCapacity);
    if (capacity > count && !batchAtlas->resizeCapacity(capacity)) {
        eng::log("error, resize capacity failed, new capacity:%u", capacity);
    }
    prepareBatchDraw();
    batchAtlas->updateQuad(quad, 0);
}

void TZPen::completeBatchDraw() {
    if (!batchAtlas || batchAtlas->getTotalQuads() == 0 || !hasRenderer()) {
        return;
    }
    eng::GLProgram* program = penSprite->getShaderProgram();
    if (!program || !program->isLinked()) {
        return;
    }
    eng::MatrixStack& modelView = eng::matrixStack(eng::MatrixMode::ModelView);
    modelView.push();
    // The quads were already moved into the pen's space by getTransformQuadForParent, so only the
    // pen's own transform is still to be applied.
    transform();
    program->use();
    program->setUniformsForBuiltins();
    const eng::BlendFunc& blend = penSprite->getBlendFunc();
    eng::gl::blendFunc(blend.src, blend.dst);
    const bool equationChanged = penBlendEquation != GL_FUNC_ADD;
    if (equationChanged) {
        glBlendEquation(penBlendEquation);
    }
    penSprite->onBeforeDraw();
    batchAtlas->drawQuads();
    if (equationChanged) {
        // The equation was set directly on GL, so it goes back to addition here; otherwise later
        // drawing would inherit it.
        glBlendEquation(GL_FUNC_ADD);
    }
    modelView.pop();
}

void TZPen::discardBatchDraw() {
    if (batchAtlas) {
        batchAtlas->removeAllQuads();
    }
}

void TZPen::prepareBatchDrawManual() {
    if (!supportBatchDraw || manualBatchActive || isDualBrush()) {
        return;
    }
    prepareBatchDraw();
    manualBatchActive = true;
}

// Without a manual batch this does nothing, so it can follow a prepareBatchDrawManual that
// declined to start one.
void TZPen::completeBatchDrawManual() {
    if (manualBatchActive) {
        completeBatchDraw();
        manualBatchActive = false;
    }
}

void TZPen::discardBatchDrawManual() {
    if (manualBatchActive) {
        discardBatchDraw();
        manualBatchActive = false;
    }
}
