// Replayed identically: a live session that uses every layer operation and property, the fills
// and the layer bucket in each sample mode between strokes, saved in full, then opened as its
// replay and played at the fastest speed: the composite, every layer's bytes and the layer
// list come out as they were live, and the replay writes nothing.

#include "coloring/tests/gl/replay_fixture.h"
#include "layers/coloring_canvas_layers_render_sprite.h"

#include "engine/render/render_texture.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;

constexpr int kPainting = 100001;
constexpr int kLineArtPicture = 1;
const coloringtest::Speed kFastest{1.0f, true};

// What the layer list holds of one layer, apart from its pixels.
struct LayerFacts {
    CanvasLayerType type;
    int number;
    bool visible;
    int opacity;
    bool locked;
    bool lockedOpacity;
    bool clippingMask;
    CanvasLayerBlendMode blend;
    bool bucketSource;
    bool operator==(const LayerFacts& other) const {
        return type == other.type && number == other.number && visible == other.visible &&
               opacity == other.opacity && locked == other.locked &&
               lockedOpacity == other.lockedOpacity && clippingMask == other.clippingMask &&
               blend == other.blend && bucketSource == other.bucketSource;
    }
};

std::ostream& operator<<(std::ostream& out, const LayerFacts& f) {
    return out << "{type " << f.type << " no " << f.number << " visible " << f.visible
               << " opacity " << f.opacity << " locked " << f.locked << " lockedOpacity "
               << f.lockedOpacity << " clipping " << f.clippingMask << " blend " << f.blend
               << " bucket " << f.bucketSource << "}";
}

// The picture as it stands: composite, layers and list.
struct Outcome {
    Bytes composite;
    std::vector<Bytes> layers;
    std::vector<LayerFacts> list;
};

class LayerReplay : public coloringtest::ReplayGLTest {
protected:
    static Outcome outcome(ColoringScene* scene) {
        Outcome out;
        out.composite = composite(scene);
        out.layers = layerPixels(scene);
        for (const CanvasLayerInfo& layer : scene->layers) {
            out.list.push_back({layer.type, layer.number, layer.visible, layer.opacity,
                                layer.locked, layer.lockedOpacity, layer.clippingMask, layer.blend,
                                layer.bucketSource});
        }
        return out;
    }

    // Every layer composited by the compositor into a transparent target and read back.
    static Bytes composite(ColoringScene* scene) {
        const int w = width(scene);
        const int h = height(scene);
        eng::Ref<eng::RenderTexture> target =
            eng::retained(eng::RenderTexture::createWithoutSprite(w, h));
        target->beginWithClear(0, 0, 0, 0);
        scene->layersRenderSprite->visitToRender();
        target->end();
        eng::Ref<eng::Image> image = eng::retained(target->newImage(false));
        return Bytes(image->getData(), image->getData() + image->getDataLen());
    }

    // The layer made current as the layer dialog makes it, with a pen.
    static void choose(ColoringScene* scene, int index, int pen) {
        scene->selectAndEnterCanvasLayerByIndex(index);
        scene->enterPenMode(pen);
    }

    // A closed loop around the centre.
    void loop(ColoringScene* scene, eng::Point centre, float radius) {
        std::vector<eng::Point> points;
        for (int i = 0; i <= 32; ++i) {
            const float a = static_cast<float>(i) * 6.2832f / 32;
            points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
        }
        drawStroke(scene, points);
        stepFrame();
    }

    // One tap of the layer bucket (pen 19) in the sample mode.
    void bucket(ColoringScene* scene, eng::Point point, uint8_t mode, bool gradient) {
        scene->enterPenMode(19);
        scene->bucketSampleMode = mode;
        scene->bucketFillGradient = gradient;
        line(scene, point, point, 1);
    }

    // The layer dialog's opacity slider and its record 27.
    static void dialogOpacity(ColoringScene* scene, int index, uint8_t opacity) {
        ASSERT_TRUE(scene->setCanvasLayerOpacity(index, opacity));
        unsigned char* record = scene->newRecordReplayCmd(ReplayCmdCanvasLayerOpacity);
        ASSERT_NE(record, nullptr);
        record[1] = static_cast<unsigned char>(index);
        record[2] = opacity;
    }

    // Layers, their properties and operations, the bucket in each mode and strokes between.
    void paintWithLayers(ColoringScene* scene) {
        scene->selectedColor = {200, 40, 30};
        line(scene, at(scene, 0.1f, 0.2f), at(scene, 0.8f, 0.7f), 16);

        const int a = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_GT(a, 0);
        choose(scene, a, 7);
        scene->selectedColor = {20, 140, 230};
        line(scene, at(scene, 0.8f, 0.1f), at(scene, 0.2f, 0.85f), 18);
        scene->setCanvasLayerBlendMode(a, CanvasLayerBlendModeMultiply, true);

        const int b = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_EQ(b, a + 1);
        choose(scene, b, 2);
        scene->selectedColor = {240, 200, 10};
        line(scene, at(scene, 0.05f, 0.5f), at(scene, 0.95f, 0.45f), 14);
        ASSERT_TRUE(scene->canClippingMaskCanvasLayer(b, false));
        scene->setClippingMaskCanvasLayer(b, true, true);
        scene->setCanvasLayerBlendMode(b, CanvasLayerBlendModeScreen, true);
        scene->lockUnlockCanvasLayerOpacity(b, true, true);
        scene->selectedColor = {90, 200, 60};
        line(scene, at(scene, 0.3f, 0.1f), at(scene, 0.35f, 0.9f), 12);
        scene->lockUnlockCanvasLayerOpacity(b, false, true);

        // A copy of b, mirrored both ways, in the last blend mode, translucent.
        const int c = scene->copyCurrentCanvasLayerToNewLayer();
        ASSERT_EQ(c, b + 1);
        ASSERT_TRUE(scene->flipCanvasLayer(c, true));
        ASSERT_TRUE(scene->flipCanvasLayer(c, false));
        scene->setCanvasLayerBlendMode(c, CanvasLayerBlendModeLinearDodge, true);
        dialogOpacity(scene, c, 150);
        choose(scene, c, 3);
        line(scene, at(scene, 0.6f, 0.6f), at(scene, 0.9f, 0.2f), 10);

        // The clipped layer merged down by the dispatcher (63, then 56 for what is left).
        scene->currentLayerIndex = b;
        scene->onActionCallback(ColoringScene::kMergeDownQuestionTag, "Y");
        // A plain merge of the copy into the cleared layer, then its hide form.
        ASSERT_TRUE(scene->mergeCanvasLayer(c, false, false));
        const int d = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_GT(d, 0);
        choose(scene, d, 1);
        scene->selectedColor = {120, 30, 160};
        line(scene, at(scene, 0.15f, 0.9f), at(scene, 0.9f, 0.88f), 12);
        ASSERT_TRUE(scene->mergeCanvasLayer(d, false, true));
        // Shown again; moved to the bottom of the custom layers and back up one.
        ASSERT_TRUE(scene->showHideCanvasLayer(d, true, true));
        ASSERT_TRUE(scene->moveCanvasLayerTo(d, a, true));
        ASSERT_TRUE(scene->moveCanvasLayerTo(a, a + 1, true));

        // A locked layer refuses a stroke; the lock is the dialog's, unrecorded, so undone.
        const int e = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_GT(e, 0);
        choose(scene, e, 2);
        scene->lockUnlockCanvasLayer(e, true);
        EXPECT_FALSE(
            scene->strokeCanvas->ccTouchBegan(canvasTouch(at(scene, 0.1f, 0.1f)), nullptr));
        stepFrame();
        scene->lockUnlockCanvasLayer(e, false);
        line(scene, at(scene, 0.1f, 0.3f), at(scene, 0.5f, 0.35f), 8);
        // Its remove form: merged into the layer below and deleted.
        ASSERT_TRUE(scene->mergeCanvasLayer(e, true, false));

        // The layer bucket on a new layer with a stroke in each sample mode, a the bucket
        // source.
        ASSERT_TRUE(scene->setCanvasLayerAsBucketSource(a, true));
        const int f = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_GT(f, 0);
        choose(scene, f, 2);
        scene->selectedColor = {30, 220, 200};
        scene->secondColor = {250, 120, 0};
        loop(scene, at(scene, 0.5f, 0.3f), scene->canvasSize.width * 0.15f);
        bucket(scene, at(scene, 0.5f, 0.3f), ColoringScene::kBucketSampleCurrent, false);
        bucket(scene, at(scene, 0.2f, 0.6f), ColoringScene::kBucketSampleAll, false);
        bucket(scene, at(scene, 0.7f, 0.8f), ColoringScene::kBucketSampleSource, true);
        choose(scene, f, 6);
        line(scene, at(scene, 0.4f, 0.2f), at(scene, 0.6f, 0.9f), 10);

        scene->flipAllCanvasLayer(true);
        ASSERT_TRUE(scene->toggleCanvasLayerVisible(a, true));
        // The dispatcher's delete (24) of the current layer, then a clear.
        const int g = scene->addNewCustomCanvasLayerOnCurrentTop(true);
        ASSERT_GT(g, 0);
        choose(scene, g, 7);
        line(scene, at(scene, 0.2f, 0.2f), at(scene, 0.8f, 0.25f), 8);
        scene->onActionCallback(ColoringScene::kDeleteOrClearLayerTag, "1");
        ASSERT_TRUE(scene->clearCanvasLayer(f - 1));
        choose(scene, 0, 1);
        line(scene, at(scene, 0.7f, 0.1f), at(scene, 0.1f, 0.7f), 10);
    }

    // A tap of the fill tool of the kind (B + 1 colour, B + 2 gradient, B + 4 transparent),
    // its reveal played out.
    void fill(ColoringScene* scene, int kind, float fx, float fy) {
        scene->enterFillMode(scene->historyColorCount + kind, 0, true);
        scene->doFillCanvas(at(scene, fx, fy));
        stepSeconds(0.6);
    }

    // The live run saved in full, then the replay at the fastest speed compared with it.
    void expectReplayedIdentically(int number, const Outcome& live) {
        const std::string digest = folderDigest(m_dir.path());
        ColoringScene::s_coloringNo = number;
        ColoringScene* scene = startReplay("", kFastest);
        ASSERT_TRUE(playToEnd(scene));
        EXPECT_EQ(scene->replayPlayedCount, scene->replayTotalCount);
        EXPECT_EQ(scene->recordReplayData, nullptr);
        const Outcome replayed = outcome(scene);
        EXPECT_EQ(replayed.list, live.list);
        ASSERT_EQ(replayed.layers.size(), live.layers.size());
        for (size_t i = 0; i < live.layers.size(); ++i) {
            EXPECT_TRUE(near(replayed.layers[i], live.layers[i], width(scene), 0)) << "layer " << i;
        }
        EXPECT_TRUE(near(replayed.composite, live.composite, width(scene), 0)) << "composite";
        EXPECT_EQ(folderDigest(m_dir.path()), digest);
    }

    Outcome saveAndLeave(ColoringScene* scene) {
        EXPECT_TRUE(scene->saveColoringForce(false));
        Outcome live = outcome(scene);
        director()->replaceScene(eng::Scene::create());
        stepFrame();
        return live;
    }
};

TEST_F(LayerReplay, APaintingWithEveryLayerOperationReplaysIdentically) {
    ColoringScene* scene = openLive(kPainting);
    paintWithLayers(scene);
    ASSERT_FALSE(HasFatalFailure());
    const Outcome live = saveAndLeave(scene);
    ASSERT_GT(live.list.size(), 3u);
    expectReplayedIdentically(kPainting, live);
}

TEST_F(LayerReplay, ALineArtPictureWithFillsAndLayersReplaysIdentically) {
    ColoringScene* scene = openLive(kLineArtPicture);
    ASSERT_FALSE(scene->isPainting);
    scene->selectedColor = {220, 60, 90};
    scene->secondColor = {40, 90, 250};
    fill(scene, 1, 0.5f, 0.5f);
    fill(scene, 2, 0.2f, 0.8f);
    fill(scene, 4, 0.5f, 0.5f);
    fill(scene, 2, 0.8f, 0.3f);
    scene->enterPenMode(1);
    paintWithLayers(scene);
    ASSERT_FALSE(HasFatalFailure());
    const Outcome live = saveAndLeave(scene);
    expectReplayedIdentically(kLineArtPicture, live);
}

} // namespace
