#pragma once
// Canvas set-up on the headless GL context: the scripted Java side answers the device facts,
// the resources a test needs are written into a resource root of its own (with the packaged
// placeholder "nil.png" and brush tips), and replay files come from the Python replay module.
// A scene is built as the switcher would and given what init sets before initColoring runs.

#include "app/tests/app_shell_fixture.h"
#include "coloring/coloring_scene.h"
#include "coloring/seams/coloring_canvas_seams.h"
#include "coloring/tests/coloring_scene_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "paint/tz_graphics.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace canvastest {

struct Device {
    bool retina = false;
    int memoryMb = 4096;
    int screenWidth = 768;
    int screenHeight = 1024;
    int textureMax = 8192;
};

class CanvasSetUpTest : public apptest::AppShellFixture<hltest::GLTest> {
protected:
    CanvasSetUpTest() {
        attachRenderer();
        coloringtest::resetSceneStatics();
        ColoringCanvasSeams::resetForTests();
        m_root = m_dir.path() + "/res/";
        std::filesystem::create_directories(m_root);
        eng::FileUtils* files = eng::FileUtils::getInstance();
        // Only what a test writes, the placeholder image every scene loads and the brush tips.
        std::filesystem::copy_file(HUELINE_PACKAGED_RES "/nil.png", m_root + "nil.png");
        std::filesystem::create_directory_symlink(HUELINE_PACKAGED_RES "/newbrush",
                                                  m_root + "newbrush");
        files->setResourceRoot(m_root);
        files->setSearchPaths({});
        writeText("imgs/coloring/velmara/coloring.plist", coloringPlist("3", "", {}));
        setDevice(Device());
    }
    ~CanvasSetUpTest() override {
        releaseScene();
        coloringtest::resetSceneStatics();
        ColoringCanvasSeams::resetForTests();
        s_isRetinaCanvas = false;
        s_retinaScale = 1;
    }

    void attachRenderer() override { director()->setFrameRenderer(eng::GLRenderer::getInstance()); }

    void setDevice(const Device& device) {
        TZUtils::resetPlatformForTests();
        s_isRetinaDevice = device.retina;
        OPENGL_TEXTURE_MAX_SIZE = device.textureMax;
        host.setAnswer(TZUtils::kActionTotalMemory, std::to_string(device.memoryMb));
        host.setAnswer(TZUtils::kActionScreenFullSize,
                       "{" + std::to_string(device.screenWidth) + "," +
                           std::to_string(device.screenHeight) + "}");
    }

    // The scene object for picture `number`, with what init sets before the canvas set-up.
    ColoringScene* newScene(int number, int dataVersion = 230) {
        releaseScene();
        ColoringScene::s_coloringNo = number;
        m_scene = new ColoringScene();
        m_scene->eng::Layer::init();
        eng::Director* director = eng::Director::getInstance();
        m_scene->winSize = director->getWinSize();
        const eng::Point origin = director->getVisibleOrigin();
        const eng::Size size = director->getVisibleSize();
        m_scene->visibleRect = eng::Rect(origin.x, origin.y, size.width, size.height);
        m_scene->centralRect =
            eng::Rect(origin.x + size.width * 0.25f, origin.y + size.height * 0.3f,
                      size.width * 0.5f, size.height * 0.4f);
        m_scene->dataVersion = dataVersion;
        m_scene->useNewPhotoShader = dataVersion > 220;
        return m_scene;
    }

    // newScene, then initColoring; the scene runs in the director's scene so it is drawn.
    ColoringScene* openScene(int number, int dataVersion = 230) {
        return runScene(newScene(number, dataVersion));
    }

    // initColoring of a scene from newScene, then it runs in the director's scene.
    ColoringScene* runScene(ColoringScene* scene) {
        bool isNew = false;
        EXPECT_TRUE(scene->initColoring(&isNew));
        eng::Director* director = eng::Director::getInstance();
        if (!director->getRunningScene()) {
            director->runWithScene(eng::Scene::create());
            stepFrame();
        }
        director->getRunningScene()->addChild(scene);
        return scene;
    }

    void releaseScene() {
        if (m_scene) {
            m_scene->removeFromParentAndCleanup(true);
            m_scene->release();
            m_scene = nullptr;
        }
    }

    void writeText(const std::string& name, const std::string& text) {
        const std::string path = m_root + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }

    // An image written as a PNG under the resource root (relative) or at an absolute path.
    void writeImage(const std::string& name, eng::Image* image) {
        const std::string path = name[0] == '/' ? name : m_root + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(image->saveToFile(path));
        eng::FileUtils::getInstance()->purgeCachedEntries();
        eng::TextureCache::getInstance()->removeAllTextures();
    }

    void writeBlankImage(const std::string& name, int width, int height) {
        eng::Image* image = TZGraphics::createNewImage(width, height, 0);
        writeImage(name, image);
        image->release();
    }

    static std::string coloringPlist(const std::string& mask, const std::string& maskHd,
                                     const std::vector<std::string>& extra) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict><key>convertMask</key><string>" +
                           mask + "</string><key>convertMask-hd</key><string>" + maskHd +
                           "</string>";
        for (const std::string& entry : extra) {
            text += entry;
        }
        return text + "</dict></plist>\n";
    }

    static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }

    std::string savedFolder() const { return TZUtils::getWritableFolderPath("saved") + "/"; }

    // A replay file with the facts, written by the Python module.
    void writeReplay(const std::string& path, const std::vector<std::string>& facts) {
        std::vector<std::string> args{"write-canvas", path};
        args.insert(args.end(), facts.begin(), facts.end());
        const hltest::CommandResult result = replaytest::runFormat(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    std::string m_root;
    ColoringScene* m_scene = nullptr;
};

} // namespace canvastest
