#pragma once
// The layer operations and properties on the running scene: pictures opened by number, custom
// layers with content, layer lists of kinds alone for the checks, the messages the scripted
// Java side was asked to show, the tips, and the composite as shown against one drawn afresh.

#include "coloring/tests/gl/stroke_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "layers/canvas_layer_render_group.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"

#include "app/base/app_globals.h"
#include "app/utils/tz_utils.h"
#include "engine/image/image.h"
#include "engine/render/render_texture.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace coloringtest {

class LayerGLTest : public StrokeGLTest {
protected:
    LayerGLTest() { keys.setAnswer(TZUtils::kActionAppVersionName, "2.3"); }
    ~LayerGLTest() override {
        s_isChina = false;
        s_isJap = false;
    }

    // 1 line art, 100001 a painting; the start-up's own tips gone, nothing recorded yet.
    ColoringScene* openPicture(int number, int version = 230) {
        ColoringScene::s_coloringNo = number;
        ColoringScene* scene = openPen();
        scene->dataVersion = version;
        stepSeconds(3);
        scene->clearRecordReplayCmd();
        keys.clearRequests();
        return scene;
    }

    // A custom layer on top (below the decorations from version 220) whose pixels are a block
    // of the colour at (x, y) of the picture (rows from the top) on transparency.
    static int addPaintedLayer(ColoringScene* scene, eng::Color4B colour, int x = 100,
                               int y = 120) {
        CanvasLayerInfo* info = nullptr;
        const int index = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &info);
        EXPECT_GE(index, 0);
        if (index >= 0) {
            paintBlock(scene, dynamic_cast<TZCanvas*>(info->canvas), colour, x, y);
        }
        return index;
    }

    // A 60 x 40 block, premultiplied, at (x, y) of the canvas rows (bottom first).
    static void paintBlock(ColoringScene*, TZCanvas* canvas, eng::Color4B c, int x, int y) {
        Bytes block;
        for (int i = 0; i < 60 * 40; ++i) {
            block.insert(block.end(), {static_cast<unsigned char>(c.r * c.a / 255),
                                       static_cast<unsigned char>(c.g * c.a / 255),
                                       static_cast<unsigned char>(c.b * c.a / 255), c.a});
        }
        ASSERT_TRUE(
            canvas->updateWithImageData(block.data(), x, y, 60, 40, 1, false, 0, false, false));
    }

    static TZCanvas* canvasAt(ColoringScene* scene, int index) {
        return dynamic_cast<TZCanvas*>(scene->layers[static_cast<size_t>(index)].canvas);
    }

    static std::vector<CanvasLayerType> types(ColoringScene* scene) {
        std::vector<CanvasLayerType> found;
        for (const CanvasLayerInfo& layer : scene->layers) {
            found.push_back(layer.type);
        }
        return found;
    }

    // The messages shown through the Java side since the last clear.
    std::vector<std::string> messages() const {
        std::vector<std::string> shown;
        for (const apptest::PlatformRequest& request : keys.replies(TZUtils::kActionMessage)) {
            shown.push_back(request.parameter);
        }
        for (const apptest::PlatformRequest& request : keys.fires(TZUtils::kActionMessage)) {
            shown.push_back(request.parameter);
        }
        return shown;
    }

    static std::string tipText(ColoringScene* scene, int row) {
        eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + row);
        if (!tip || !tip->getChildren() || tip->getChildren()->count() == 0) {
            return "";
        }
        auto* label = dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0));
        return label ? label->getString() : "";
    }

    // The Python reader of the replay format finds exactly these records (JSON, head first).
    void expectRecords(ColoringScene* scene, const std::string& json) {
        replaytest::expectDecodedRecords(*scene->recordReplayData, m_dir.file("recorded.data"),
                                         json);
    }

    // The compositor's picture drawn into a canvas-sized target as it stands.
    static Bytes composite(ColoringScene* scene) {
        eng::RenderTexture* target = eng::RenderTexture::create(width(scene), height(scene));
        target->beginWithClear(0, 0, 0, 0);
        scene->layersRenderSprite->visitToRender();
        target->end();
        eng::Image* image = target->newImage(false);
        Bytes pixels(image->getData(), image->getData() + image->getDataLen());
        return pixels;
    }

    // The composite a frame leaves (its caches as the operation marked them) against one drawn
    // afresh from the same layers with nothing cached.
    void expectShownCompositeIsFresh(ColoringScene* scene) {
        stepFrame();
        const Bytes shown = composite(scene);
        scene->layersRenderSprite->setCanvasLayersIsDirty();
        const Bytes fresh = composite(scene);
        EXPECT_TRUE(near(shown, fresh, width(scene), 0));
    }

    static bool anyGroupCached(ColoringScene* scene) {
        for (const CanvasLayerRenderGroup* group : scene->layersRenderSprite->getGroups()) {
            if (group->drawFromCache) {
                return true;
            }
        }
        return false;
    }
};

// A layer list of kinds alone (no canvases) in place of the scene's for the checks, put back
// when it goes.
class KindsOnly {
public:
    KindsOnly(ColoringScene* scene, const std::vector<CanvasLayerType>& kinds) : m_scene(scene) {
        m_saved = std::move(scene->layers);
        scene->layers.clear();
        for (CanvasLayerType kind : kinds) {
            CanvasLayerInfo layer;
            layer.type = kind;
            scene->layers.push_back(layer);
        }
    }
    ~KindsOnly() { m_scene->layers = std::move(m_saved); }
    KindsOnly(const KindsOnly&) = delete;
    KindsOnly& operator=(const KindsOnly&) = delete;

private:
    ColoringScene* m_scene;
    std::vector<CanvasLayerInfo> m_saved;
};

// Layer kinds, short for the tables.
namespace layerkinds {
constexpr CanvasLayerType D = CanvasLayerTypeDefault;
constexpr CanvasLayerType L = CanvasLayerTypeLine;
constexpr CanvasLayerType X = CanvasLayerTypeDecorations;
constexpr CanvasLayerType C = CanvasLayerTypeCustom;
} // namespace layerkinds

} // namespace coloringtest
