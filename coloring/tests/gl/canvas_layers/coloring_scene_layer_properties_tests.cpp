// The properties of one layer on the running scene: the hide and clipping checks, mirroring by
// pixels on an asymmetric fixture, flipping the whole picture, the exclusive bucket source, the
// background copied into a layer, and the replay player's side fed crafted records.

#include "coloring/tests/gl/layer_fixture.h"

#include "coloring/saving/replay_commands.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/gl/texture2d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using coloringtest::KindsOnly;
using coloringtest::LayerGLTest;

using namespace coloringtest::layerkinds;

using LayerProperties = LayerGLTest;

// Canvas rows (bottom first) that differ in every row and column: no mirror leaves them as they
// were.
Bytes asymmetric(int w, int h) {
    Bytes pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The row offset is computed as size_t, so a large canvas can't overflow an int.
            unsigned char* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            // The left third is opaque and the rest has alpha 128, and the colors below are
            // multiplied by alpha / 255. At w = 300 and x = 150 the red is 127 before and 63
            // after, so no color exceeds its alpha.
            const unsigned char a = x < w / 3 ? 255 : 128;
            p[0] = static_cast<unsigned char>((x * 255 / w) * a / 255);
            p[1] = static_cast<unsigned char>((y * 255 / h) * a / 255);
            // This channel mixes x and y, so that a swap of rows or columns changes it either way.
            p[2] = static_cast<unsigned char>(((x + 2 * y) % 200) * a / 255);
            p[3] = a;
        }
    }
    return pixels;
}

// Works out the expected picture on the CPU, apart from the scene's own flip. Each output pixel is
// fetched from its mirror position: at w = 4 a horizontal mirror reads columns 3, 2, 1, 0. With
// horizontal false the rows are reversed, which also turns a bottom-first image into a top-first
// one. Applied twice it gives the input back.
Bytes mirrored(const Bytes& pixels, int w, int h, bool horizontal) {
    Bytes out(pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int fromX = horizontal ? w - 1 - x : x;
            const int fromY = horizontal ? y : h - 1 - y;
            for (int k = 0; k < 4; ++k) {
                out[(static_cast<size_t>(y) * w + x) * 4 + k] =
                    pixels[(static_cast<size_t>(fromY) * w + fromX) * 4 + k];
            }
        }
    }
    return out;
}

TEST_F(LayerProperties, TheLastShownPaintLayerOfALineArtPictureStaysShown) {
    // The default layer is the only paint layer here, so hiding it is refused, while the line-art
    // layer doesn't count as one and may go.
    ColoringScene* scene = openPicture(1);
    ASSERT_EQ(types(scene), (std::vector<CanvasLayerType>{D, L, X}));
    EXPECT_FALSE(scene->toggleCanvasLayerVisible(0, true));
    EXPECT_TRUE(scene->layers[0].visible);
    EXPECT_TRUE(scene->toggleCanvasLayerVisible(1, true));
    EXPECT_FALSE(scene->layers[1].visible);
    EXPECT_FALSE(scene->lineArtLayerCanvas->isVisible());
    // The layer is already hidden, so nothing changes and the call returns false. The next call
    // shows it again with the last argument false and writes no record, which leaves the one
    // record of the toggle in the list below.
    EXPECT_FALSE(scene->showHideCanvasLayer(1, false, true));
    EXPECT_TRUE(scene->showHideCanvasLayer(1, true, false));
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 26, "layer": 1, "visible": 0}])");
    // With a second paint layer shown the default layer may go; a photo's never.
    addPaintedLayer(scene, {1, 2, 3, 255});
    EXPECT_TRUE(scene->toggleCanvasLayerVisible(0, false));
    scene->isPhotoPaint = true;
    EXPECT_FALSE(scene->canHideCanvasLayer(0));
    EXPECT_FALSE(scene->toggleCanvasLayerVisible(0, false));
    scene->isPhotoPaint = false;
}

TEST_F(LayerProperties, ClippingChecks) {
    // A layer directly over the decorations is judged by what lies under them. {D, L, X, C} passes
    // at index 3, {X, C, D} fails at 1 because nothing lies below the decorations, and {D, X, C}
    // fails at 2 when the layer below them is a photo. The line-art layer may carry a clipped
    // layer but can't be clipped itself.
    ColoringScene* scene = openPicture(1);
    struct Case {
        const char* name;
        bool photo;
        std::vector<CanvasLayerType> kinds;
        int index;
        bool allowed;
    } cases[] = {
        {"bottom layer", false, {C, D, X}, 0, false},
        {"photo default", true, {C, D, X}, 1, false},
        {"line art", false, {D, L, X}, 1, false},
        {"decorations", false, {D, C, X}, 2, false},
        {"over the photo", true, {D, C, X}, 1, false},
        {"over the decorations at 1", false, {X, C, D}, 1, false},
        {"over the decorations, line art under", false, {D, L, X, C}, 3, true},
        {"over the decorations, photo under", true, {D, X, C}, 2, false},
        {"over a custom layer", false, {D, C, C, X}, 2, true},
        {"over the default", false, {D, C, X}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->isPhotoPaint = c.photo;
        KindsOnly list(scene, c.kinds);
        // Cleared for each case, so that the count below shows exactly one message for a refusal
        // and none for a pass.
        keys.clearRequests();
        EXPECT_EQ(scene->canClippingMaskCanvasLayer(c.index, true), c.allowed);
        EXPECT_EQ(messages().size(), c.allowed ? 0u : 1u);
        if (!c.allowed) {
            EXPECT_EQ(messages()[0], "Info|Can't create clipping mask.");
        }
        // Switching off is always allowed.
        scene->layers[static_cast<size_t>(c.index)].clippingMask = true;
        EXPECT_TRUE(scene->canClippingMaskCanvasLayer(c.index, true));
    }
    scene->isPhotoPaint = false;
    // At 16 units 14 clipped layers are the most.
    const int units = OPENGL_TEXTURE_UNITS_COUNT;
    OPENGL_TEXTURE_UNITS_COUNT = 16;
    std::vector<CanvasLayerType> many{D};
    // Sixteen custom layers are more than the limit allows, so the refusal at index 15 comes from
    // the units and not from the end of the list.
    many.insert(many.end(), 16, C);
    KindsOnly list(scene, many);
    for (int i = 1; i <= 14; ++i) {
        ASSERT_TRUE(scene->canClippingMaskCanvasLayer(i, false)) << i;
        // The check only answers and sets nothing. The flag has to be written here for the next
        // pass to count this layer; otherwise the fifteenth would be judged as if it were the
        // first.
        scene->layers[static_cast<size_t>(i)].clippingMask = true;
    }
    EXPECT_FALSE(scene->canClippingMaskCanvasLayer(15, false));
    OPENGL_TEXTURE_UNITS_COUNT = units;
}

TEST_F(LayerProperties, FlipsMirrorByPixelsAndTwoRestoreTheLayer) {
    for (bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal);
        ColoringScene* scene = openPicture(100001);
        const int w = width(scene);
        const int h = height(scene);
        const int index = addPaintedLayer(scene, {0, 0, 0, 0});
        TZCanvas* canvas = canvasAt(scene, index);
        const Bytes fixture = asymmetric(w, h);
        // The transparent layer gets the asymmetric pixels, because a single color would look the
        // same after a flip.
        ASSERT_TRUE(canvas->replaceWithImage(fixture.data(), w, h, false));
        // Read back from the canvas, so both comparisons below start from the pixels it really
        // holds.
        const Bytes before = readCanvas(canvas);
        ASSERT_TRUE(scene->flipCanvasLayer(index, horizontal));
        EXPECT_EQ(readCanvas(canvas), mirrored(before, w, h, horizontal));
        // The flip must leave the stroke canvas fully transparent.
        EXPECT_EQ(readCanvas(scene->strokeCanvas), Bytes(before.size(), 0));
        EXPECT_TRUE(scene->layers[static_cast<size_t>(index)].dirtyForSave);
        ASSERT_TRUE(scene->flipCanvasLayer(index, horizontal));
        EXPECT_EQ(readCanvas(canvas), before);
        // An expected entry names just the fields to compare, so the second flip is checked by its
        // command alone.
        expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 72, \"layer\": " + std::to_string(index) +
                                 ", \"horizontal\": " + (horizontal ? "1" : "0") + "}, " +
                                 "{\"cmd\": 72}]");
        // Undoable.
        ASSERT_TRUE(scene->doUndoCanvas());
        EXPECT_EQ(readCanvas(canvas), mirrored(before, w, h, horizontal));
    }
}

TEST_F(LayerProperties, FlipAllMirrorsEveryLayerButTheDecorationsAndEmptiesTheHistory) {
    ColoringScene* scene = openPicture(100001);
    const int w = width(scene);
    const int h = height(scene);
    fillWithStripes(scene, scene->defaultCanvas);
    const int custom = addPaintedLayer(scene, {0, 0, 0, 0});
    const Bytes fixture = asymmetric(w, h);
    ASSERT_TRUE(canvasAt(scene, custom)->replaceWithImage(fixture.data(), w, h, false));
    // A clear that is taken back puts a step into the history and leaves the pixels as they were.
    // The assertion below makes sure there is something for the flip to empty.
    scene->clearCanvasLayer(custom);
    scene->doUndoCanvas();
    scene->clearRecordReplayCmd();
    ASSERT_GT(scene->undoArray->count() + scene->redoArray->count(), 0u);
    // Read after the undo, so these are the pixels the flip starts from.
    const Bytes defaultBefore = readCanvas(scene->defaultCanvas);
    const Bytes customBefore = readCanvas(canvasAt(scene, custom));
    scene->flipAllCanvasLayer(true);
    EXPECT_EQ(readCanvas(scene->defaultCanvas), mirrored(defaultBefore, w, h, true));
    EXPECT_EQ(readCanvas(canvasAt(scene, custom)), mirrored(customBefore, w, h, true));
    EXPECT_EQ(scene->undoArray->count() + scene->redoArray->count(), 0u);
    EXPECT_EQ(tipText(scene, 1), "Flip the Canvas");
    EXPECT_TRUE(scene->layers[0].dirtyForSave && scene->layers[custom].dirtyForSave);
    // The decorations are not mirrored, so they must not be marked for saving either.
    EXPECT_FALSE(scene->layers.back().dirtyForSave);
    // The whole flip is one record of command 77, with no record 72 for the single layers.
    expectRecords(scene, R"([{"cmd": 0}, {"cmd": 77, "horizontal": 1}])");
}

TEST_F(LayerProperties, OneBucketSourceAtATime) {
    // Setting b as the source switches a off without a record for that. Switching off with a's
    // index then leaves no source at all, although b was the one set, so the call clears the
    // choice whichever layer it names. The records are the three calls and nothing more.
    ColoringScene* scene = openPicture(100001);
    const int a = addPaintedLayer(scene, {1, 2, 3, 255});
    const int b = addPaintedLayer(scene, {1, 2, 3, 255});
    EXPECT_EQ(scene->getBucketSourceCanvasLayerIndex(), -1);
    scene->setCanvasLayerAsBucketSource(a, true);
    EXPECT_EQ(scene->getBucketSourceCanvasLayerIndex(), a);
    scene->setCanvasLayerAsBucketSource(b, true);
    EXPECT_EQ(scene->getBucketSourceCanvasLayerIndex(), b);
    EXPECT_FALSE(scene->layers[static_cast<size_t>(a)].bucketSource);
    scene->setCanvasLayerAsBucketSource(a, false);
    EXPECT_EQ(scene->getBucketSourceCanvasLayerIndex(), -1);
    expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 81, \"layer\": " + std::to_string(a) +
                             ", \"source\": 1}, {\"cmd\": 81, \"source\": 1}, {\"cmd\": 81, "
                             "\"source\": 0}]");
}

// The background is drawn upright where it shows, over white only while replaying, and not at
// all while hidden.
TEST_F(LayerProperties, TheBackgroundGoesIntoALayerAsItShows) {
    struct Case {
        const char* name;
        bool replaying, underlay, shown;
    } cases[] = {{"live", false, true, true},
                 {"replay with underlay", true, true, true},
                 {"replay without", true, false, true},
                 {"hidden", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPicture(100001);
        const int w = width(scene);
        const int h = height(scene);
        const int index = addPaintedLayer(scene, {0, 0, 0, 0});
        // A picture image (rows top first) as the background's texture, placed over the canvas.
        const Bytes picture = mirrored(asymmetric(w, h), w, h, false);
        eng::Ref<eng::Image> image = eng::adopted(new eng::Image());
        ASSERT_TRUE(image->initWithRawData(picture.data(), w, h, 8, true));
        eng::Ref<eng::Texture2D> texture = eng::adopted(new eng::Texture2D());
        ASSERT_TRUE(texture->initWithImage(image.get()));
        scene->backgroundSprite->setTexture(texture.get());
        scene->backgroundSprite->setTextureRect(eng::Rect(0, 0, w, h));
        // Centered anchor and position, scale 1 and no rotation lay the picture over the canvas
        // pixel for pixel, so the result can be compared without resampling.
        scene->backgroundSprite->setPosition(w / 2.0f, h / 2.0f);
        scene->backgroundSprite->setScale(1);
        scene->backgroundSprite->setRotation(0);
        scene->backgroundSprite->setAnchorPoint(eng::Point(0.5f, 0.5f));
        // The picture's colors are already multiplied by alpha, so the source factor is one.
        scene->backgroundSprite->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
        scene->backgroundSprite->setVisible(c.shown);
        scene->clearRecordReplayCmd();
        // Set after the setup and right before the copy. The live case also passes the underlay as
        // true, and its expected pixels have no white in them.
        scene->isReplaying = c.replaying;
        TZCanvas* canvas = canvasAt(scene, index);
        EXPECT_EQ(scene->copyBgToLayer2(index, c.underlay), c.shown);
        eng::Ref<eng::Image> read = eng::adopted(new eng::Image());
        ASSERT_TRUE(read->initWithSize(w, h));
        ASSERT_TRUE(ColoringScene::readPictureFromCanvas(canvas, read.get()));
        const Bytes got(read->getData(), read->getData() + read->getDataLen());
        if (!c.shown) {
            // A hidden background makes the call return false and leaves the layer as transparent
            // as it was.
            EXPECT_EQ(got, Bytes(picture.size(), 0));
            continue;
        }
        Bytes want = picture;
        if (c.replaying && c.underlay) {
            for (size_t i = 0; i < want.size(); i += 4) {
                for (int k = 0; k < 3; ++k) {
                    // Drawing premultiplied color over white adds 255 minus alpha: with alpha 128
                    // a value of 63 becomes 63 + 127 = 190. As no color exceeds its alpha, the sum
                    // can't pass 255.
                    want[i + k] = static_cast<unsigned char>(want[i + k] + 255 - want[i + 3]);
                }
                want[i + 3] = 255;
            }
        }
        EXPECT_TRUE(near(got, want, w, 1));
        if (!c.replaying) {
            expectRecords(scene, "[{\"cmd\": 0}, {\"cmd\": 76, \"layer\": " +
                                     std::to_string(index) + ", \"variant\": 1}]");
        }
    }
}

// Crafted records as a downloaded replay may hold them: each bad value is logged and changes
// nothing; a flag byte above 1 counts as 1.
TEST_F(LayerProperties, ReplayedLayerRecordsWithBadValuesChangeNothing) {
    ColoringScene* scene = openPicture(100001);
    const int a = addPaintedLayer(scene, {200, 10, 10, 255});
    addPaintedLayer(scene, {10, 10, 200, 255}, 130, 140);
    // Describes each layer by its properties and a hash of its pixels, so that one comparison
    // shows a change in any of them. A layer without a TZCanvas gets the properties only.
    const auto snapshot = [&] {
        std::vector<std::string> state;
        for (size_t i = 0; i < scene->layers.size(); ++i) {
            const CanvasLayerInfo& layer = scene->layers[i];
            std::string line = std::to_string(layer.type) + " " + std::to_string(layer.number) +
                               " " + std::to_string(layer.visible) + " " +
                               std::to_string(layer.opacity) + " " + std::to_string(layer.blend) +
                               " " + std::to_string(layer.clippingMask);
            if (auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas)) {
                const Bytes pixels = readCanvas(canvas);
                line += " " + std::to_string(std::hash<std::string>()(
                                  std::string(pixels.begin(), pixels.end())));
            }
            state.push_back(line);
        }
        return state;
    };
    const std::vector<std::string> before = snapshot();
    struct Bad {
        std::vector<unsigned char> record;
        const char* logged;
    } bad[] = {
        {{ReplayCmdDeleteCanvasLayer, 99}, "layer 99 is not one of"},
        {{ReplayCmdClearCanvasLayer, 40}, "layer 40 is not one of"},
        {{ReplayCmdMergeCanvasLayer, 250}, "layer 250 is not one of"},
        {{ReplayCmdFlipCanvasLayer, 7, 1}, "layer 7 is not one of"},
        {{ReplayCmdMoveCanvasLayerTo, 1, 30}, "layer 30 is not one of"},
        {{ReplayCmdCanvasLayerBlendMode, 1, 7}, "blend mode 7 ignored"},
        {{ReplayCmdCopyCanvasLayerToLayer, 2, 2}, "layer 2 copied onto itself"},
        {{ReplayCmdCopyCanvasLayerToLayer, 1, 200}, "layer 200 is not one of"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(static_cast<int>(b.record[0]));
        hltest::LogCapture log;
        // The player gets a pointer without a length, so the short record is copied into a larger
        // buffer that is zero after it.
        unsigned char record[8] = {};
        std::copy(b.record.begin(), b.record.end(), record);
        // True means that the command belongs to the layers, not that it was carried out; a bad
        // record still counts as handled.
        EXPECT_TRUE(scene->playLayerReplayRecord(record));
        EXPECT_TRUE(log.containsFragment(b.logged));
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_TRUE(recorded(scene).empty());
    // A flag of 5 counts as 1, logged, and plays with recording off.
    hltest::LogCapture log;
    const unsigned char lock[3] = {ReplayCmdLockCanvasLayerOpacity, static_cast<unsigned char>(a),
                                   5};
    EXPECT_TRUE(scene->playLayerReplayRecord(lock));
    EXPECT_TRUE(scene->layers[static_cast<size_t>(a)].lockedOpacity);
    EXPECT_TRUE(log.containsFragment("flag 5 read as 1"));
    const unsigned char blend[3] = {ReplayCmdCanvasLayerBlendMode, static_cast<unsigned char>(a),
                                    3};
    EXPECT_TRUE(scene->playLayerReplayRecord(blend));
    EXPECT_EQ(scene->layers[static_cast<size_t>(a)].blend, CanvasLayerBlendModeLinearDodge);
    const unsigned char add[1] = {ReplayCmdAddCanvasLayer};
    EXPECT_TRUE(scene->playLayerReplayRecord(add));
    EXPECT_EQ(scene->getMyCanvasLayerCount(), 3);
    // isReplaying is not set in this test, so the player itself has to keep its operations from
    // being recorded.
    EXPECT_TRUE(recorded(scene).empty());
    // Other commands are not the layers'.
    const unsigned char fill[6] = {ReplayCmdFillCanvas, 0, 10, 0, 10, 0};
    EXPECT_FALSE(scene->playLayerReplayRecord(fill));
}

// Recorded live, the layer records played back give the same layer list and pixels.
TEST_F(LayerProperties, PlayedLayerRecordsRepeatTheLiveOperations) {
    // Types, numbers, every property and the pixels of each layer, then the composite.
    const auto summary = [this](ColoringScene* scene) {
        std::vector<std::string> lines;
        for (const CanvasLayerInfo& layer : scene->layers) {
            std::string line;
            for (int value :
                 {static_cast<int>(layer.type), layer.number, static_cast<int>(layer.visible),
                  static_cast<int>(layer.opacity), static_cast<int>(layer.blend),
                  static_cast<int>(layer.clippingMask), static_cast<int>(layer.lockedOpacity),
                  static_cast<int>(layer.bucketSource)}) {
                line += std::to_string(value) + " ";
            }
            if (auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas)) {
                const Bytes pixels = readCanvas(canvas);
                line += std::to_string(
                    std::hash<std::string>()(std::string(pixels.begin(), pixels.end())));
            }
            lines.push_back(line);
        }
        const Bytes shown = composite(scene);
        lines.push_back(
            std::to_string(std::hash<std::string>()(std::string(shown.begin(), shown.end()))));
        return lines;
    };
    ColoringScene* live = openPicture(100001);
    fillWithStripes(live, live->defaultCanvas);
    const int a = addPaintedLayer(live, {200, 10, 10, 255});
    live->clearRecordReplayCmd();
    // The copy below works on the current layer, so the painted one is selected. The copy's record
    // holds both indexes, and the played scene needs no such selection.
    live->selectCanvasLayerOnReplaying(a);
    ASSERT_EQ(live->copyCurrentCanvasLayerToNewLayer(), a + 1);
    live->flipCanvasLayer(a, true);
    live->setClippingMaskCanvasLayer(a + 1, true, true);
    live->setCanvasLayerBlendMode(a + 1, CanvasLayerBlendModeMultiply, true);
    live->lockUnlockCanvasLayerOpacity(a, true, true);
    // From here on a names the copy and a + 1 the original, so the merge goes from the original
    // into the copy and the clear then empties the original.
    live->moveCanvasLayerTo(a + 1, a, true);
    live->mergeCanvasLayer(a + 1, false, false);
    live->clearCanvasLayer(a + 1);
    live->flipAllCanvasLayer(false);
    live->toggleCanvasLayerVisible(a + 1, true);
    live->setCanvasLayerAsBucketSource(a, true);
    const std::vector<std::string> wanted = summary(live);
    std::vector<std::vector<unsigned char>> records;
    // Starts after the head of the list, which is not an operation. The first byte of a record is
    // its command, and ReplayCmdSize gives the length to copy.
    for (const ReplayOne* node = live->recordReplayData->first()->next; node; node = node->next) {
        records.emplace_back(node->cmd, node->cmd + ReplayCmdSize[node->cmd[0]]);
    }
    // The copy writes two records, the add and the copy itself, and the ten calls after it write
    // one each.
    ASSERT_EQ(records.size(), 12u);

    // The records and the summary were copied out above, so nothing below reads the first scene.
    // The second one must start from the same stripes and the same painted layer at the same
    // index, because the records name layers by index.
    ColoringScene* played = openPicture(100001);
    fillWithStripes(played, played->defaultCanvas);
    ASSERT_EQ(addPaintedLayer(played, {200, 10, 10, 255}), a);
    played->isReplaying = true;
    for (const auto& record : records) {
        EXPECT_TRUE(played->playLayerReplayRecord(record.data())) << static_cast<int>(record[0]);
    }
    EXPECT_EQ(summary(played), wanted);
}

} // namespace
