#pragma once
// The colouring scene on the headless GL context with the packaged resources, the scripted
// Java side answering platform keys per key, every seam at its interim and the scene's
// statics at their initial values. open() builds the scene as the switcher does and steps
// until its entrance is over.

#include "app/base/app_config.h"
#include "app/codecs/tz_decrypt_image.h"
#include "app/tests/app_shell_fixture.h"
#include "app/tests/key_value_host.h"
#include "coloring/coloring_scene.h"
#include "coloring/tests/coloring_scene_fixture.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "tests/gl_harness/gl_harness.h"
#include "toolkit/nodes/tz_layer.h"

#include "engine/core/array.h"
#include "engine/core/ref.h"
#include "engine/gl/gl_renderer.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/text/label_ttf.h"

#include <algorithm>
#include <string>
#include <vector>

namespace coloringtest {

// Noted in AppCallLog by each save that commits, where the order of the calls is checked.
inline constexpr const char* kSaveCommitted = "save committed";

class ColoringSceneGLTest : public apptest::AppShellFixture<hltest::GLTest> {
protected:
    ColoringSceneGLTest() {
        resetSceneStatics();
        attachRenderer();
        eng::FileUtils::getInstance()->setResourceRoot(HUELINE_PACKAGED_RES);
        // The packaged line art is enciphered, as start-up makes the image loader expect; the
        // key is the packaged configuration's, read afresh (an earlier test may have read
        // another configuration).
        AppConfig::setFile("");
        TZDecryptImage::getInstance()->setDecryptEnabled(true,
                                                         AppConfig::imageResourceKey().c_str());
        SceneRegistry::setBuilder(3, ColoringScene::scene);
        SavedPictureCommit::setRenameObserver([](int renames) {
            if (renames == 1) {
                AppCallLog::note(kSaveCommitted);
            }
        });
    }
    ~ColoringSceneGLTest() override {
        TZDecryptImage::getInstance()->setDecryptEnabled(false, nullptr);
        SavedPictureCommit::setRenameObserver(nullptr);
        resetSceneStatics();
    }

    void attachRenderer() override { director()->setFrameRenderer(eng::GLRenderer::getInstance()); }

    static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }

    // The scene as the switcher builds it, running, its entrance over (no fade): for a
    // picture that opens, stepped until the toolbar's entry animation has completed the
    // interface. The scene before it has left first, as the loading screen between them makes
    // sure.
    ColoringScene* open() {
        director()->replaceScene(eng::Scene::create());
        stepFrame();
        eng::Scene* built = ColoringScene::scene();
        director()->replaceScene(built);
        stepFrame();
        auto* scene = dynamic_cast<ColoringScene*>(built->getChildren()->objectAtIndex(0));
        for (int frame = 0; scene && frame < kEntranceFrames && !scene->uiReady &&
                            !scene->isReplaying && !scene->pictureUnreadable;
             ++frame) {
            stepFrame(kEntranceFrameSeconds);
        }
        if (scene && !keepCanvasSizeDialog && scene->uiRenderLayer) {
            if (eng::Node* dialog =
                    scene->uiRenderLayer->getChildByTag(ColoringScene::kResizeDialogTag)) {
                dialog->removeFromParent();
            }
        }
        return scene;
    }
    // A new painting opens its canvas-size dialog by itself, a modal one; open() takes it away
    // unless a test looks at it.
    bool keepCanvasSizeDialog = false;
    // Long frames: every step of the entrance ends where it would at 60 frames a second.
    static constexpr float kEntranceFrameSeconds = 0.1f;
    // Far more than the toolbar's entry animation takes.
    static constexpr int kEntranceFrames = 100;

    // The whole default layer one colour and no line art over it.
    static void paintCanvas(ColoringScene* scene, const eng::Color3B& colour) {
        const int w = static_cast<int>(scene->canvasSize.width);
        const int h = static_cast<int>(scene->canvasSize.height);
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = colour.r;
            pixels[i + 1] = colour.g;
            pixels[i + 2] = colour.b;
            pixels[i + 3] = 255;
        }
        scene->defaultCanvas->replaceWithImage(pixels.data(), w, h);
        scene->lineArtLayerCanvas->clear(0, 0, 0, 0);
        scene->layersRenderSprite->setCanvasLayersCacheIsDirty(true);
    }

    // A tap at the centre of the node's content, then a frame.
    void tapNode(eng::Node* node) {
        ASSERT_NE(node, nullptr);
        const eng::Size size = node->getContentSize();
        const eng::Point at = node->convertToWorldSpace({size.width / 2, size.height / 2});
        tap(at.x, at.y);
        stepFrame();
    }

    // Frames without the canvas, for tests that step minutes of them.
    static void hideCanvas(ColoringScene* scene) {
        if (scene->coloringLayer) {
            scene->coloringLayer->setVisible(false);
        }
    }

    // The names AppCallLog holds, those of `only` alone and in order.
    static std::vector<std::string> calls(const std::vector<std::string>& only) {
        std::vector<std::string> found;
        for (const std::string& call : AppCallLog::calls()) {
            if (std::find(only.begin(), only.end(), call) != only.end()) {
                found.push_back(call);
            }
        }
        return found;
    }

    // The text of the tip in that row (its whole part), empty when none.
    static std::string tipText(ColoringScene* scene, int row) {
        eng::Node* tip = scene->getChildByTag(ColoringScene::kTipTagBase + row);
        if (!tip || tip->getChildren()->count() == 0) {
            return "";
        }
        auto* label = dynamic_cast<eng::LabelTTF*>(tip->getChildren()->objectAtIndex(0));
        return label ? label->getString() : "";
    }

    // Whether the line-art layer shows anything (the line art was put on it).
    static bool lineArtShown(ColoringScene* scene) {
        if (!scene->lineArtLayerCanvas) {
            return false;
        }
        eng::Ref<eng::Image> image =
            eng::adopted(scene->lineArtLayerCanvas->getCanvasImageNew(false, false));
        const unsigned char* pixels = image->getData();
        for (size_t i = 3; i < image->getDataLen(); i += 4) {
            if (pixels[i] != 0) {
                return true;
            }
        }
        return false;
    }

    // Writes a replay file holding a head of that data version alone, of a built-in line-art
    // picture to colour.
    static void writeReplayHead(const std::string& path, int version, bool hd = false) {
        std::string head(16, '\0');
        head[1] = 'Z';
        head[2] = 'M';
        head[3] = '5';
        head[4] = static_cast<char>(version & 0xff);
        head[5] = static_cast<char>((version >> 8) & 0xff);
        head[8] = hd ? 1 : 0;
        head[10] = 1;
        head[11] = 1;
        hltest::writeFile(path, head);
    }

    apptest::KeyValueHost keys;
};

} // namespace coloringtest
