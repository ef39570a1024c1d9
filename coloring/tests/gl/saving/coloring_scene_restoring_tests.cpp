// Opening a saved picture: the lists and images are written by other programs (plistlib and
// Pillow, coloring/tests/saved_picture.py), the restored layers read back from their textures,
// and hashlib proves that opening a damaged picture changes no file.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/shell/app_shell.h"
#include "app/shell/loading.h"
#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/ref.h"
#include "engine/image/image.h"
#include "engine/io/notification_center.h"
#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

using coloringtest::ColoringSceneGLTest;

// Kept equal to saved_picture.py's pattern_pixel.
std::array<uint8_t, 4> patternPixel(int x, int y, int seed) {
    // Alpha runs from 64 to 255, so a painted pixel can't be mistaken for an empty one. Red, green
    // and blue are capped at alpha, as premultiplied colour requires. For x 1, y 0, seed 1: alpha
    // is 64 + 16 = 80, red 38, green 8, blue 1 ^ 0 ^ 1 = 0.
    const int a = 64 + (x * 3 + y * 7 + seed * 13) % 192;
    const int r = std::min((x * 37 + y * 11 + seed) % 256, a);
    const int g = std::min((x * 5 + y * 29 + seed * 3) % 256, a);
    const int b = std::min((x ^ y ^ seed) % 256, a);
    return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

// Makes a JSON string for the plan file. Just the quote, the backslash and the line feed are
// escaped; other control characters go in as they are, so a text with a tab would not give valid
// JSON.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A crop box in canvas pixels, origin bottom left; 0 x 0 is the whole canvas.
struct Box {
    // A width of 0 is what expectCanvas tests for; layerEntry writes the zeros out like other
    // numbers.
    int x = 0, y = 0, w = 0, h = 0;
};

// One "layer" entry, every value a string as the save writes them.
std::string layerEntry(int type, int no, const Box& box, const std::string& more = "") {
    // `more` is pasted in before the closing brace, so it has to start with a comma: ",
    // \"visible\": \"0\"".
    return "{\"type\": \"" + std::to_string(type) + "\", \"no\": \"" + std::to_string(no) +
           "\", \"rx\": \"" + std::to_string(box.x) + "\", \"ry\": \"" + std::to_string(box.y) +
           "\", \"rw\": \"" + std::to_string(box.w) + "\", \"rh\": \"" + std::to_string(box.h) +
           "\"" + more + "}";
}

// `body` is the inside of the top dictionary, without its braces. The name is taken inside the
// saved folder, whereas textFile takes a path from the test's root folder and its callers write
// "saved/" themselves.
std::string listFile(const std::string& name, const std::string& body) {
    return "{\"path\": " + quoted("saved/" + name) + ", \"plist\": {" + body + "}}";
}

// Width and height are those of the image itself and need not agree with the box in the list; the
// bad-picture cases rely on that. `more` adds further keys and starts with a comma, as in
// layerEntry.
std::string imageFile(const std::string& name, int width, int height, int seed,
                      const std::string& more = "") {
    return "{\"path\": " + quoted("saved/" + name) +
           ", \"image\": {\"width\": " + std::to_string(width) +
           ", \"height\": " + std::to_string(height) + ", \"seed\": " + std::to_string(seed) +
           more + "}}";
}

std::string textFile(const std::string& name, const std::string& text) {
    return "{\"path\": " + quoted(name) + ", \"text\": " + quoted(text) + "}";
}

// The separator depends on whether anything has been written yet: {"a", "b"} gives "a, b", and an
// empty list gives an empty string. An empty first item would therefore leave no comma behind it.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        out += (out.empty() ? "" : ", ") + item;
    }
    return out;
}

// The tests built on this write a saved folder with writeFiles, open the scene on it and compare
// layers, records and files with what was written. The pattern's seed tells which image file a
// layer's pixels came from.
class Restore : public ColoringSceneGLTest {
protected:
    // Boxes and whole-canvas images depend on the canvas size, which is known only once a scene is
    // open, so one is opened and dropped before the test body runs.
    Restore() {
        // The canvas picture 1 gets; the probe's own files go.
        ColoringScene* probe = open();
        width = static_cast<int>(probe->canvasSize.width);
        height = static_cast<int>(probe->canvasSize.height);
        director()->replaceScene(eng::Scene::create());
        // The folder is emptied after this frame, not before, so whatever the probe writes until
        // then goes too. Clearing the call log at the end keeps the probe's calls out of the
        // tests' calls() checks.
        stepFrame();
        std::filesystem::remove_all(m_dir.file("saved"));
        std::filesystem::create_directories(m_dir.file("saved"));
        AppCallLog::clear();
    }

    // The text of the script, not its path, is what runPython is handed; its first argument picks
    // the job, "write" or "hash".
    static std::string script() {
        return hltest::readFile(hltest::sourceDir() + "/coloring/tests/saved_picture.py");
    }

    // The plan lies beside the saved folder, not in it, so it never enters the fingerprint. A
    // failed ASSERT leaves just this helper: the test body runs on, and its later failures may be
    // mere consequences.
    void writeFiles(const std::vector<std::string>& files) {
        hltest::writeFile(m_dir.file("plan.json"), "{\"root\": " + quoted(m_dir.path()) +
                                                       ", \"files\": [" + joined(files) + "]}");
        const hltest::CommandResult result =
            hltest::runPython(script(), {"write", m_dir.file("plan.json")});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // One text standing for the saved folder's state: equal before and after means no file was
    // changed. EXPECT is used because ASSERT can't leave a function that returns a value.
    std::string fingerprint() {
        const hltest::CommandResult result =
            hltest::runPython(script(), {"hash", m_dir.file("saved")});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    // The canvas holds the pattern of `seed` inside the box and nothing outside it.
    void expectCanvas(eng::Node* node, const Box& given, int seed) {
        auto* canvas = dynamic_cast<TZCanvas*>(node);
        ASSERT_NE(canvas, nullptr);
        // From here on the box has its real size, so the inside test below needs no special case
        // for the whole canvas.
        const Box box = given.w == 0 ? Box{0, 0, width, height} : given;
        eng::Ref<eng::Image> image = eng::adopted(canvas->getCanvasImageNew(true, false));
        ASSERT_TRUE(image);
        int wrong = 0;
        std::string first;
        for (int t = 0; t < height; ++t) {
            // The image is read from its top row while boxes count from the bottom, so the row is
            // turned over: in a canvas 100 high, t = 0 is y = 99.
            const int y = height - 1 - t;
            for (int x = 0; x < width; ++x) {
                std::array<uint8_t, 4> expected{};
                if (x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h) {
                    // The pattern starts at the box's top left corner. For a box with y 7 and h
                    // 40, canvas row 46 is pattern row 0 and canvas row 7 is pattern row 39, so a
                    // layer restored upside down or shifted does not match. Pixels outside the box
                    // keep the expected value of four zeros.
                    expected = patternPixel(x - box.x, box.y + box.h - 1 - y, seed);
                }
                const eng::Color4B got = hltest::pixelOf(image.get(), x, t);
                // The right side of && is evaluated for wrong pixels alone, so each of them is
                // counted but only the first is noted. One EXPECT after the loops then reports
                // them all, instead of one failure per pixel.
                if (std::array<uint8_t, 4>{got.r, got.g, got.b, got.a} != expected &&
                    wrong++ == 0) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(t) + ")";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first << " (x, row from the top)";
    }

    // Empty means every byte is zero, alpha included. The cast is unchecked, so the node has to be
    // a TZCanvas.
    static bool isEmpty(eng::Node* node) {
        eng::Ref<eng::Image> image =
            eng::adopted(static_cast<TZCanvas*>(node)->getCanvasImageNew(true, false));
        const unsigned char* data = image->getData();
        return std::all_of(data, data + image->getDataLen(),
                           [](unsigned char b) { return b == 0; });
    }

    // The first match in layer order; -1 takes any number. The pointer leads into scene->layers,
    // so it is good only while that list and the scene stay as they are. No match gives null.
    static const CanvasLayerInfo* layerOfType(ColoringScene* scene, CanvasLayerType type,
                                              int number = -1) {
        for (const CanvasLayerInfo& layer : scene->layers) {
            if (layer.type == type && (number == -1 || layer.number == number)) {
                return &layer;
            }
        }
        return nullptr;
    }

    // The numbers are the ones layerEntry writes: 1 is the default layer, 2 the line art, 4 a
    // custom layer. The order is kept, so comparing the result checks the stacking of the records
    // as well.
    static std::vector<int> typesOf(ColoringScene* scene) {
        std::vector<int> types;
        for (const CanvasLayerInfo& layer : scene->layers) {
            types.push_back(layer.type);
        }
        return types;
    }

    // Canvas size in pixels, set once by the constructor; also the size an image needs when its
    // layer's box is 0 x 0.
    int width = 0;
    int height = 0;
};

// The boxes differ in place and size and none is square, so swapped axes, a wrong origin or two
// exchanged layers would show up. Each image has its own seed for the same reason. The list also
// mixes layers with and without optional keys, which checks that one layer's values don't leak
// into the next.
TEST_F(Restore, LayersComeBackIntoTheirBoxesUprightWithTheirBytesAndProperties) {
    const Box defaultBox{5, 7, 30, 40};
    const Box lineBox{3, height - 20, 16, 12};
    const Box skyBox{width - 50, height - 60, 45, 33};
    writeFiles({
        listFile("001.plist",
                 "\"lastPubTime\": \"1234567890\", \"layer\": [" +
                     joined({layerEntry(1, -1, defaultBox),
                             layerEntry(2, -1, lineBox, ", \"visible\": \"0\""),
                             layerEntry(4, 3, {}, ", \"zorder\": \"230\""),
                             layerEntry(4, 5, skyBox,
                                        ", \"name\": \"Sky\", \"opacity\": \"128\", \"blend\": "
                                        "\"2\", \"clippingMask\": \"1\", \"lockedOpacity\": "
                                        "\"1\", \"bucketSource\": \"1\", \"locked\": \"0\""),
                             layerEntry(3, -1, {})}) +
                     "]"),
        imageFile("001.png", defaultBox.w, defaultBox.h, 1),
        imageFile("001_line.png", lineBox.w, lineBox.h, 2),
        imageFile("001-3.png", width, height, 3),
        imageFile("001-5.png", skyBox.w, skyBox.h, 5),
    });
    ColoringScene* scene = open();
    EXPECT_FALSE(scene->restoredFromTemp);
    EXPECT_FALSE(scene->pictureUnreadable);
    // An opened picture must not be treated as a new one: no line art drawn afresh, no clear
    // command added to the replay and no forced save during opening.
    EXPECT_TRUE(calls({"initCanvasLine", "addRecordReplayCmdClear", "saveColoringForce"}).empty());
    ASSERT_EQ(typesOf(scene), (std::vector<int>{1, 2, 4, 4, 3}));
    expectCanvas(scene->defaultCanvas, defaultBox, 1);
    expectCanvas(scene->lineArtLayerCanvas, lineBox, 2);
    const CanvasLayerInfo* whole = layerOfType(scene, CanvasLayerTypeCustom, 3);
    const CanvasLayerInfo* sky = layerOfType(scene, CanvasLayerTypeCustom, 5);
    ASSERT_TRUE(whole && sky);
    expectCanvas(whole->canvas, {}, 3);
    expectCanvas(sky->canvas, skyBox, 5);

    const CanvasLayerInfo& line = scene->layers[1];
    EXPECT_FALSE(line.visible);
    EXPECT_FALSE(line.canvas->isVisible());
    EXPECT_EQ(whole->canvas->getZOrder(), 230);
    EXPECT_EQ(sky->name, "Sky");
    EXPECT_EQ(sky->opacity, 128);
    // The record alone is not enough: the sprite that draws the layer has to carry the opacity
    // too, just as the hidden line art above is checked in its record and on its node.
    EXPECT_EQ(static_cast<TZCanvas*>(sky->canvas)->getCanvasSprite()->getOpacity(), 128);
    EXPECT_EQ(sky->blend, CanvasLayerBlendModeScreen);
    EXPECT_TRUE(sky->clippingMask && sky->lockedOpacity && sky->bucketSource);
    EXPECT_FALSE(sky->locked);
    // The record keeps the crop box from the list although the canvas itself is full size.
    EXPECT_EQ((std::array<int, 4>{sky->rx, sky->ry, sky->rw, sky->rh}),
              (std::array<int, 4>{skyBox.x, skyBox.y, skyBox.w, skyBox.h}));
    for (const CanvasLayerInfo& layer : scene->layers) {
        // The layers equal their files on disk, so none of them has to be written by the next
        // save.
        EXPECT_FALSE(layer.dirtyForSave) << layer.type;
    }
    EXPECT_TRUE(scene->defaultCanvasImageStale);
    EXPECT_EQ(scene->currentLayerIndex, 0);
    EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
    EXPECT_EQ(scene->lastPublishTime, 1234567890);
}

// Both lists name the same layers. Layer 2 has an image in both sets, with seed 9 in the temporary
// one and seed 2 in the own one, so seed 9 on the canvas proves which was read. The default layer
// has no temporary image and must fall back to 001.png.
TEST_F(Restore, TheTemporaryListComesFirstAndItsMissingImagesComeFromTheOwnSet) {
    const Box box{2, 2, 20, 10};
    const std::string layers =
        "\"layer\": [" +
        joined({layerEntry(1, -1, box), layerEntry(4, 2, box), layerEntry(3, -1, {})}) + "]";
    writeFiles({listFile("001.plist", layers), listFile("temp_001.plist", layers),
                imageFile("001.png", box.w, box.h, 1), imageFile("001-2.png", box.w, box.h, 2),
                imageFile("temp_001-2.png", box.w, box.h, 9)});
    ColoringScene* scene = open();
    EXPECT_TRUE(scene->restoredFromTemp);
    const CanvasLayerInfo* custom = layerOfType(scene, CanvasLayerTypeCustom, 2);
    ASSERT_NE(custom, nullptr);
    expectCanvas(custom->canvas, box, 9);
    // Pixels from a temporary image are not yet in the own set, so the layer stays marked for the
    // next full save. The default layer came from the own file and is not marked.
    EXPECT_TRUE(custom->dirtyForSave);
    expectCanvas(scene->defaultCanvas, box, 1);
    EXPECT_FALSE(layerOfType(scene, CanvasLayerTypeDefault)->dirtyForSave);
}

// The list is readable but has no "layer" key, so the default, line-art and third layer made at
// set-up stay, and drawing starts on the default one.
TEST_F(Restore, AListWithoutLayersKeepsTheSetUpOnes) {
    writeFiles({listFile("001.plist", "\"bg\": \"nil.png\"")});
    ColoringScene* scene = open();
    EXPECT_EQ(typesOf(scene), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scene->targetCanvas, scene->defaultCanvas);
}

TEST_F(Restore, BackgroundValues) {
    struct Case {
        // Written as the list's "bg" value. The values starting with "_bg" are endings, joined to
        // the picture's own file name: "_bg.jpg" becomes temp_001_bg.jpg or 001_bg.jpg.
        const char* value;
        std::vector<std::string> files;
        // The sprite's name afterwards (relative to the saved folder when it starts with "/").
        std::string name;
        // Must stand before paperShown, whose default is worked out from it; members are
        // initialised in the order they are declared. A row that gives only four values has the
        // paper shown exactly when the picture is not.
        bool pictureShown;
        // Start-up's choice 1 hid the paper; only a background that is set shows it again.
        bool paperShown = !pictureShown;
    };
    const Case cases[] = {
        {"nil.png", {}, "nil.png", false},
        {"", {}, "nil.png", false},
        {"gradient:10,20,30-200,100,0", {}, "gradient:10,20,30-200,100,0", true},
        {"_bg.jpg",
         {imageFile("temp_001_bg.jpg", 8, 8, 0, ", \"mode\": \"RGB\"")},
         "/temp_001_bg.jpg",
         true},
        {"_bg.jpg", {imageFile("001_bg.jpg", 8, 8, 0, ", \"mode\": \"RGB\"")}, "/001_bg.jpg", true},
        // A missing file is ignored.
        {"_bg.png", {}, "nil.png", false, false},
        {"imgs/coloring/paperTile.png", {}, "imgs/coloring/paperTile.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The folder starts empty for each row, or an image left by the row before could be found
        // in place of a missing one. The list is always the temporary one, so the 001_bg.jpg row
        // also covers the fall back to the own set.
        std::filesystem::remove_all(m_dir.file("saved"));
        std::vector<std::string> files = c.files;
        files.push_back(listFile("temp_001.plist", std::string("\"bg\": ") + quoted(c.value)));
        writeFiles(files);
        ColoringScene* scene = open();
        const std::string expected =
            c.name[0] == '/' ? TZUtils::getWritableFolderPath("saved") + c.name : c.name;
        EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), expected);
        EXPECT_EQ(scene->backgroundSprite->isVisible(), c.pictureShown);
        EXPECT_EQ(scene->paperTile->isVisible(), c.paperShown);
        // The remembered values follow the picture alone. For the missing _bg.png the paper is
        // hidden on the screen, yet it is remembered as visible.
        EXPECT_EQ(scene->rememberedBgVisible, c.pictureShown);
        EXPECT_EQ(scene->rememberedPaperTileVisible, !c.pictureShown);
    }
    // The visibility keys have the last word.
    std::filesystem::remove_all(m_dir.file("saved"));
    // The gradient by itself would show the picture and hide the paper; the two keys ask for the
    // opposite, so the result can come only from them.
    writeFiles({listFile("001.plist", "\"bg\": \"gradient:1,2,3-4,5,6\", \"bgVisible\": \"0\", "
                                      "\"bgTileVisible\": \"1\"")});
    ColoringScene* scene = open();
    EXPECT_FALSE(scene->backgroundSprite->isVisible());
    EXPECT_TRUE(scene->paperTile->isVisible());
}

// A painting, as its first tool (the pen) keeps the current layer; the fill tool, which line art
// starts with, would take drawing back to the default layer.
TEST_F(Restore, AHiddenDefaultLayerHandsTheCurrentLayerToTheFirstVisibleCustomOne) {
    ColoringScene::s_coloringNo = 100001;
    writeFiles({listFile("100001.plist", "\"layer\": [" +
                                             joined({layerEntry(1, -1, {}, ", \"visible\": \"0\""),
                                                     layerEntry(4, 1, {}, ", \"visible\": \"0\""),
                                                     layerEntry(4, 2, {}), layerEntry(3, -1, {})}) +
                                             "]")});
    ColoringScene* scene = open();
    // Index 0 is the hidden default layer and index 1 a hidden custom one, so index 2 is the first
    // visible custom layer. Its entry has no "name", and the label checked below is the name it
    // shows.
    EXPECT_EQ(scene->currentLayerIndex, 2);
    EXPECT_EQ(scene->targetCanvas, scene->layers[2].canvas);
    // Its name is shown.
    ASSERT_NE(scene->layerNameLabel, nullptr);
    EXPECT_EQ(scene->layerNameLabel->getString(), "Layer 2");
}

// Each damaged picture opens with the result the bad-input rules give, a log line, and no file
// of the folder created or changed.
TEST_F(Restore, BadSavedPicturesAreRefusedPieceByPieceAndNothingIsWritten) {
    // Stands beside the saved folder. The first case really writes an image there, so the
    // background is refused for its place and not because the file is missing.
    const std::string outside = m_dir.file("outside.png");
    // One damaged picture: `files` builds the plan entries, `log` is a fragment of the expected
    // message, and `check` looks at the scene after a second of running. `files` is a function so
    // that it can use the canvas size, and each case builds its list only when its turn comes.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(Restore&)> files;
        const char* log;
        std::function<void(Restore&, ColoringScene*)> check;
    };
    auto list = [](const std::string& body) { return listFile("001.plist", body); };
    auto layersOf = [](const std::vector<std::string>& entries) {
        return "\"layer\": [" + joined(entries) + "]";
    };
    auto noBackground = [](Restore&, ColoringScene* scene) {
        EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "nil.png");
    };
    // A refused image leaves its layer in place but blank; the layer itself is not dropped.
    auto defaultEmpty = [](Restore& test, ColoringScene* scene) {
        EXPECT_TRUE(test.isEmpty(scene->defaultCanvas));
    };
    const Case cases[] = {
        {"absolute background outside the folder",
         [&](Restore&) {
             return std::vector<std::string>{list("\"bg\": " + quoted(outside)),
                                             "{\"path\": \"outside.png\", \"image\": {\"width\": "
                                             "4, \"height\": 4}}"};
         },
         "lies outside the picture's folder", noBackground},
        {"relative background with ..",
         [&](Restore&) { return std::vector<std::string>{list("\"bg\": \"../../x.png\"")}; },
         "lies outside the picture's folder", noBackground},
        {"sticker /etc/hosts",
         [&](Restore&) {
             return std::vector<std::string>{list("\"topper\": [{\"file\": \"/etc/hosts\"}]")};
         },
         "sticker \"/etc/hosts\" lies outside",
         [](Restore&, ColoringScene* scene) { EXPECT_TRUE(scene->stickers.empty()); }},
        {"crop box past the canvas",
         [&](Restore&) {
             return std::vector<std::string>{
                 list(layersOf({layerEntry(1, -1, {width - 5, 0, 10, 10})})),
                 imageFile("001.png", 10, 10, 1)};
         },
         "does not fit", defaultEmpty},
        {"image of the wrong size",
         [&](Restore&) {
             // A 0 x 0 box asks for an image of the whole canvas, and 10 x 10 is not that size.
             return std::vector<std::string>{list(layersOf({layerEntry(1, -1, {})})),
                                             imageFile("001.png", 10, 10, 1)};
         },
         "does not fit", defaultEmpty},
        {"truncated PNG",
         [&](Restore&) {
             return std::vector<std::string>{
                 list(layersOf({layerEntry(1, -1, {0, 0, 30, 30})})),
                 imageFile("001.png", 30, 30, 1, ", \"truncate\": 200")};
         },
         "cannot be decoded", defaultEmpty},
        {"truncated line-art image",
         [&](Restore&) {
             return std::vector<std::string>{
                 list(layersOf({layerEntry(1, -1, {}), layerEntry(2, -1, {0, 0, 30, 30})})),
                 imageFile("001_line.png", 30, 30, 1, ", \"truncate\": 300")};
         },
         "cannot be decoded",
         [](Restore&, ColoringScene* scene) {
             // Drawn anew from the line art.
             EXPECT_TRUE(lineArtShown(scene));
         }},
        {"type 9",
         [&](Restore&) {
             return std::vector<std::string>{
                 list(layersOf({layerEntry(1, -1, {}), layerEntry(9, -1, {})}))};
         },
         "layer type 9 skipped",
         [](Restore&, ColoringScene* scene) { EXPECT_EQ(typesOf(scene), (std::vector<int>{1})); }},
        {"a second default layer",
         [&](Restore&) {
             // The good entry after the duplicate shows that skipping one layer does not end the
             // reading of the list.
             return std::vector<std::string>{list(
                 layersOf({layerEntry(1, -1, {}), layerEntry(1, -1, {}), layerEntry(3, -1, {})}))};
         },
         "a second layer of type 1 skipped",
         [](Restore&, ColoringScene* scene) {
             EXPECT_EQ(typesOf(scene), (std::vector<int>{1, 3}));
         }},
        {"300 custom layers",
         [&](Restore&) {
             std::vector<std::string> entries{layerEntry(1, -1, {})};
             for (int k = 1; k <= 300; ++k) {
                 entries.push_back(layerEntry(4, k, {}));
             }
             return std::vector<std::string>{list(layersOf(entries))};
         },
         "custom layers over the limit",
         [](Restore&, ColoringScene* scene) {
             // The default layer does not count towards the limit, hence the 1 added to it.
             EXPECT_EQ(scene->layers.size(), 1u + scene->maxCustomLayers);
         }},
        {"1000 stickers",
         [&](Restore&) {
             std::vector<std::string> stickers(1000,
                                               "{\"file\": \"imgs/coloring/topper/big/002.png\"}");
             return std::vector<std::string>{list("\"topper\": [" + joined(stickers) + "]")};
         },
         "stickers over the limit of 256",
         [](Restore&, ColoringScene* scene) { EXPECT_EQ(scene->stickers.size(), 256u); }},
        {"opacity 300",
         [&](Restore&) {
             return std::vector<std::string>{
                 list(layersOf({layerEntry(1, -1, {}, ", \"opacity\": \"300\"")}))};
         },
         "layer opacity 300 taken as 255",
         [](Restore&, ColoringScene* scene) { EXPECT_EQ(scene->layers[0].opacity, 255); }},
        {"blend 7",
         [&](Restore&) {
             return std::vector<std::string>{
                 list(layersOf({layerEntry(1, -1, {}, ", \"blend\": \"7\"")}))};
         },
         "blend mode 7 is none of ours",
         [](Restore&, ColoringScene* scene) {
             EXPECT_EQ(scene->layers[0].blend, CanvasLayerBlendModeNormal);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_dir.file("saved"));
        writeFiles(c.files(*this));
        hltest::writeFile(m_dir.file("saved/001_replay.data"), "");
        // The replay data is put in place before the fingerprint is taken, so it is among the
        // files that have to stay unchanged.
        writeReplayHead(m_dir.file("saved/001_replay.data"), 229);
        const std::string before = fingerprint();
        // Has to exist before open(), as the messages are logged while the picture is being read.
        hltest::LogCapture logs;
        ColoringScene* scene = open();
        // Gives the running scene a second of frames in which a late write would happen, so the
        // fingerprint below covers more than the opening itself.
        stepSeconds(1);
        // A damaged piece costs only that piece. The picture counts as unreadable when no list can
        // be read, which the last Restore test covers.
        EXPECT_FALSE(scene->pictureUnreadable);
        EXPECT_TRUE(logs.containsFragment(c.log));
        c.check(*this, scene);
        EXPECT_EQ(fingerprint(), before);
    }
}

// Two sorts of damage: text that is no XML at all, and a well-formed property list whose root is
// an array instead of a dictionary. Both must lead to 001.plist, and the seed 1 pixels prove that
// its layer was really restored.
TEST_F(Restore, AnUnreadableTemporaryListGivesWayToTheOwnOne) {
    const std::string layers = "\"layer\": [" + layerEntry(1, -1, {0, 0, 4, 4}) + "]";
    for (const char* damaged :
         {"this is not XML", "<?xml version=\"1.0\"?><plist><array/></plist>"}) {
        SCOPED_TRACE(damaged);
        std::filesystem::remove_all(m_dir.file("saved"));
        writeFiles({textFile("saved/temp_001.plist", damaged), listFile("001.plist", layers),
                    imageFile("001.png", 4, 4, 1)});
        hltest::LogCapture logs;
        ColoringScene* scene = open();
        EXPECT_FALSE(scene->pictureUnreadable);
        EXPECT_FALSE(scene->restoredFromTemp);
        EXPECT_TRUE(logs.containsFragment("temp_001.plist is no readable property list"));
        expectCanvas(scene->defaultCanvas, {0, 0, 4, 4}, 1);
    }
}

TEST_F(Restore, WithNoReadableListTheSceneShowsTheErrorAndLeavesWritingNothing) {
    // First an own list cut off inside a key, with no temporary one to turn to; then both lists
    // present and both unreadable, the temporary one being empty.
    const std::vector<std::string> cases[] = {
        {textFile("saved/001.plist", "<plist><dict><key>")},
        {textFile("saved/001.plist", "garbage, no list"), textFile("saved/temp_001.plist", "")},
    };
    for (const std::vector<std::string>& files : cases) {
        SCOPED_TRACE(files.size());
        std::filesystem::remove_all(m_dir.file("saved"));
        writeFiles(files);
        writeReplayHead(m_dir.file("saved/001_replay.data"), 229);
        const std::string before = fingerprint();
        // What the case before left behind is wiped: old messages would spoil the count of one
        // below, and the scene number is set to 0 so that kBackSceneNo can only come from this
        // opening.
        keys.clearRequests();
        AppCallLog::clear();
        Loading::s_nextSceneNo = 0;
        ColoringScene* scene = open();
        EXPECT_TRUE(scene->pictureUnreadable);
        EXPECT_TRUE(
            calls({"initCanvasLine", "addRecordReplayCmdClear", "initCollPaintCanvas"}).empty());
        // The toolbar's entrance never began.
        EXPECT_FALSE(scene->bottomToolbar->isVisible());
        const std::vector<apptest::PlatformRequest> shown = keys.replies(TZUtils::kActionMessage);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].parameter, "Error|This picture cannot be opened.");
        EXPECT_EQ(Loading::s_nextSceneNo, ColoringScene::kBackSceneNo);
        // Neither going to the background nor the automatic save writes over the files.
        eng::NotificationCenter::getInstance()->postNotification(
            AppShell::kNotificationDidEnterBackground);
        // So long since the last save that time can't be what holds the automatic save back; the
        // update right after it gives the save its chance.
        scene->secondsSinceSave = 1e6f;
        scene->update(0.1f);
        stepSeconds(1);
        EXPECT_EQ(fingerprint(), before);
    }
}

// A picture saved by the save and opened by a new scene is the same picture: every layer's
// bytes, the layer records, the stickers and the screen.
class RoundTrip : public Restore {
protected:
    // An asymmetric pattern over the canvas (rows from the bottom as the texture holds them),
    // transparent where (x + y + seed) % 5 is 0.
    void paint(eng::Node* node, int seed) {
        // Starts as all zeros, so the pixels skipped below stay fully transparent.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Whole-number division makes the gaps blocks of 16 x 16 pixels. With seed 1, the
                // block at (64, 0) gives 4 + 0 + 1 = 5 and stays clear, while the one at (0, 0)
                // gives 1 and is painted. Another seed moves the gaps, so lower layers show
                // through the upper ones and the screen depends on their order.
                if ((x / 16 + y / 16 + seed) % 5 == 0) {
                    continue;
                }
                const std::array<uint8_t, 4> p = patternPixel(x, y, seed);
                // The first row in the buffer is the canvas's bottom row, unlike the saved images,
                // whose pattern starts at the top. That does no harm here, as the round trip
                // compares canvas with canvas and never with patternPixel.
                std::copy(p.begin(), p.end(), &pixels[(static_cast<size_t>(y) * width + x) * 4]);
            }
        }
        ASSERT_TRUE(static_cast<TZCanvas*>(node)->updateWithImageData(
            pixels.data(), 0, 0, width, height, 0, false, 0, false, false));
    }

    static std::string bytesOf(eng::Node* node) {
        eng::Ref<eng::Image> image =
            eng::adopted(static_cast<TZCanvas*>(node)->getCanvasImageNew(true, false));
        return std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
    }

    // The picture: the default and line-art layers painted, two custom layers with their
    // properties, two stickers.
    void makePicture(ColoringScene* scene) {
        // Each layer gets its own seed, so two layers swapped by the save or the opening would
        // differ in their bytes.
        paint(scene->defaultCanvas, 1);
        paint(scene->lineArtLayerCanvas, 2);
        CanvasLayerInfo* screen = nullptr;
        ASSERT_GE(scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &screen), 0);
        paint(screen->canvas, 3);
        screen->opacity = 128;
        // The record is changed directly, so the sprite has to be told as well; otherwise the
        // screen taken before the save would not match the record that is saved. The same goes for
        // `visible` and setVisible below.
        static_cast<TZCanvas*>(screen->canvas)->getCanvasSprite()->setOpacity(128);
        screen->blend = CanvasLayerBlendModeScreen;
        screen->clippingMask = true;
        screen->name = "Screen";
        // By now everything about the first custom layer is set, so nothing depends on `screen`
        // staying good once the list of layers grows.
        CanvasLayerInfo* locked = nullptr;
        ASSERT_GE(scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &locked), 0);
        paint(locked->canvas, 4);
        locked->lockedOpacity = true;
        locked->bucketSource = true;
        locked->visible = false;
        locked->canvas->setVisible(false);
        TZSprite* first = scene->createTopper("imgs/coloring/topper/big/001.png", nullptr);
        TZSprite* second = scene->createTopper("imgs/coloring/topper/big/003.png", nullptr);
        ASSERT_TRUE(first && second);
        first->setPosition({120, 300});
        // Scale, rotation and flip are spread over the two stickers with values away from the
        // usual ones, so a property lost on the way shows up in the sticker lines.
        first->setScale(0.75f);
        second->setPosition({500, 800});
        second->setRotation(30);
        second->setFlipX(true);
        // The pixels and records were changed behind the scene's back, so the canvases are marked
        // by hand. It comes last, once both custom layers exist, so that they are marked too.
        scene->setAllCanvasDirty();
        scene->setAllCanvasRenderDirty();
    }

    struct Picture {
        // Runs parallel to `layers` and `zOrders`: the same index means the same layer. The
        // decorations layer has an empty string, which keeps the indexes in step.
        std::vector<std::string> bytes;
        // Their canvases go with the scene: only the values are compared.
        std::vector<CanvasLayerInfo> layers;
        std::vector<int> zOrders;
        std::vector<std::string> stickers;
        std::string screen;
    };

    // Copies everything out of the scene by value, because the scene is gone by the time
    // expectSame compares. The screen is read last, after a fresh frame has been drawn.
    Picture pictureOf(ColoringScene* scene) {
        Picture picture;
        for (const CanvasLayerInfo& layer : scene->layers) {
            picture.layers.push_back(layer);
            picture.zOrders.push_back(layer.canvas->getZOrder());
            // The decorations layer is not read as a canvas, since bytesOf casts without checking;
            // its content is recorded through the stickers instead.
            picture.bytes.push_back(
                layer.type == CanvasLayerTypeDecorations ? std::string() : bytesOf(layer.canvas));
        }
        for (eng::Node* node : scene->stickers) {
            auto* sticker = static_cast<TZSprite*>(node);
            char line[200];
            // Rounded to two or three decimals, so a tiny difference from writing numbers as text
            // and reading them back does not count as a change. The flip comes out as 0 or 1.
            std::snprintf(line, sizeof line, "%s %.2f %.2f %.3f %.3f %.2f %d",
                          sticker->getSpriteFileName().c_str(), sticker->getPositionX(),
                          sticker->getPositionY(), sticker->getScaleX(), sticker->getScaleY(),
                          sticker->getRotation(), sticker->isFlipX());
            picture.stickers.push_back(line);
        }
        stepFrame();
        eng::Image* frame = readFrame();
        picture.screen.assign(reinterpret_cast<const char*>(frame->getData()), frame->getDataLen());
        return picture;
    }

    static void expectSame(const Picture& saved, const Picture& opened) {
        // An ASSERT, because the loop uses the same index in both pictures and would run past the
        // end of a shorter list.
        ASSERT_EQ(opened.layers.size(), saved.layers.size());
        for (size_t i = 0; i < saved.layers.size(); ++i) {
            SCOPED_TRACE(i);
            const CanvasLayerInfo& a = saved.layers[i];
            const CanvasLayerInfo& b = opened.layers[i];
            EXPECT_EQ(b.type, a.type);
            EXPECT_EQ(b.number, a.number);
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.visible, a.visible);
            EXPECT_EQ(b.opacity, a.opacity);
            EXPECT_EQ(b.blend, a.blend);
            EXPECT_EQ(b.clippingMask, a.clippingMask);
            EXPECT_EQ(b.lockedOpacity, a.lockedOpacity);
            EXPECT_EQ(b.locked, a.locked);
            EXPECT_EQ(b.bucketSource, a.bucketSource);
            EXPECT_EQ(opened.zOrders[i], saved.zOrders[i]);
            // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps the raw bytes of a whole canvas
            // out of the failure message. The screen below is handled the same way.
            EXPECT_TRUE(opened.bytes[i] == saved.bytes[i]) << "layer bytes differ";
        }
        EXPECT_EQ(opened.stickers, saved.stickers);
        EXPECT_TRUE(opened.screen == saved.screen) << "the screen differs";
    }
};

// The full save, and the temporary one, whose layers wait for a full save once opened.
TEST_F(RoundTrip, ASavedPictureOpensAsTheSamePicture) {
    for (const bool temporary : {false, true}) {
        SCOPED_TRACE(temporary ? "temporary save" : "full save");
        // Without this the second round would find the full save of the first, and images missing
        // from the temporary save could be filled in from it unnoticed.
        std::filesystem::remove_all(m_dir.file("saved"));
        ColoringScene* scene = open();
        makePicture(scene);
        // Taken before the save, so a save that altered the scene could not hide it by altering
        // both sides of the comparison.
        const Picture saved = pictureOf(scene);
        ASSERT_TRUE(scene->saveColoringSceneStatusToFile(temporary));
        ColoringScene* opened = open();
        EXPECT_EQ(opened->restoredFromTemp, temporary);
        expectSame(saved, pictureOf(opened));
        // Made by the sticker tool's own maker, so they take touches in that tool alone.
        for (eng::Node* sticker : opened->stickers) {
            EXPECT_EQ(sticker->getParent(), opened->decorationLayer);
        }
        for (const CanvasLayerInfo& layer : opened->layers) {
            // After a full save every layer is clean. After a temporary one each layer but the
            // decorations is still to be written to the own set, so it opens marked.
            EXPECT_EQ(layer.dirtyForSave, temporary && layer.type != CanvasLayerTypeDecorations)
                << layer.type;
        }
    }
}

} // namespace
