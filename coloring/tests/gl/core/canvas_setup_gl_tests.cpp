// Canvas set-up on the headless GL context: the limits from the device's memory, the canvas
// size and HD decision per picture kind, device and recorded facts (bad facts included), the
// node tree and layer list of each kind, the line-art conversion and the region probe, the
// photo-paint default layer, and the layer-list helpers.

#include "coloring/tests/gl/canvas_setup_fixture.h"

#include "app/services/common.h"
#include "engine/core/array.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "engine/text/label_ttf.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using canvastest::CanvasSetUpTest;
using canvastest::Device;

// The per-picture keys of a case: "importType..." as its number, the others as flags; off puts
// them back to their defaults.
void setPictureKeys(const std::vector<std::pair<std::string, int>>& keys, bool on) {
    // Keys are matched by prefix, so "importType200000" takes the integer branch and
    // "isMandala100000" the flag branch. The picture number is already part of the key, so a case
    // must spell it to match its own number field.
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (const auto& key : keys) {
        if (key.first.rfind("importType", 0) == 0) {
            // Off means 2 for an import type, not 0, while a flag goes back to false. A key passed
            // with value 0 ends up false even when switched on.
            store->setIntegerForKey(key.first, on ? key.second : 2);
        } else {
            store->setBoolForKey(key.first, on && key.second != 0);
        }
    }
}

// Cases fill this by position: {20, 253} is an undo depth of 20 and 253 custom layers.
struct Limits {
    int undo;
    int layers;
};

// Calls the limit calculation directly, without initColoring, so no canvas is allocated and a case
// can ask about a size the scene never opens, such as 2100 x 1000.
TEST_F(CanvasSetUpTest, LimitsFromTheDeviceMemory) {
    struct Case {
        const char* name;
        int memoryMb;
        // The frame is the device's screen and width and height further down are the canvas asked
        // about. They are separate inputs: the worked case has a 1080 x 2340 frame and a 768 x
        // 1024 canvas.
        int frameWidth, frameHeight;
        int number;
        std::vector<std::pair<std::string, int>> keys;
        // Frame buffers and pixel buffers cost memory of their own. In the painting rows the layer
        // limit goes from 31 with neither to 30 with frame buffers and 29 with both, while the
        // undo depth stays at 15.
        bool fbo, pbo;
        int width, height;
        Limits expected;
    } cases[] = {
        // budget 1,822,802,048 / 3,407,872 = 534, less 16 fixed: n = 518.
        {"worked case", 4096, 1080, 2340, 1, {}, true, false, 768, 1024, {20, 253}},
        // budget 206,569,472 / 3,407,872 = 60 images, less the fixed count.
        {"painting", 1000, 768, 1024, 100000, {}, false, false, 768, 1024, {15, 31}},
        {"painting, frame buffers", 1000, 768, 1024, 100000, {}, true, false, 768, 1024, {15, 30}},
        {"painting, both buffers", 1000, 768, 1024, 100000, {}, true, true, 768, 1024, {15, 29}},
        {"mandala",
         1000,
         768,
         1024,
         100000,
         {{"isMandala100000", 1}},
         false,
         false,
         768,
         1024,
         {15, 30}},
        {"photo-paint",
         1000,
         768,
         1024,
         200000,
         {{"importType200000", 1}},
         false,
         false,
         768,
         1024,
         {15, 31}},
        {"line art", 1000, 768, 1024, 1, {}, false, false, 768, 1024, {15, 29}},
        {"line art, frame buffers", 1000, 768, 1024, 1, {}, true, false, 768, 1024, {14, 29}},
        {"very little memory", 600, 768, 1024, 1, {}, true, false, 768, 1024, {3, 9}},
        {"very little memory, a side above 2048",
         600,
         768,
         1024,
         1,
         {},
         true,
         false,
         2100,
         1000,
         {3, 1}},
    };
    // Frame, device and keys are in place before newScene, so the scene can't be built from the
    // settings of the case before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFrame(static_cast<float>(c.frameWidth), static_cast<float>(c.frameHeight));
        Device device;
        device.memoryMb = c.memoryMb;
        setDevice(device);
        setPictureKeys(c.keys, true);
        ColoringScene* scene = newScene(c.number);
        // Set by hand after construction so that a row decides which buffers count, whatever the
        // GL context supports. They have to be set before the calculation reads them.
        scene->useFBO = c.fbo;
        scene->usePBO = c.pbo;
        int undo = 0;
        int layers = 0;
        // The layer limit comes back twice, as the return value and through the last pointer, and
        // the two must agree. The undo depth comes back through its pointer alone.
        EXPECT_EQ(scene->calcCanvasMaxUndoMaxCustomLayers(c.width, c.height, &undo, &layers),
                  c.expected.layers);
        EXPECT_EQ(undo, c.expected.undo);
        EXPECT_EQ(layers, c.expected.layers);
        // Several rows share number 100000, so a mandala flag left on would turn a later painting
        // row into a mandala. The checks above are EXPECTs, which let a failing row still reach
        // this line.
        setPictureKeys(c.keys, false);
    }
}

// The optional inputs have defaults that switch them off: an import width of 0 writes no import
// file and an empty replayFacts leaves the scene an ordinary opening. The last three fields are
// the expected result.
struct SizeCase {
    const char* name;
    int number;
    Device device;
    bool hdLineArt = false;
    int importWidth = 0, importHeight = 0;
    // Replays: the file's facts, and whether it is a downloaded one.
    std::vector<std::string> replayFacts;
    bool downloaded = false;
    float width, height;
    bool hd;
};

// Runs the whole initColoring per row, since the size depends on several sources at once: the
// picture kind, the device, the files on disk and, for a replay, the recorded facts.
TEST_F(CanvasSetUpTest, CanvasSizeByKindDeviceAndFiles) {
    Device retinaLarge{true, 6144, 1080, 2400, 8192};
    Device plain{false, 2048, 600, 800, 8192};
    Device retina{true, 4096, 1536, 2048, 8192};
    const SizeCase cases[] = {
        {"new painting on a large retina device",
         100000,
         retinaLarge,
         false,
         0,
         0,
         {},
         false,
         1536,
         2048,
         true},
        {"new painting on a small plain device",
         100000,
         plain,
         false,
         0,
         0,
         {},
         false,
         600,
         800,
         false},
        {"built-in picture", 1, plain, false, 0, 0, {}, false, 768, 1024, false},
        {"built-in picture with HD line art on retina",
         1,
         retina,
         true,
         0,
         0,
         {},
         false,
         1536,
         2048,
         true},
        {"built-in picture without HD line art on retina",
         1,
         retina,
         false,
         0,
         0,
         {},
         false,
         768,
         1024,
         false},
        {"import of 2000 x 1500", 200000, plain, false, 2000, 1500, {}, false, 2000, 1500, true},
        {"downloaded HD replay on a plain device",
         100000,
         plain,
         false,
         0,
         0,
         {"width=2048", "height=1536", "hd=1", "undo=5"},
         true,
         1024,
         768,
         false},
        {"own HD replay on a plain device",
         100000,
         plain,
         false,
         0,
         0,
         {"width=2048", "height=1536", "hd=1", "undo=5"},
         false,
         2048,
         1536,
         true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        setDevice(c.device);
        // The HD file is written or cleared for each row because the scene finds it by its
        // presence. The two built-in rows on the retina device differ in nothing else: with it the
        // canvas is 1536 x 2048, without it 768 x 1024.
        if (c.hdLineArt) {
            writeBlankImage("hd/imgs/coloring/velmara/draw/001.png", 1536, 2048);
        } else {
            std::filesystem::remove_all(m_root + "hd");
        }
        if (c.importWidth) {
            writeBlankImage(Common::getImportFileName(c.number), c.importWidth, c.importHeight);
        }
        ColoringScene* scene = newScene(c.number);
        // The replay data has to be read and the flag raised before initColoring, which takes the
        // size from them. Done later, the scene would open as a plain new painting.
        if (!c.replayFacts.empty()) {
            const std::string file = m_dir.path() + "/play.data";
            writeReplay(file, c.replayFacts);
            ASSERT_TRUE(scene->replayingData.readFromFile(file));
            scene->isReplaying = true;
            // This path alone separates the last two rows. With it, the 2048 x 1536 HD recording
            // opens at half size, 1024 x 768 and not HD, on the plain device; without it the
            // recorded size and HD are kept.
            scene->replayingDataFile = c.downloaded ? file : "";
        }
        bool isNew = false;
        ASSERT_TRUE(scene->initColoring(&isNew));
        EXPECT_FLOAT_EQ(scene->canvasSize.width, c.width);
        EXPECT_FLOAT_EQ(scene->canvasSize.height, c.height);
        // The HD decision isn't the device's alone: the 2000 x 1500 import is HD on the plain
        // device. It lives in statics rather than in the scene, so each row must see them set
        // anew, in both directions.
        EXPECT_EQ(s_isRetinaCanvas, c.hd);
        EXPECT_FLOAT_EQ(s_retinaScale, c.hd ? 2 : 1);
        const std::vector<std::string> paths = eng::FileUtils::getInstance()->getSearchPaths();
        // On an HD canvas "hd/" leads the search paths, so a resource name resolves to its HD file
        // first. The comparison also fails if the entry of an earlier HD row is still in front on
        // a plain canvas.
        EXPECT_EQ(!paths.empty() && paths.front() == "hd/", c.hd);
        EXPECT_EQ(scene->defaultCanvas->getCanvasWidth(), static_cast<int>(c.width));
        // The scale is relative to a width of 768 and is no whole factor in general: 1536 gives 2,
        // 1024 gives about 1.333 and 600 gives 0.78125. It is independent of s_retinaScale, which
        // is 1 or 2.
        EXPECT_FLOAT_EQ(scene->canvasScale, c.width / 768);
        if (c.importWidth) {
            TZUtils::deleteFile(Common::getImportFileName(c.number));
        }
        releaseScene();
    }
}

// Two recordings of the same picture disagree on purpose in size and undo depth, so each value
// read back tells which file it came from.
TEST_F(CanvasSetUpTest, RecordedFactsOfTheTemporaryReplayWin) {
    writeReplay(savedFolder() + "001_replay.data", {"width=1100", "height=1000", "undo=4"});
    writeReplay(savedFolder() + "temp_001_replay.data",
                {"width=600", "height=800", "undo=7", "layers=0"});
    hltest::LogCapture log;
    ColoringScene* scene = newScene(1);
    // Starts at true so that the false expected below proves initColoring wrote it. A picture with
    // a recording is not a new one.
    bool isNew = true;
    ASSERT_TRUE(scene->initColoring(&isNew));
    EXPECT_FALSE(isNew);
    EXPECT_FLOAT_EQ(scene->canvasSize.width, 600);
    EXPECT_FLOAT_EQ(scene->canvasSize.height, 800);
    EXPECT_EQ(scene->maxUndo, 7);
    // The file records layers=0, which counts as no limit given; 9 is used in its place, and the
    // log line below reports the 9 as well.
    EXPECT_EQ(scene->maxCustomLayers, 9);
    EXPECT_FALSE(s_isRetinaCanvas);
    EXPECT_TRUE(log.contains("init width=600.000000 height=800.000000 undo=7 layers=9"));

    // Without the temporary twin the saved replay gives the facts.
    TZUtils::deleteFile(savedFolder() + "temp_001_replay.data");
    // A second scene is needed because the facts are read once, while the colouring is set up.
    // This one takes 1100 and 4 from the saved file.
    scene = newScene(1);
    ASSERT_TRUE(scene->initColoring(&isNew));
    EXPECT_FLOAT_EQ(scene->canvasSize.width, 1100);
    EXPECT_EQ(scene->maxUndo, 4);
    // Neither file's list has an hd entry, yet 1100 x 1000 makes an HD canvas and 600 x 800 above
    // did not.
    EXPECT_TRUE(s_isRetinaCanvas);
}

// A bad size and a bad limit are handled differently. A size out of range drops the recorded facts
// and opens 768 x 1024, while a limit that is too high is cut down and the recorded size stays.
TEST_F(CanvasSetUpTest, BadRecordedFactsOpenTheDefaultCanvas) {
    Device device;
    device.memoryMb = 4096;
    // The texture limit is above 4096 on purpose: 5000 x 5000 would fit in a texture of 8192 and
    // is still refused, so the bound of 4096 in the log is not simply this value.
    device.textureMax = 8192;
    setDevice(device);
    struct Case {
        std::vector<std::string> facts;
        float width, height;
        // An undo of 0 in this table is a marker for a refused size: the limits are then compared
        // with computed ones, not with the numbers here. The two cut-down rows carry real values,
        // 255 to 20 and 255 to 253.
        int undo, layers;
        const char* logLine;
    } cases[] = {
        {{"width=32767", "height=32767", "undo=5"},
         768,
         1024,
         0,
         0,
         "recorded canvas 32767x32767 is outside 1..4096"},
        {{"width=0", "height=0", "undo=5"}, 768, 1024, 0, 0, "recorded canvas 0x0 is outside"},
        {{"width=-5", "height=100", "undo=5"},
         768,
         1024,
         0,
         0,
         "recorded canvas -5x100 is outside"},
        {{"width=5000", "height=5000", "undo=5"},
         768,
         1024,
         0,
         0,
         "recorded canvas 5000x5000 is outside 1..4096"},
        {{"width=800", "height=600", "undo=255", "layers=9"},
         800,
         600,
         20,
         9,
         "recorded undo depth 255 used as 20"},
        {{"width=800", "height=600", "undo=5", "layers=255"},
         800,
         600,
         5,
         253,
         "recorded layer limit 255 used as 253"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        writeReplay(savedFolder() + "001_replay.data", c.facts);
        hltest::LogCapture log;
        ColoringScene* scene = newScene(1);
        bool isNew = true;
        ASSERT_TRUE(scene->initColoring(&isNew));
        EXPECT_FLOAT_EQ(scene->canvasSize.width, c.width);
        EXPECT_FLOAT_EQ(scene->canvasSize.height, c.height);
        if (c.undo) {
            EXPECT_EQ(scene->maxUndo, c.undo);
            EXPECT_EQ(scene->maxCustomLayers, c.layers);
        } else {
            // The computed limits of the default canvas.
            int undo = 0;
            int layers = 0;
            // Asked of the same scene, so the buffer flags and memory are those initColoring used.
            // The recorded undo of 5 must not survive when its size was refused.
            scene->calcCanvasMaxUndoMaxCustomLayers(768, 1024, &undo, &layers);
            EXPECT_EQ(scene->maxUndo, undo);
            EXPECT_EQ(scene->maxCustomLayers, layers);
        }
        EXPECT_TRUE(log.containsFragment(c.logLine));
        // Nothing larger than the canvas was asked of GL.
        EXPECT_EQ(scene->strokeCanvas->getCanvasWidth(), static_cast<int>(c.width));
        // One entry per canvas pixel: 800 x 600 gives 480,000 and the default canvas 786,432. A
        // refused 32767 x 32767 would have asked for over a thousand million entries here.
        EXPECT_EQ(scene->fillVisited.size(), static_cast<size_t>(c.width * c.height));
        EXPECT_TRUE(hltest::GLTest::noGLError());
        releaseScene();
    }
}

// What the tree check compares of one node. The kind is a word rather than a pointer, so that a
// whole tree can be written as text in the table.
struct Child {
    int tag;
    int z;
    std::string kind;
};

// Names a node by identity with the scene's own members first, and only then by class. A member
// the picture kind doesn't have is null and can't match, because the node passed in is not null.
std::string kindOf(eng::Node* node, ColoringScene* scene) {
    if (node == static_cast<eng::Node*>(scene->defaultCanvas)) {
        return "default";
    }
    if (node == static_cast<eng::Node*>(scene->lineArtLayerCanvas)) {
        return "lineArt";
    }
    if (node == static_cast<eng::Node*>(scene->decorationLayer)) {
        return "decorations";
    }
    if (node == static_cast<eng::Node*>(scene->strokeCanvas)) {
        return "stroke";
    }
    if (node == static_cast<eng::Node*>(scene->layersRenderSprite)) {
        return "compositor";
    }
    if (node == static_cast<eng::Node*>(scene->paperTile)) {
        return "paper";
    }
    if (node == static_cast<eng::Node*>(scene->backgroundSprite)) {
        return "background";
    }
    if (node == static_cast<eng::Node*>(scene->photoSprite)) {
        return "photo";
    }
    if (node == static_cast<eng::Node*>(scene->replayOverlayLayer)) {
        return "replayOverlay";
    }
    if (node == static_cast<eng::Node*>(scene->mandalaRender)) {
        return "mandala";
    }
    // Colour layers have no member compared here, so the class is all that tells them; their tags
    // separate them in the text. This test must stay behind the identity checks, or a member of
    // that class would lose its own name.
    if (dynamic_cast<eng::LayerColor*>(node)) {
        return "colour";
    }
    // Catches whatever nothing above recognised, so a node of an unexpected kind shows up as an
    // extra "sprite" entry and fails the comparison instead of being dropped.
    return "sprite";
}

std::vector<Child> childrenOf(ColoringScene* scene) {
    std::vector<Child> found;
    // The order of the child array is kept, which matters for nodes of equal z: default, photo and
    // compositor are all at 10 and the expected text fixes their order too. A null array gives an
    // empty list.
    eng::Array* children = scene->coloringLayer->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
        auto* node = static_cast<eng::Node*>(children->objectAtIndex(i));
        found.push_back({node->getTag(), node->getZOrder(), kindOf(node, scene)});
    }
    return found;
}

// Writes each child as kind(tag,z) and a blank, for example "paper(-1,1) ". The blank also follows
// the last child, so the expected strings must end in one.
std::string describe(const std::vector<Child>& children) {
    std::string text;
    for (const Child& child : children) {
        text += child.kind + "(" + std::to_string(child.tag) + "," + std::to_string(child.z) + ") ";
    }
    return text;
}

// The type numbers in list order. 2 is there only for pictures with line art, so a line-art
// picture gives 1, 2, 3 and a painting 1, 3.
std::vector<int> layerTypes(ColoringScene* scene) {
    std::vector<int> types;
    for (const CanvasLayerInfo& layer : scene->layers) {
        types.push_back(layer.type);
    }
    return types;
}

// Compares the full tree as one string, so an added, lost or reordered node fails the row and the
// message shows both trees. A change of a tag or z value in the scene has to be made here as well.
TEST_F(CanvasSetUpTest, NodeTreeAndLayerListPerKind) {
    struct Case {
        const char* name;
        int number;
        std::vector<std::pair<std::string, int>> keys;
        bool replaying;
        // Only the decorations layer's z depends on it in these rows: 250 at version 230 and 100
        // at 219, with the rest of the line-art tree alike. Recordings of older versions keep
        // their old stacking that way.
        int dataVersion;
        std::string tree;
        std::vector<int> layerList;
    } cases[] = {
        {"line art",
         1,
         {},
         false,
         230,
         "colour(1356,-1) paper(-1,1) background(-1,2) default(-1,10) compositor(-1,10) "
         "stroke(-1,11) lineArt(-1,20) decorations(-1,250) ",
         {1, 2, 3}},
        {"line art below 220",
         1,
         {},
         false,
         219,
         "colour(1356,-1) paper(-1,1) background(-1,2) default(-1,10) compositor(-1,10) "
         "stroke(-1,11) lineArt(-1,20) decorations(-1,100) ",
         {1, 2, 3}},
        {"painting",
         100000,
         {},
         false,
         230,
         "colour(1356,-1) paper(-1,1) background(-1,2) default(-1,10) compositor(-1,10) "
         "stroke(-1,11) decorations(-1,250) ",
         {1, 3}},
        {"photo-paint import",
         200000,
         {{"importType200000", 1}},
         false,
         230,
         "colour(1356,-1) paper(-1,1) background(-1,2) default(-1,10) photo(-1,10) "
         "compositor(-1,10) stroke(-1,11) decorations(-1,250) ",
         {1, 3}},
        {"mandala",
         100000,
         {{"isMandala100000", 1}},
         false,
         230,
         "colour(1356,-1) paper(-1,1) background(-1,2) default(-1,10) compositor(-1,10) "
         "stroke(-1,11) mandala(-1,11) decorations(-1,250) ",
         {1, 3}},
        {"avatar frame",
         100000,
         {{"isAvatarFrame100000", 1}},
         false,
         230,
         "colour(1356,-1) sprite(1357,0) paper(-1,1) background(-1,2) default(-1,10) "
         "compositor(-1,10) stroke(-1,11) decorations(-1,250) colour(1358,998) colour(1359,998) "
         "colour(1360,998) colour(1361,998) ",
         {1, 3}},
        {"replay of a line-art picture",
         1,
         {},
         true,
         230,
         "colour(1356,-1) replayOverlay(-1,0) paper(-1,1) background(-1,2) default(-1,10) "
         "compositor(-1,10) stroke(-1,11) lineArt(-1,20) decorations(-1,250) ",
         {1, 2, 3}},
    };
    // The import and the avatar image are written once for all rows, before any scene looks for
    // them.
    writeBlankImage(Common::getImportFileName(200000), 768, 1024);
    writeBlankImage("imgs/coloring/avatar.png", 128, 150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPictureKeys(c.keys, true);
        ColoringScene* scene = newScene(c.number, c.dataVersion);
        // Must come before initColoring, which builds the tree: the replay overlay at z 0 exists
        // only when the flag is already up.
        scene->isReplaying = c.replaying;
        bool isNew = false;
        ASSERT_TRUE(scene->initColoring(&isNew));
        EXPECT_EQ(describe(childrenOf(scene)), c.tree);
        EXPECT_EQ(layerTypes(scene), c.layerList);
        for (const CanvasLayerInfo& layer : scene->layers) {
            EXPECT_TRUE(layer.canvas);
            // -1 marks a layer the picture came with. Numbers from 1 up belong to custom layers,
            // so a number of -1 must not be used to look one up.
            EXPECT_EQ(layer.number, -1);
        }
        EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
        // The compositor is flipped as the layer canvas sprites are, premultiplied.
        EXPECT_EQ(scene->layersRenderSprite->isFlipY(),
                  scene->defaultCanvas->getCanvasSprite()->isFlipY());
        // Premultiplied colour already holds its alpha. A source factor of GL_SRC_ALPHA would
        // apply it twice: white at alpha 0.5 is stored as 0.5 and would add only 0.25.
        EXPECT_EQ(scene->layersRenderSprite->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
        EXPECT_EQ(scene->layersRenderSprite->getBlendFunc().dst,
                  static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
        EXPECT_FALSE(scene->strokeCanvas->isVisible());
        EXPECT_TRUE(scene->strokeCanvas->getCanvasSprite()->isFlipY());
        // Stops the test on a null pen, because the next line calls through it.
        ASSERT_TRUE(scene->strokeCanvas->getPen());
        EXPECT_EQ(static_cast<PenEx*>(scene->strokeCanvas->getPen())->getBrushId(), scene->penId);
        // One shared history.
        EXPECT_EQ(scene->defaultCanvas->getUndoArray(), scene->undoArray.get());
        EXPECT_EQ(scene->defaultCanvas->getUndoMax(), static_cast<unsigned>(scene->maxUndo));
        setPictureKeys(c.keys, false);
        releaseScene();
    }
}

TEST_F(CanvasSetUpTest, ColoringLayerPlacementAndZoomLimits) {
    struct Case {
        float frameWidth, frameHeight;
        float canvasWidth, canvasHeight;
        bool rotate;
    } cases[] = {{1080, 1920, 768, 1024, false}, {1536, 2048, 768, 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        useFrame(c.frameWidth, c.frameHeight);
        store()->setBoolForKey("canRotate", c.rotate);
        ColoringScene* scene = newScene(1);
        bool isNew = false;
        ASSERT_TRUE(scene->initColoring(&isNew));
        TZLayer* layer = scene->coloringLayer;
        const eng::Rect& visible = scene->visibleRect;
        // The layer starts fitted to the width alone, even if its height then runs past the
        // screen. The fit below, which takes the smaller of both ratios, serves only the zoom
        // limit.
        const float scale = visible.size.width / c.canvasWidth;
        EXPECT_FLOAT_EQ(layer->getScale(), scale);
        EXPECT_FLOAT_EQ(layer->getSavedScale(), scale);
        const float fit =
            std::min(visible.size.width / c.canvasWidth, visible.size.height / c.canvasHeight);
        // A fit of 1.40625 times 0.6 is 0.84375, not above 1, so the limit is half the fit,
        // 0.703125. A fit of 2 gives 1.2 and the fixed limit applies.
        EXPECT_FLOAT_EQ(layer->zoomScaleMin, fit * 0.6f > 1 ? 0.8333333f : fit * 0.5f);
        EXPECT_FLOAT_EQ(layer->zoomScaleMax, 24);
        EXPECT_EQ(layer->rotateAble, c.rotate);
        EXPECT_TRUE(layer->zoomAble);
        // Stickers have priority -2 and swallow their touches, so in the sticker tool they get a
        // touch ahead of this layer.
        EXPECT_EQ(layer->touchPriority, -1);
        EXPECT_FALSE(layer->swallowTouches);
        EXPECT_FALSE(layer->isClipAreaEnabled());
        eng::Point expected(scene->winSize.width / 2, scene->winSize.height / 2);
        // A canvas lower than the central band is centred in the band rather than in the window.
        // At a scale of 1.40625 the canvas is 1440 high; the 300 high canvas of the next test is
        // the case that moves.
        if (c.canvasHeight * scale < scene->centralRect.size.height) {
            expected.y = scene->centralRect.getMidY();
        }
        EXPECT_FLOAT_EQ(layer->getPosition().x, expected.x);
        EXPECT_FLOAT_EQ(layer->getPosition().y, expected.y);
        // The saved position and scale must start equal to the real ones, or returning to the
        // saved placement would make the layer jump.
        EXPECT_EQ(layer->getSavedPosition(), layer->getPosition());
        releaseScene();
    }
}

TEST_F(CanvasSetUpTest, ShortCanvasMovesIntoTheCentralBand) {
    writeReplay(savedFolder() + "001_replay.data", {"width=1000", "height=300", "undo=4"});
    ColoringScene* scene = newScene(1);
    bool isNew = false;
    ASSERT_TRUE(scene->initColoring(&isNew));
    // Checks the premise first: fitted to the width, the canvas is only 0.3 of the visible width
    // high. If the band ever became lower than that, this would stop the test instead of letting
    // it check the wrong branch.
    ASSERT_LT(300 * scene->coloringLayer->getScale(), scene->centralRect.size.height);
    EXPECT_FLOAT_EQ(scene->coloringLayer->getPosition().y, scene->centralRect.getMidY());
}

// A 768 x 1024 line art of mid-grey (luma about 128) strokes on white.
eng::Image* greyLineArt(int width, int height) {
    // Every byte starts at 255, so the ground is opaque white. The caller owns the returned image
    // and has to release it.
    eng::Image* image = TZGraphics::createNewImage(width, height, 255);
    unsigned char* pixels = image->getData();
    for (int y = 0; y < height; ++y) {
        // The stroke covers columns 200 to 209 at any image size, so the same sample points serve
        // the plain and the HD line art.
        for (int x = 200; x < 210; ++x) {
            unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
            // Only the colour bytes are changed and alpha stays 255. Any transparency found later
            // must therefore come from the conversion.
            p[0] = p[1] = p[2] = 90;
        }
    }
    return image;
}

// Samples one pixel inside the stroke and one on the ground. A full conversion leaves the stroke
// opaque black and the ground transparent, so a stroke judged too light makes this false.
bool convertedToBlack(ColoringScene* scene) {
    const eng::Color4B stroke = hltest::pixelOf(scene->lineArtImage.get(), 205, 10);
    const eng::Color4B ground = hltest::pixelOf(scene->lineArtImage.get(), 10, 10);
    return stroke.a == 255 && stroke.r == 0 && ground.a == 0;
}

TEST_F(CanvasSetUpTest, LineArtConversionByMaskThresholdAndGalleryKey) {
    eng::Image* art = greyLineArt(768, 1024);
    // The same grey art serves all three pictures, so differing results can only come from the
    // property list.
    for (const char* name : {"003", "004", "005"}) {
        writeImage(std::string("imgs/coloring/velmara/draw/") + name + ".png", art);
    }
    writeImage(Common::getImportFileName(200000), art);
    art->release();
    // Grey 90 is converted at the default threshold 80 only when a picture's own threshold
    // (100) lets it in.
    writeText("imgs/coloring/velmara/coloring.plist",
              coloringPlist("1-3,5", "4",
                            {"<key>3</key><dict><key>threshold</key><integer>100"
                             "</integer></dict>"}));
    struct Case {
        const char* name;
        int number;
        // Whether the conversion ran and whether the stroke came out black are separate results.
        // Picture 5 is converted, but its grey of 90 is above the threshold of 80, so it does not
        // turn black; picture 3 with 100 does.
        bool convert;
        bool black;
    } cases[] = {
        {"in the mask, own threshold 100", 3, true, true},
        {"not in the mask", 4, false, false},
        {"in the mask, default threshold 80", 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openScene(c.number);
        EXPECT_EQ(scene->lineArtConverted, c.convert);
        // Without a conversion the image is still opaque grey on white, and there is no black to
        // check.
        if (c.convert) {
            EXPECT_EQ(convertedToBlack(scene), c.black);
        }
        releaseScene();
    }

    // A gallery picture is converted only with its own "convert" key.
    store()->setIntegerForKey("serverImageId200000", 77);
    ColoringScene* gallery = openScene(200000);
    EXPECT_FALSE(gallery->lineArtConverted);
    store()->setBoolForKey("convert200000", true);
    gallery = openScene(200000);
    EXPECT_TRUE(gallery->lineArtConverted);
    // Puts the id back to -1, the value of a picture that is not from the gallery.
    store()->setIntegerForKey("serverImageId200000", -1);
}

TEST_F(CanvasSetUpTest, HdCanvasReadsTheHdKeys) {
    Device retina{true, 4096, 1536, 2048, 8192};
    setDevice(retina);
    eng::Image* art = greyLineArt(1536, 2048);
    writeImage("hd/imgs/coloring/velmara/draw/004.png", art);
    art->release();
    // A plain twin of the same name, blank and half as wide. If the search fell back to it, the
    // width check would read 768 instead of 1536.
    writeBlankImage("imgs/coloring/velmara/draw/004.png", 768, 1024);
    writeText("imgs/coloring/velmara/coloring.plist",
              coloringPlist("1-3", "4", {"<key>threshold-hd</key><integer>100</integer>"}));
    ColoringScene* scene = openScene(4);
    EXPECT_TRUE(s_isRetinaCanvas);
    EXPECT_EQ(scene->lineArtImage->getWidth(), 1536);
    EXPECT_TRUE(scene->lineArtConverted);
    EXPECT_TRUE(convertedToBlack(scene));
}

TEST_F(CanvasSetUpTest, RegionProbeFindsTheRegionAroundThePicture) {
    // A small closed box around the origin (the first probe points fall into it) and a wall
    // down the whole height at x 600: the large region is the left part outside the box.
    eng::Image* art = TZGraphics::createNewImage(768, 1024, 0);
    unsigned char* pixels = art->getData();
    // Sets one opaque black pixel. The image starts fully transparent, so these pixels are the
    // only borders a fill can meet.
    auto wall = [&](int x, int y) {
        unsigned char* p = pixels + (static_cast<size_t>(y) * 768 + x) * 4;
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
    };
    // Draws two bars four pixels thick, along y 60 to 63 and x 60 to 63, which meet at (60, 60).
    // Together with the image's own edges they close off the corner; a gap there would join the
    // box to the large region.
    for (int i = 0; i < 61; ++i) {
        for (int t = 60; t < 64; ++t) {
            wall(i, t);
            wall(t, i);
        }
    }
    for (int y = 0; y < 1024; ++y) {
        for (int x = 600; x < 604; ++x) {
            wall(x, y);
        }
    }
    writeImage("imgs/coloring/velmara/draw/001.png", art);
    art->release();
    ColoringScene* scene = openScene(1);
    const eng::Rect& found = scene->outsideRegionRect;
    // The rectangle starts at 0, 0 although the box fills that corner, because it bounds the whole
    // region, which touches both edges beyond the box. A pixel in the rectangle can thus be
    // outside the region.
    EXPECT_FLOAT_EQ(found.origin.x, 0);
    EXPECT_FLOAT_EQ(found.origin.y, 0);
    EXPECT_NEAR(found.size.width, 600, 1);
    EXPECT_FLOAT_EQ(found.size.height, 1024);
    // Inside the region the image is white; the small box stays out.
    EXPECT_EQ(hltest::pixelOf(scene->outsideRegionImage.get(), 300, 500).a, 255);
    EXPECT_EQ(hltest::pixelOf(scene->outsideRegionImage.get(), 20, 20).a, 0);
    // This point lies right of the wall, which covers x 600 to 603, so the right-hand strip counts
    // as another region.
    EXPECT_EQ(hltest::pixelOf(scene->outsideRegionImage.get(), 700, 500).a, 0);
    ASSERT_TRUE(scene->closeMaskSprite);
    EXPECT_EQ(scene->closeMaskSprite->getTexture(),
              eng::TextureCache::getInstance()->textureForKey("_fillAniTex"));
    ASSERT_TRUE(scene->fillAniInfo);
    EXPECT_EQ(scene->fillAniInfo->kind, 1);
    EXPECT_FALSE(scene->fillAniInfo->playing);
    // Width over height of the canvas, 0.75 here. The cast-free form works because 768.0f makes it
    // a float division.
    EXPECT_FLOAT_EQ(scene->fillAniInfo->ratio, 768.0f / 1024);
}

TEST_F(CanvasSetUpTest, MissingLineArtGivesAnEmptyImageAndNoProbe) {
    hltest::LogCapture log;
    ColoringScene* scene = openScene(2);
    // The image exists but has no pixels, so code using the line art must test its width and not
    // just the pointer.
    ASSERT_TRUE(scene->lineArtImage);
    EXPECT_EQ(scene->lineArtImage->getWidth(), 0);
    EXPECT_FALSE(scene->lineArtConverted);
    EXPECT_EQ(scene->outsideRegionRect.size.width, 0);
    EXPECT_TRUE(log.containsFragment("line art imgs/coloring/velmara/draw/002.png could not"));
    // Draws the scene afterwards, since an empty image could still fail when its texture is first
    // used.
    stepFrames(2);
    EXPECT_TRUE(hltest::GLTest::noGLError());
}

TEST_F(CanvasSetUpTest, LineArtNarrowerThanTenPixelsSkipsTheProbe) {
    // A recorded 5 x 100 canvas with its line art: the probe's step would divide by 5 / 10 = 0.
    writeReplay(savedFolder() + "001_replay.data", {"width=5", "height=100", "undo=3"});
    // Needs only the width of 5. With the probe skipped, the region rectangle keeps its zero size,
    // though the line art itself did load.
    eng::Image* art = TZGraphics::createNewImage(5, 100, 0);
    writeImage("imgs/coloring/velmara/draw/001.png", art);
    art->release();
    ColoringScene* scene = openScene(1);
    EXPECT_FLOAT_EQ(scene->canvasSize.width, 5);
    EXPECT_EQ(scene->lineArtImage->getWidth(), 5);
    EXPECT_EQ(scene->outsideRegionRect.size.width, 0);
    EXPECT_EQ(scene->outsideRegionRect.size.height, 0);
    stepFrames(2);
    EXPECT_TRUE(hltest::GLTest::noGLError());
}

// The stored setting is also the kind of animation: 2 gives kind 2 and 0 gives no animation object
// at all, so users of fillAniInfo must expect null.
TEST_F(CanvasSetUpTest, FillAnimationFollowsTheSettingAndReplays) {
    store()->setIntegerForKey("fillingEffect", 2);
    ColoringScene* scene = openScene(1);
    ASSERT_TRUE(scene->fillAniInfo);
    EXPECT_EQ(scene->fillAniInfo->kind, 2);
    releaseScene();
    store()->setIntegerForKey("fillingEffect", 0);
    EXPECT_FALSE(openScene(1)->fillAniInfo);
    releaseScene();
    store()->setIntegerForKey("fillingEffect", 1);
    // Built in two steps because the replay flag has to be up before initColoring. The setting is
    // 1 here, so the missing animation is due to the replay and not to the setting.
    scene = newScene(1);
    scene->isReplaying = true;
    bool isNew = false;
    ASSERT_TRUE(scene->initColoring(&isNew));
    EXPECT_FALSE(scene->fillAniInfo);
    EXPECT_FALSE(scene->strokeCanvas->isDrawOnTouchEnded());
}

TEST_F(CanvasSetUpTest, PhotoPaintDefaultLayerIsGreyAndMasksThePhoto) {
    // The key must be stored before the scene opens; it is what makes this import a photo-paint
    // one, with a photo sprite.
    store()->setIntegerForKey("importType200000", 1);
    writeBlankImage(Common::getImportFileName(200000), 768, 1024);
    ColoringScene* scene = openScene(200000);
    ASSERT_TRUE(scene->photoSprite);
    // The layer is hidden since it isn't shown as a picture: its texture is the mask of the photo
    // sprite, and painting on it changes how the photo appears.
    EXPECT_FALSE(scene->defaultCanvas->isVisible());
    eng::Image* read = scene->defaultCanvas->getCanvasImageNew(true, false);
    ASSERT_TRUE(read);
    const eng::Color4B grey = hltest::pixelOf(read, 100, 100);
    // The image read from the canvas belongs to the caller. The pixel is copied out first, so
    // releasing it here leaves the checks below valid.
    read->release();
    EXPECT_EQ(grey.r, 127);
    EXPECT_EQ(grey.g, 127);
    EXPECT_EQ(grey.b, 127);
    EXPECT_EQ(grey.a, 255);
    EXPECT_EQ(scene->photoSprite->getMaskTexture(),
              scene->defaultCanvas->getCanvasSprite()->getTexture());

    std::vector<unsigned char> pixels(768 * 1024 * 4, 255);
    // Replacing the content may leave the canvas with another texture. The mask is compared with
    // the current one afterwards, because a photo still holding an earlier texture would stop
    // following the paint.
    ASSERT_TRUE(scene->defaultCanvas->replaceWithImage(pixels.data(), 768, 1024));
    EXPECT_EQ(scene->photoSprite->getMaskTexture(),
              scene->defaultCanvas->getCanvasSprite()->getTexture());
    stepFrames(2);
    EXPECT_TRUE(hltest::GLTest::noGLError());
}

TEST_F(CanvasSetUpTest, StrokeCanvasOptionsFollowTheDataVersion) {
    struct Case {
        int version;
        int smoothStart;
        bool firstPointLine;
        bool simulatePencil;
    } cases[] = {{215, 5, true, false}, {216, 3, false, false}, {221, 3, false, true}};
    store()->setIntegerForKey("penShake", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ColoringScene* scene = openScene(1, c.version);
        ColoringCanvasDrawing* stroke = scene->strokeCanvas;
        EXPECT_EQ(stroke->getSmoothStartCount(), c.smoothStart);
        EXPECT_EQ(stroke->getTouchDrawBezierFirstPointDrawLine(), c.firstPointLine);
        EXPECT_EQ(stroke->getTouchDrawBezierSupportSimulatePencil(), c.simulatePencil);
        EXPECT_EQ(stroke->getShakeCorrection(), 3);
        EXPECT_EQ(stroke->getTouchDrawBezierSelectPointRadius(), 10);
        EXPECT_TRUE(stroke->isTouchDrawEnabled());
        // Versions below 216 keep the old undo logic, so that an old recording replays its undo
        // steps as they were made.
        EXPECT_EQ(scene->defaultCanvas->getUseOldUndoRedoLogic(), c.version < 216);
        releaseScene();
    }
}

TEST_F(CanvasSetUpTest, CustomLayersNumbersAndPlaces) {
    struct Case {
        int version;
        std::vector<int> types;
    } cases[] = {{219, {1, 2, 3, 4}}, {220, {1, 2, 4, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ColoringScene* scene = openScene(1, c.version);
        // 200 is the base with no custom layer present. A custom layer's z is the base plus its
        // number, so the first one gets 201.
        EXPECT_EQ(scene->getCanvasLayerMaxZOrder(), 200);
        EXPECT_EQ(scene->getNextCanvasLayerNo(), 1);
        CanvasLayerInfo* added = nullptr;
        // A number of -1 asks for the next free one. The result is the index in the list, and the
        // last argument may be null when the entry isn't wanted.
        const int index = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &added);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(added);
        // The pointer leads into the list itself and is no copy, so it should be used before the
        // list changes again.
        EXPECT_EQ(added, &scene->layers[static_cast<size_t>(index)]);
        EXPECT_EQ(added->number, 1);
        EXPECT_EQ(added->canvas->getZOrder(), 201);
        EXPECT_EQ(added->canvas->getParent(), scene->coloringLayer);
        EXPECT_EQ(layerTypes(scene), c.types);
        EXPECT_EQ(scene->getCanvasLayerMaxZOrder(), 201);
        EXPECT_EQ(scene->getNextCanvasLayerNo(), 2);
        // Adding a layer doesn't select it; the default layer stays the current one.
        EXPECT_EQ(scene->currentLayerIndex, 0);
        releaseScene();
    }
}

TEST_F(CanvasSetUpTest, NextLayerNumberReusesGapsAtTheTop) {
    ColoringScene* scene = openScene(1);
    // Takes the highest number directly. One more than 253 would be past the limit, so the search
    // starts again from the bottom and finds 1.
    scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, 253, nullptr);
    EXPECT_EQ(scene->getNextCanvasLayerNo(), 1);
    // Takes the 1 just offered, which makes 2 the lowest number still free.
    scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, nullptr);
    EXPECT_EQ(scene->getNextCanvasLayerNo(), 2);
    // A request for the default type is refused with -1 instead of an index, so a caller has to
    // test the result before using it.
    EXPECT_EQ(scene->addCanvasLayer(CanvasLayerTypeDefault, nullptr, -1, nullptr), -1);
}

TEST_F(CanvasSetUpTest, DirtyMarksReachTheRightLayers) {
    // A painting has no line-art layer, so marking the line art dirty must do nothing and, above
    // all, not mark a neighbour in its place.
    ColoringScene* scene = openScene(100000);
    scene->setCanvasLineDirty();
    for (const CanvasLayerInfo& layer : scene->layers) {
        EXPECT_FALSE(layer.dirtyForSave);
    }
    scene->setDefaultCanvasDirty();
    EXPECT_TRUE(scene->layers[0].dirtyForSave);
    // The normal and the temporary save have a flag each and a change raises both, so that one
    // save can clear its own without hiding the change from the other.
    EXPECT_TRUE(scene->layers[0].dirtyForTempSave);
    EXPECT_FALSE(scene->layers[1].dirtyForSave);
    const unsigned before = scene->layersRenderSprite->getCounters().groupRebuilds;
    stepFrame();
    scene->setAllCanvasRenderDirty();
    stepFrame();
    EXPECT_GT(scene->layersRenderSprite->getCounters().groupRebuilds, before);
}

// Refusing the size and undo depth doesn't throw away the whole file: the HD flag of its head
// still counts, and the default canvas opens at 1536 x 2048 instead of 768 x 1024.
TEST_F(CanvasSetUpTest, BadFactsOfAPlayedReplayKeepItsHeadFlag) {
    const std::string file = m_dir.path() + "/bad.data";
    writeReplay(file, {"hd=1", "width=32767", "height=32767", "undo=200"});
    ColoringScene* scene = newScene(100000);
    ASSERT_TRUE(scene->replayingData.readFromFile(file));
    scene->isReplaying = true;
    bool isNew = false;
    ASSERT_TRUE(scene->initColoring(&isNew));
    EXPECT_TRUE(scene->replayIsHd);
    EXPECT_TRUE(s_isRetinaCanvas);
    EXPECT_FLOAT_EQ(scene->canvasSize.width, 1536);
    EXPECT_FLOAT_EQ(scene->canvasSize.height, 2048);
    EXPECT_LE(scene->maxUndo, ColoringScene::kMaxUndoLimit);
}

TEST_F(CanvasSetUpTest, LayerNameLabelOnTheUiRenderLayer) {
    struct Language {
        // Each language is a pair of flags, and with both off the text is English.
        bool china, japan;
        const char* text;
    } languages[] = {{false, false, "Default Layer"},
                     {true, false, "默认图层"},
                     {false, true, "デフォルトレイヤー"}};
    for (const Language& language : languages) {
        SCOPED_TRACE(language.text);
        // The flags are statics read while the label is made, so they are set before initColoring
        // and put back after the loop for the tests that follow.
        s_isChina = language.china;
        s_isJap = language.japan;
        ColoringScene* scene = newScene(1);
        // The label is a child of this layer, so the layer has to exist and be on the scene before
        // initColoring runs.
        scene->uiRenderLayer = UIRenderLayer::create();
        ASSERT_TRUE(scene->uiRenderLayer);
        scene->addChild(scene->uiRenderLayer, 101);
        bool isNew = false;
        ASSERT_TRUE(scene->initColoring(&isNew));
        ASSERT_TRUE(scene->layerNameLabel);
        EXPECT_EQ(scene->layerNameLabel->getParent(), scene->uiRenderLayer);
        EXPECT_EQ(scene->layerNameLabel->getZOrder(), 98);
        EXPECT_FLOAT_EQ(scene->layerNameLabel->getScale(), 0.5f);
        EXPECT_EQ(scene->layerNameLabel->getString(), language.text);
        EXPECT_FLOAT_EQ(scene->layerNameLabel->getPosition().x, scene->visibleRect.getMinX() + 20);
        releaseScene();
    }
    s_isChina = false;
    s_isJap = false;
}

TEST_F(CanvasSetUpTest, RecordedFactsOfAReplayFile) {
    const std::string file = m_dir.path() + "/facts.data";
    writeReplay(file, {"hd=0", "head_undo=6", "width=1536", "height=2048", "undo=0", "layers=12"});
    // hd starts at -1, which is neither answer, so the 1 below must have been written by the call.
    int hd = -1, width = 0, height = 0, undo = 0, layers = 0;
    ASSERT_TRUE(ColoringScene::getInfoFromReplayFile(file, &hd, &width, &height, &undo, &layers));
    // The head says hd=0, but the recorded 1536 x 2048 canvas decides and the answer is 1.
    EXPECT_EQ(hd, 1);
    EXPECT_EQ(width, 1536);
    EXPECT_EQ(height, 2048);
    // A recorded undo of 0 counts as not given, and the head's 6 takes its place.
    EXPECT_EQ(undo, 6);
    EXPECT_EQ(layers, 12);

    // A head alone is not enough.
    writeReplay(file, {"hd=1", "head_undo=6", "size=none"});
    EXPECT_FALSE(ColoringScene::getInfoFromReplayFile(file, &hd, &width, &height, &undo, &layers));
    // A file that doesn't exist gives the same false as one without a size, so the caller can't
    // tell the two apart from the result.
    EXPECT_FALSE(ColoringScene::getInfoFromReplayFile(m_dir.path() + "/none.data", &hd, &width,
                                                      &height, &undo, &layers));
}

} // namespace
