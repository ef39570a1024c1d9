#pragma once
// The GL fixture of the layer tests: layer canvases made from texels, the compositor over
// them, read-backs, and the numpy model of the composite (layer_stack_model.py). Every counted
// draw is checked for a GL error and for sampling its own target.

#include "layers/canvas_layer_info.h"
#include "layers/coloring_canvas_layers_render_sprite.h"

#include "engine/gl/draw_feedback_check.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "paint/tests/gl/paint_gl_fixture.h"
#include "paint/canvas/tz_canvas.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace layerstest {

using Bytes = std::vector<unsigned char>;

// One layer as the compositor and the model both see it.
struct LayerSetup {
    CanvasLayerType type = CanvasLayerTypeCustom;
    bool visible = true;
    uint8_t opacity = 255;
    int32_t blend = CanvasLayerBlendModeNormal;
    bool clip = false;
    // Premultiplied RGBA in texture row order (row 0 at the bottom).
    Bytes texels;
    // Optional, rows top first, as an uploaded image.
    Bytes attachment;
};

inline Bytes solid(int width, int height, eng::Color4B color) {
    Bytes out;
    out.reserve(static_cast<size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        out.insert(out.end(), {color.r, color.g, color.b, color.a});
    }
    return out;
}

class LayersGLTest : public painttest::PaintGLTest {
protected:
    LayersGLTest() {
        eng::DrawFeedbackCheck::setEnabled(true);
        director()->setDrawObserver([this] {
            if (eng::DrawFeedbackCheck::currentDrawSamplesItsTarget()) {
                ++m_feedbackDraws;
            }
            if (glGetError() != GL_NO_ERROR) {
                ++m_drawErrors;
            }
        });
    }
    ~LayersGLTest() override {
        EXPECT_EQ(m_feedbackDraws, 0u) << "draws that sampled their own target";
        EXPECT_EQ(m_drawErrors, 0u) << "draws that left a GL error";
        eng::DrawFeedbackCheck::setEnabled(false);
        for (eng::Object* object : m_owned) {
            object->release();
        }
    }

    template <class T> T* keep(T* object) {
        object->retain();
        m_owned.push_back(object);
        return object;
    }

    TZCanvas* makeCanvas(const Bytes& texels) {
        TZCanvas* canvas = keep(TZCanvas::create());
        canvas->setCanvasSize(m_width, m_height);
        EXPECT_TRUE(canvas->replaceWithImage(texels.data(), m_width, m_height));
        return canvas;
    }

    eng::Texture2D* makeTexture(const Bytes& texels) {
        auto* texture = new eng::Texture2D();
        EXPECT_TRUE(texture->initWithData(
            texels.data(), eng::Texture2D::PixelFormat::RGBA8888, m_width, m_height,
            eng::Size(static_cast<float>(m_width), static_cast<float>(m_height)), true));
        m_owned.push_back(texture);
        return texture;
    }

    // A scene layer: a canvas whose sprite carries the opacity as a premultiplied colour.
    void addLayer(const LayerSetup& setup) {
        TZCanvas* canvas = makeCanvas(setup.texels);
        canvas->getCanvasSprite()->setOpacityModifyRGB(true);
        canvas->getCanvasSprite()->setOpacity(setup.opacity);
        CanvasLayerInfo layer;
        layer.type = setup.type;
        layer.visible = setup.visible;
        layer.opacity = setup.opacity;
        layer.blend = static_cast<CanvasLayerBlendMode>(setup.blend);
        layer.clippingMask = setup.clip;
        layer.canvas = canvas;
        if (!setup.attachment.empty()) {
            layer.attachmentTexture = makeTexture(setup.attachment);
        }
        layers.push_back(layer);
        setups.push_back(setup);
    }

    // As the colouring scene sets it up: flipped like the layers' render sprites. Without a
    // current layer (and filter and clip flag) it is the preview form, which never caches.
    ColoringCanvasLayersRenderSprite* makeCompositor(bool withCurrentLayer = true) {
        auto* canvas = static_cast<TZCanvas*>(layers.front().canvas);
        ColoringCanvasLayersRenderSprite* sprite = keep(ColoringCanvasLayersRenderSprite::create(
            canvas->getRender()->getTexture(), &layers, withCurrentLayer ? &currentLayer : nullptr,
            excludeDefaultLayers, fillAni, withCurrentLayer ? &magFilter : nullptr,
            withCurrentLayer ? &clipAreaEnabled : nullptr));
        sprite->setFlipY(true);
        sprite->setBlendFunc(eng::kBlendAlphaPremultiplied);
        // As the owner does once its layers are in place.
        sprite->setCanvasLayersIsDirty();
        return sprite;
    }

    // visitToRender into a target cleared to `ground`; GL row order.
    Bytes renderInto(ColoringCanvasLayersRenderSprite* sprite, eng::Color4B ground,
                     unsigned* draws = nullptr) {
        eng::RenderTexture* target = eng::RenderTexture::create(m_width, m_height);
        target->beginWithClear(ground.r / 255.0f, ground.g / 255.0f, ground.b / 255.0f,
                               ground.a / 255.0f);
        const unsigned before = director()->getDrawCallsInFrame();
        sprite->visitToRender();
        if (draws) {
            *draws = director()->getDrawCallsInFrame() - before;
        }
        target->end();
        eng::Image* image = target->newImage(false);
        return Bytes(image->getData(), image->getData() + image->getDataLen());
    }

    // Shows the compositor alone on screen, its bottom-left corner at frame pixel (0, 0), and
    // steps one frame; returns the frame's draws.
    unsigned showFrame(ColoringCanvasLayersRenderSprite* sprite) {
        if (!sprite->getParent()) {
            sprite->setPosition(eng::Point(m_width / 2.0f, m_height / 2.0f));
            scene()->addChild(sprite);
        }
        stepFrame();
        return director()->getDrawCalls();
    }

    // The canvas area of the frame just drawn, GL row order.
    Bytes screenRows() const {
        eng::Image* image = readRect(0, 0, m_width, m_height);
        Bytes top(image->getData(), image->getData() + image->getDataLen());
        return flipRows(top);
    }

    Bytes flipRows(const Bytes& rows) const {
        Bytes out(rows.size());
        const size_t row = static_cast<size_t>(m_width) * 4;
        for (size_t y = 0; y < static_cast<size_t>(m_height); ++y) {
            std::copy_n(&rows[(m_height - 1 - y) * row], row, &out[y * row]);
        }
        return out;
    }

    // The model's composite of `setups` over `ground` (with `extra` JSON members); GL row order.
    Bytes model(eng::Color4B ground, const std::string& extra = "") {
        std::string json = "{\"width\": " + std::to_string(m_width) +
                           ", \"height\": " + std::to_string(m_height) +
                           ", \"ground\": " + colorJson(ground) +
                           ", \"exclude_default\": " + (excludeDefaultLayers ? "true" : "false") +
                           ", \"layers\": [";
        for (size_t i = 0; i < setups.size(); ++i) {
            const LayerSetup& setup = setups[i];
            const std::string raw = m_dir.file("layer" + std::to_string(i) + ".raw");
            hltest::writeFile(raw, std::string(setup.texels.begin(), setup.texels.end()));
            json += std::string(i ? ", " : "") + "{\"type\": " + std::to_string(setup.type) +
                    ", \"visible\": " + (setup.visible ? "true" : "false") +
                    ", \"opacity\": " + std::to_string(setup.opacity) +
                    ", \"blend\": " + std::to_string(setup.blend) +
                    ", \"clip\": " + (setup.clip ? "true" : "false") + ", \"raw\": \"" + raw + "\"";
            if (!setup.attachment.empty()) {
                const std::string ath = m_dir.file("attachment" + std::to_string(i) + ".raw");
                hltest::writeFile(ath,
                                  std::string(setup.attachment.begin(), setup.attachment.end()));
                json += ", \"attachment\": \"" + ath + "\"";
            }
            json += "}";
        }
        json += "]" + extra + "}";
        const std::string stackPath = m_dir.file("setup" + std::to_string(m_models) + ".json");
        const std::string outPath = m_dir.file("model" + std::to_string(m_models) + ".raw");
        ++m_models;
        hltest::writeFile(stackPath, json);
        const hltest::CommandResult result = hltest::runPython(
            hltest::readFile(hltest::sourceDir() + "/layers/tests/layer_stack_model.py"),
            {stackPath, outPath});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string bytes = hltest::readFile(outPath);
        return Bytes(bytes.begin(), bytes.end());
    }

    static std::string colorJson(eng::Color4B c) {
        return "[" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
               ", " + std::to_string(c.a) + "]";
    }

    // Within `tolerance` per channel, and exact wherever the model is transparent black.
    ::testing::AssertionResult matches(const Bytes& got, const Bytes& want, int tolerance = 1) {
        if (got.size() != want.size()) {
            return ::testing::AssertionFailure()
                   << got.size() << " bytes against the model's " << want.size();
        }
        for (size_t i = 0; i < got.size(); i += 4) {
            const bool empty = !(want[i] | want[i + 1] | want[i + 2] | want[i + 3]);
            for (size_t c = 0; c < 4; ++c) {
                const int diff = std::abs(got[i + c] - want[i + c]);
                if (diff > (empty ? 0 : tolerance)) {
                    const size_t pixel = i / 4;
                    return ::testing::AssertionFailure()
                           << "pixel (" << pixel % static_cast<size_t>(m_width) << ", "
                           << pixel / static_cast<size_t>(m_width) << ") channel " << c << ": "
                           << int(got[i + c]) << " against the model's " << int(want[i + c]);
                }
            }
        }
        return ::testing::AssertionSuccess();
    }

    int m_width = 8;
    int m_height = 8;
    std::vector<CanvasLayerInfo> layers;
    std::vector<LayerSetup> setups;
    int32_t currentLayer = 0;
    int32_t magFilter = GL_LINEAR;
    bool clipAreaEnabled = false;
    bool excludeDefaultLayers = false;
    CanvasFillAniInfo* fillAni = nullptr;

private:
    std::vector<eng::Object*> m_owned;
    unsigned m_feedbackDraws = 0;
    unsigned m_drawErrors = 0;
    int m_models = 0;
};

} // namespace layerstest
