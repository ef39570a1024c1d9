#pragma once
// The fixture of the brush tests that need a layer as the colouring scene would leave it: a
// stand-in for the scene's compositing of a stroke onto its layer (the brush's hooks around
// the final composite, the stroke canvas's sprite as shown with its own program, callback,
// flips, colour and blend, then the brush's extra render through the visitor), strokes through
// a canvas's touch pipeline, canvases owned by the test, and no draw sampling its own target.

#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/tests/gl/pen_ex_fixture.h"

#include "engine/gl/draw_feedback_check.h"
#include "engine/gl/gl_program.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite.h"
#include "toolkit/base/tz_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace painttest {

// Draws a sprite as the node tree would show it over a whole target: its own program (with
// identity matrices) and before-draw callback, its texture, flips, colour and blend.
class SpritePainter : public eng::Object {
public:
    SpritePainter() {
        painter = TZVisitTexture::create();
        painter->retain();
    }
    ~SpritePainter() override { painter->release(); }

    void draw(eng::Sprite* sprite) {
        m_sprite = sprite;
        painter->setShaderProgram(sprite->getShaderProgram());
        painter->reset(sprite->isFlipX(), sprite->isFlipY(), sprite->getColor(),
                       sprite->getOpacity(), sprite->getBlendFunc());
        painter->setOnBeforeDraw(this, callfuncN_selector(SpritePainter::beforeDraw));
        painter->visit(sprite->getTexture());
        m_sprite = nullptr;
    }

    TZVisitTexture* painter = nullptr;

private:
    void beforeDraw(eng::Node* node) {
        static_cast<eng::GLProgram*>(node->getShaderProgram())->setUniformsForBuiltinsIdentity();
        m_sprite->onBeforeDraw();
    }
    eng::Sprite* m_sprite = nullptr;
};

struct StrokeCompositor {
    TZCanvas* layer = nullptr;
    TZVisitTexture* visitor = nullptr;
    SpritePainter* painter = nullptr;

    void composite(TZCanvas* stroke, PenEx* pen, bool final) {
        if (final) {
            pen->beforeCanvasVisit(true, visitor);
        }
        layer->beginRenderVisit();
        painter->draw(stroke->getCanvasSprite());
        if (eng::RenderTexture* extra = pen->needVisitDualBrushRender()) {
            visitor->visit(extra->getSprite(), false, false);
        }
        layer->endRenderVisit(true);
        if (final) {
            pen->afterCanvasVisit(true, visitor);
        }
    }
};

class StrokeCompositeTest : public presettest::PenExTest {
protected:
    StrokeCompositeTest() {
        painter = new SpritePainter();
        visitor = TZVisitTexture::create();
        visitor->retain();
        touch = TZCanvasCCTouch::create();
        touch->retain();
        eng::DrawFeedbackCheck::setEnabled(true);
    }
    ~StrokeCompositeTest() override {
        EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
        eng::DrawFeedbackCheck::setEnabled(false);
        TZBase::globalMovingTouchId = -1;
        for (eng::Object* object : m_owned) {
            object->release();
        }
        touch->release();
        visitor->release();
        painter->release();
    }

    // Transparent, kept until the test ends.
    TZCanvas* makeCanvas(int width, int height) {
        TZCanvas* canvas = keep(TZCanvas::create());
        canvas->setCanvasSize(width, height);
        canvas->clear(0, 0, 0, 0);
        return canvas;
    }

    template <class T> T* keep(T* object) {
        object->retain();
        m_owned.push_back(object);
        return object;
    }

    // One touch through the canvas's touch pipeline (touch drawing switched on, smoothed) along
    // the points, a move every 3 pixels, 16 ms apart; a single point is a tap.
    void touchStroke(TZCanvas* canvas, const std::vector<eng::Point>& points) {
        canvas->setTouchDrawEnabled(true, false, true, false);
        int64_t time = 0;
        auto place = [&](const eng::Point& p) {
            touch->setTouchInfo(1, eng::Point(p.x, 1024 - p.y), p, p, time);
            time += 16;
        };
        place(points.front());
        ASSERT_TRUE(canvas->ccTouchBegan(touch, nullptr));
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const eng::Point a = points[i];
            const eng::Point b = points[i + 1];
            const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 3));
            for (int k = 1; k <= steps; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(steps);
                place(eng::Point(std::round(a.x + (b.x - a.x) * t),
                                 std::round(a.y + (b.y - a.y) * t)));
                canvas->ccTouchMoved(touch, nullptr);
            }
        }
        canvas->ccTouchEnded(touch, nullptr);
    }

    SpritePainter* painter = nullptr;
    TZVisitTexture* visitor = nullptr;
    TZCanvasCCTouch* touch = nullptr;
    std::vector<eng::Object*> m_owned;
};

} // namespace painttest
