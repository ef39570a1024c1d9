// The colouring scene as a class: the picture kinds and their keys, the import folder's files,
// the dirty marking of layers, the delayed action and the scene builder behind the switcher.

#include "coloring/tests/coloring_scene_fixture.h"

#include "app/services/common.h"
#include "engine/core/array.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/director.h"
#include "layers/canvas_layer_info.h"
#include "paint/canvas/tz_canvas.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using coloringtest::ColoringSceneTest;

// The scene object alone, built as the switcher would build it for the current picture.
struct SceneObject {
    // The constructor alone settles the picture's kind from s_coloringNo and the stored keys, so
    // both must be set before one of these is declared. The new object's single reference belongs
    // to this holder and is given back in the destructor.
    SceneObject() : scene(new ColoringScene()) {}
    ~SceneObject() { scene->release(); }
    // A copy would release the same scene a second time.
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ColoringScene* operator->() const { return scene; }
    ColoringScene* scene;
};

// One integer setting to store before the scene is built; the name already ends in the picture's
// number.
struct Key {
    std::string name;
    int value;
};

TEST_F(ColoringSceneTest, PictureKindsFromTheNumberAndItsKeys) {
    const eng::Color3B pink{205, 58, 132};
    const eng::Color3B black{0, 0, 0};
    struct Case {
        // In these cases numbers below 100000 are line art, 100000 to 199999 paintings and those
        // from 200000 imports. Line art is its own line number, except that 5003 takes it from
        // localLineNo5003, or 1 without that key, while 6000 ignores such a key.
        int number;
        std::vector<Key> keys;
        bool painting, imported, photoPaint, collaborative;
        int penId;
        eng::Color3B color;
        // A server image id changes the source to 4 and becomes the line number: 199999 with id
        // 123 gives 3, 4, 123, while 100000 without one gives 3, 3, -1.
        int imgType, imgFrom, lineNo;
    } cases[] = {
        {1, {}, false, false, false, false, 1, pink, 1, 1, 1},
        // Painting keys are not read for line art.
        {2,
         {{"isMandala2", 1}, {"serverImageId2", 9}},
         false,
         false,
         false,
         false,
         1,
         pink,
         1,
         1,
         2},
        {4999, {}, false, false, false, false, 1, pink, 1, 1, 4999},
        {5003, {}, false, false, false, false, 1, pink, 1, 1, 1},
        {5003, {{"localLineNo5003", 42}}, false, false, false, false, 1, pink, 1, 1, 42},
        {6000, {{"localLineNo6000", 42}}, false, false, false, false, 1, pink, 1, 1, 6000},
        {99999, {}, false, false, false, false, 1, pink, 1, 1, 99999},
        {100000, {}, true, false, false, false, 2, black, 3, 3, -1},
        {123456, {{"isMandala123456", 1}}, true, false, false, false, 2, black, 3, 3, -1},
        {199999, {{"serverImageId199999", 123}}, true, false, false, true, 2, black, 3, 4, 123},
        {200000, {{"importType200000", 1}}, false, true, true, false, 1, pink, 2, 2, -1},
        {200001, {{"serverImageId200001", 123}}, false, true, false, false, 1, pink, 1, 4, 123},
        {300000, {}, false, true, false, false, 1, pink, 1, 2, -1},
        // The unsigned test of the painting range stays defined far below it.
        {-2147483647 - 1, {}, false, false, false, false, 1, pink, 1, 1, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Goes back to what was last flushed, so that keys an earlier case only set in memory do
        // not leak into this one.
        store()->reload();
        for (const Key& key : c.keys) {
            store()->setIntegerForKey(key.name, key.value);
        }
        // Must come before the scene is built: the constructor reads it.
        ColoringScene::s_coloringNo = c.number;
        SceneObject scene;
        EXPECT_EQ(scene->isPainting, c.painting);
        EXPECT_EQ(scene->isImported, c.imported);
        EXPECT_EQ(scene->isPhotoPaint, c.photoPaint);
        EXPECT_EQ(scene->isCollaborative, c.collaborative);
        EXPECT_EQ(scene->penId, c.penId);
        EXPECT_EQ(scene->selectedColor, c.color);
        EXPECT_EQ(scene->getImgType(), c.imgType);
        EXPECT_EQ(scene->getImgFrom(), c.imgFrom);
        EXPECT_EQ(scene->getLineNo(), c.lineNo);
        // Only 123456 is a painting with its key set. Picture 2 has isMandala2 set as well, but as
        // line art it must not take notice.
        EXPECT_EQ(scene->isMandala, c.number == 123456);
    }
}

TEST_F(ColoringSceneTest, VariantsAreReadForTheirKindOnly) {
    struct Case {
        int number;
        const char* key;
        // Picks the member to check, so that one loop can serve four different flags.
        std::function<bool(const ColoringScene&)> flag;
    } cases[] = {
        {150000, "isAvatarFrame", [](const ColoringScene& s) { return s.isAvatarFrame; }},
        {150000, "isPaintCopy", [](const ColoringScene& s) { return s.isPaintCopy; }},
        {150000, "isPaintCopy2", [](const ColoringScene& s) { return s.isPaintCopy2; }},
        {250000, "importFromPaint", [](const ColoringScene& s) { return s.importFromPaint; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The key of the other kind's number range is never read.
        for (int number : {c.number, c.number == 150000 ? 250000 : 150000}) {
            store()->reload();
            // The key is the name followed by the number, as in "isAvatarFrame150000". The second
            // round sets the same name for a number of the other kind, "isAvatarFrame250000", and
            // expects the flag to stay false.
            store()->setBoolForKey(c.key + std::to_string(number), true);
            ColoringScene::s_coloringNo = number;
            SceneObject scene;
            EXPECT_EQ(c.flag(*scene.scene), number == c.number) << number;
        }
    }
}

TEST_F(ColoringSceneTest, CoreMembersStartAtTheirDefaults) {
    SceneObject scene;
    EXPECT_EQ(scene->secondColor, (eng::Color3B{255, 255, 255}));
    EXPECT_EQ(scene->toolMode, 0);
    EXPECT_EQ(scene->maxUndo, 3);
    EXPECT_EQ(scene->maxCustomLayers, 9);
    EXPECT_EQ(scene->currentLayerIndex, 0);
    EXPECT_FLOAT_EQ(scene->replayInterval, 0.05f);
    EXPECT_FLOAT_EQ(scene->replaySpeed, 0.05f);
    EXPECT_EQ(scene->mandalaCount, 5);
    EXPECT_EQ(scene->fillOpacity, 255);
    EXPECT_EQ(scene->starLightNo, 1);
    EXPECT_EQ(scene->textureNo, 1);
    EXPECT_EQ(scene->topperNo, 1);
    EXPECT_TRUE(scene->magnifierEnabled);
    EXPECT_TRUE(scene->bottomToolbarShown);
    EXPECT_TRUE(scene->useNewPhotoShader);
    EXPECT_FALSE(scene->separateRedoButton);
    // -1 stands for no server image, since the store has no id for this picture.
    EXPECT_EQ(scene->serverImageId, -1);
    EXPECT_EQ(scene->dataVersion, -1);
    EXPECT_TRUE(scene->layers.empty());
    // Construction makes neither layers nor canvases, which lets the DirtyMarking fixture fill in
    // a list of its own.
    EXPECT_EQ(scene->defaultCanvas, nullptr);
    EXPECT_EQ(scene->lineArtLayerCanvas, nullptr);
    EXPECT_EQ(scene->targetCanvas, nullptr);
    EXPECT_EQ(scene->strokeCanvas, nullptr);
    EXPECT_EQ(scene->layersRenderSprite, nullptr);
    EXPECT_EQ(scene->coloringLayer, nullptr);
    EXPECT_EQ(scene->closingSubToolbar, nullptr);
    EXPECT_EQ(scene->fillCount + scene->paintTimes, 0);
    EXPECT_EQ(scene->spentSeconds + scene->secondsSinceSave, 0);
    // No recording until start-up makes one; the replay container is a fresh head alone.
    EXPECT_EQ(scene->recordReplayData, nullptr);
    EXPECT_TRUE(scene->replayingData.haveHead() && scene->replayingData.isEmpty());
}

TEST_F(ColoringSceneTest, PhotoPaintImportStoresPenOneLightAndSmallOnEveryOpen) {
    // This key makes 200000 a photo paint import. The two pen values below differ from those
    // expected later, so the test shows that opening the picture overwrites a user's setting and
    // does not merely fill a gap.
    store()->setIntegerForKey("importType200000", 1);
    store()->setIntegerForKey("pen1_opacity", 200);
    store()->setFloatForKey("pen1_size", 30);
    ColoringScene::s_coloringNo = 200000;
    SceneObject scene;
    EXPECT_EQ(scene->penId, 1);

    // Another process reads the flushed store.
    hltest::CommandResult probe = hltest::runCommand(hltest::shellQuote(ENG_IO_USERDEFAULT_PROBE) +
                                                     " " + hltest::shellQuote(m_dir.path() + "/") +
                                                     " get-int pen1_opacity get-float pen1_size");
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    // 200 and 30 have been replaced, and the new values have reached the file without any flush by
    // the test.
    EXPECT_EQ(probe.output, "pen1_opacity=77\npen1_size=1\n");

    // The probe asks for a type and gets its answer in that type. plistlib shows the type in the
    // file itself: the opacity has to be an integer and the size a real, even though its value is
    // a whole number.
    hltest::CommandResult python =
        hltest::runPython("import plistlib, sys\n"
                          "with open(sys.argv[1], 'rb') as f:\n"
                          "    store = plistlib.load(f)\n"
                          "for key in ('pen1_opacity', 'pen1_size'):\n"
                          "    print(key, type(store[key]).__name__, store[key])\n",
                          {m_dir.file(eng::UserDefault::kFileName)});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(python.output, "pen1_opacity int 77\npen1_size float 1.0\n");
}

TEST_F(ColoringSceneTest, OtherPicturesLeaveThePenKeysAlone) {
    // 200000 is here without its importType key, so it is an import but no photo paint.
    for (int number : {1, 150000, 200000}) {
        SCOPED_TRACE(number);
        store()->reload();
        ColoringScene::s_coloringNo = number;
        SceneObject scene;
        // The default of -1 comes back only if the key was never written.
        EXPECT_EQ(store()->getIntegerForKey("pen1_opacity", -1), -1);
    }
}

TEST_F(ColoringSceneTest, GalleryPaintingsByTheFilesOfTheImportFolder) {
    const std::string folder = m_dir.file("import");
    struct Case {
        // The variant's key without its number, or an empty string for a painting with no variant
        // set.
        const char* keys;
        int number;
        std::vector<std::string> files;
        bool copy2, partake;
    } cases[] = {
        // A gallery painting over the shared base.
        {"", 150000, {"150000.png"}, false, true},
        {"", 150000, {}, false, false},
        {"isPaintCopy", 150000, {"150000.png"}, false, false},
        {"isPaintCopy2", 150000, {"150000_copydraw.png"}, true, true},
        {"isPaintCopy2", 150000, {"150000_copydraw.jpg"}, true, true},
        {"isPaintCopy2", 150000, {"150000.png"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + c.keys);
        // The answers depend on which files exist, so those of the case before have to go first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const std::string& file : c.files) {
            // The names are what counts here: a single byte that is no picture is enough.
            hltest::writeFile(folder + "/" + file, "x");
        }
        store()->reload();
        // Every case has a server id, because without one the files make no difference, as the
        // next test shows.
        store()->setIntegerForKey("serverImageId" + std::to_string(c.number), 77);
        if (*c.keys) {
            store()->setBoolForKey(c.keys + std::to_string(c.number), true);
        }
        ColoringScene::s_coloringNo = c.number;
        SceneObject scene;
        // The second copy needs its key and a file ending in _copydraw, PNG or JPEG; the plain
        // 150000.png does not do. Such a copy also counts as partaking. Without a variant key
        // 150000.png is enough for partaking, and isPaintCopy rules that out.
        EXPECT_EQ(scene->isServerMakeCopy2AndCollPaint(), c.copy2);
        EXPECT_EQ(scene->isPaintModeCollPaintPartake(), c.partake);
    }
}

TEST_F(ColoringSceneTest, TheImportFilesOfAnOwnPaintingMakeNoGalleryPainting) {
    // The names the scene looks for, numbers below 100 padded to three digits.
    EXPECT_EQ(Common::getImportFileName(42), m_dir.file("import/042.png"));
    std::filesystem::create_directories(m_dir.file("import"));
    hltest::writeFile(m_dir.file("import/150000_copydraw.png"), "x");
    hltest::writeFile(m_dir.file("import/150000.png"), "x");
    // The name is isPaintCopy2 followed by 150000. Both files and the key are there and only the
    // server id is absent, which alone makes both answers false.
    store()->setBoolForKey("isPaintCopy2150000", true);
    ColoringScene::s_coloringNo = 150000;
    SceneObject scene;
    EXPECT_FALSE(scene->isServerMakeCopy2AndCollPaint());
    EXPECT_FALSE(scene->isPaintModeCollPaintPartake());
}

// A scene with four hand-made layers, default, custom, line and decorations at indices 0 to 3, the
// custom one being current and drawing on the canvas `current`. `other` is a canvas that belongs
// to no layer. The tests set targetCanvas and look at which flags change.
class DirtyMarking : public ColoringSceneTest {
protected:
    DirtyMarking() {
        current = TZCanvas::create();
        other = TZCanvas::create();
        for (CanvasLayerType type : {CanvasLayerTypeDefault, CanvasLayerTypeCustom,
                                     CanvasLayerTypeLine, CanvasLayerTypeDecorations}) {
            CanvasLayerInfo layer;
            layer.type = type;
            scene->layers.push_back(layer);
        }
        scene->layers[1].canvas = current;
        scene->currentLayerIndex = 1;
    }

    // True if a layer is marked for either kind of save or the default layer's CPU copy is stale,
    // so that one call can show that nothing was marked.
    bool anyFlag() const {
        for (const CanvasLayerInfo& layer : scene->layers) {
            if (layer.dirtyForSave || layer.dirtyForTempSave) {
                return true;
            }
        }
        return scene->defaultCanvasImageStale;
    }

    SceneObject scene;
    TZCanvas* current = nullptr;
    TZCanvas* other = nullptr;
};

TEST_F(DirtyMarking, CurrentLayerOnlyWhenTheStrokeGoesToItsCanvasOrForced) {
    // The stroke goes to a canvas that is not the current layer's, so without force there is
    // nothing to mark.
    scene->targetCanvas = other;
    scene->setCurrentCanvasDirty(false);
    EXPECT_FALSE(anyFlag());

    scene->targetCanvas = current;
    scene->setCurrentCanvasDirty(false);
    EXPECT_TRUE(scene->layers[1].dirtyForSave);
    EXPECT_TRUE(scene->layers[1].dirtyForTempSave);
    // The stale mark belongs to the default layer, and the current one is custom.
    EXPECT_FALSE(scene->defaultCanvasImageStale);

    // A fresh layer clears both flags and the canvas as well, so the forced call below cannot owe
    // its result to matching canvases. The type has to be set again.
    scene->layers[1] = CanvasLayerInfo();
    scene->layers[1].type = CanvasLayerTypeCustom;
    scene->targetCanvas = other;
    scene->setCurrentCanvasDirty(true);
    EXPECT_TRUE(scene->layers[1].dirtyForSave && scene->layers[1].dirtyForTempSave);
    EXPECT_FALSE(scene->layers[0].dirtyForSave || scene->layers[2].dirtyForSave);
}

TEST_F(DirtyMarking, TheDefaultLayerAlsoMarksItsCpuCopyStale) {
    // By index here and by reference further down; both ways have to mark the same things. Index 2
    // is the line layer, which has no CPU copy to go stale.
    EXPECT_TRUE(scene->setCanvasDirty(2));
    EXPECT_TRUE(scene->layers[2].dirtyForSave && scene->layers[2].dirtyForTempSave);
    EXPECT_FALSE(scene->defaultCanvasImageStale);
    EXPECT_TRUE(scene->setCanvasDirty(scene->layers[0]));
    EXPECT_TRUE(scene->layers[0].dirtyForSave && scene->layers[0].dirtyForTempSave);
    EXPECT_TRUE(scene->defaultCanvasImageStale);
}

TEST_F(DirtyMarking, AllLayersAndAnIndexOutsideTheList) {
    // Valid indices are 0 to 3. One below and one above must return false and touch nothing.
    EXPECT_FALSE(scene->setCanvasDirty(-1));
    EXPECT_FALSE(scene->setCanvasDirty(4));
    EXPECT_FALSE(anyFlag());
    scene->setAllCanvasDirty();
    for (const CanvasLayerInfo& layer : scene->layers) {
        EXPECT_TRUE(layer.dirtyForSave && layer.dirtyForTempSave) << layer.type;
    }
    EXPECT_TRUE(scene->defaultCanvasImageStale);
}

TEST_F(DirtyMarking, NoLayersMarksNothing) {
    // currentLayerIndex is still 1 while the list is empty, so even a forced call has to check the
    // index before it reaches for the layer.
    scene->layers.clear();
    scene->setCurrentCanvasDirty(true);
    EXPECT_FALSE(scene->defaultCanvasImageStale);
}

TEST_F(ColoringSceneTest, DelayedActionRunsOnTheSceneAfterItsSeconds) {
    eng::Scene* built = ColoringScene::scene();
    // The builder returns an engine scene with the colouring layer as its first child.
    auto* scene = static_cast<ColoringScene*>(built->getChildren()->objectAtIndex(0));
    director()->replaceScene(built);
    stepFrame();
    int runs = 0;
    scene->thisRunActionDelay(0.5f, eng::CallFunc::create([&runs] { ++runs; }));
    // 0.45 seconds is short of the half second and the next step makes 0.55, so the action has to
    // run between the two, and once only.
    stepSeconds(0.45);
    EXPECT_EQ(runs, 0);
    stepSeconds(0.1);
    EXPECT_EQ(runs, 1);

    // Set so that the callback has something to clear. These two rounds run the actual callbacks
    // by selector instead of a lambda.
    scene->canvasGestureActive = true;
    scene->thisRunActionDelay(
        0.2f, eng::CallFunc::create(
                  scene, callfunc_selector(ColoringScene::onCanvasGestureAnimationEnded)));
    // Any node will do, as the test only looks for the pointer being reset.
    scene->closingSubToolbar = scene;
    scene->thisRunActionDelay(
        0.2f, eng::CallFunc::create(scene, callfunc_selector(ColoringScene::onSubToolbarClosed)));
    // Both delays of 0.2 seconds run side by side, so 0.25 covers the two of them.
    stepSeconds(0.25);
    EXPECT_FALSE(scene->canvasGestureActive);
    EXPECT_EQ(scene->closingSubToolbar, nullptr);
}

// The back key's way to the library needs its item's texture: the GL tests cover it.
TEST_F(ColoringSceneTest, TheSwitcherBuildsTheScene) {
    Loading::gotoScene(3);
    stepSeconds(1.0);
    eng::Scene* running = director()->getRunningScene();
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->getChildrenCount(), 1u);
    // dynamic_cast, because the type of the child is itself in question here: the switcher chose
    // it from a number.
    auto* scene = dynamic_cast<ColoringScene*>(running->getChildren()->objectAtIndex(0));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->uiRenderLayer, nullptr);
    EXPECT_EQ(scene->uiRenderLayer->getParent(), scene);
}

// The scene builder's failure path: init runs, fails, and the half-made layer is deleted.
class FailingInitScene : public ColoringScene {
public:
    // Hides ColoringScene::scene, so that the shared builder makes this class and meets its
    // failing init.
    static eng::Scene* scene() { return sceneWith<FailingInitScene>(); }
    // As ColoringScene::init fails: in the engine layer's own init, before anything runs.
    bool init() override {
        ++s_inits;
        return false;
    }
    ~FailingInitScene() override { ++s_destroyed; }
    // Static, because the layer is already gone when the test looks at the counts. They are not
    // set back to zero; the test expects exactly 1 of each from its single build.
    static int s_inits;
    static int s_destroyed;
};
int FailingInitScene::s_inits = 0;
int FailingInitScene::s_destroyed = 0;

TEST_F(ColoringSceneTest, AnInitThatFailsGivesAnEmptyScene) {
    eng::Scene* scene = FailingInitScene::scene();
    ASSERT_NE(scene, nullptr);
    // The caller still gets a scene, not null, but nothing has been added to it.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(FailingInitScene::s_inits, 1);
    // The layer has been destroyed by the time the builder returns, so a failed init leaves no
    // layer behind.
    EXPECT_EQ(FailingInitScene::s_destroyed, 1);
}

} // namespace
