// The scene's replay recorder, its records decoded by the independent Python reader
// (replay_format.py): the head by picture kind, the session sequences, touches and fills with
// their rounding, stickers, the tool state packed bit by bit, a replaying scene recording
// nothing, and the seed of a stroke.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"
#include "coloring/tests/gl/stroke_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "paint/brushes/pen_ex_salix_leaf.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/random.h"
#include "engine/input/touch.h"
#include "engine/render/sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using coloringtest::ColoringSceneGLTest;
using replaytest::commands;
using replaytest::runFormat;

// The Python reader finds exactly these records (a JSON list, head first) in the list, written
// to `file`.
void expectRecords(const ReplayData& list, const std::string& file, const std::string& json) {
    // An ASSERT in a helper leaves only the helper, so after a failed write the reader isn't run
    // on a file that isn't there, while the calling test carries on with its next step.
    ASSERT_TRUE(list.writeToFile(file, false));
    // The JSON may name just some fields of a record: tests pass a bare {"cmd": 0} for a head that
    // holds many more. Leaving a field out therefore leaves it unchecked; the number and order of
    // the records still count.
    const hltest::CommandResult result = runFormat({"expect", file, json});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

// Tests that need exact touch points call openWithOwnStrokeCanvas(); those about start-up or the
// head call open() and see the records the scene itself made.
class Recording : public ColoringSceneGLTest {
protected:
    // A scene whose stroke canvas is one of the test's at the scene's origin, unscaled, so a
    // touch's node-space point is its GL location; the records of start-up dropped.
    ColoringScene* openWithOwnStrokeCanvas() {
        // The order matters: the scene opens first with its own canvas, which is hidden, then the
        // test's canvas takes its place, and the list is cleared last so that what start-up
        // recorded doesn't show up in the expected lists. After that the list holds the head
        // alone.
        ColoringScene* scene = open();
        hideCanvas(scene);
        stroke = ColoringCanvasDrawing::create();
        stroke->setCanvasSize(64, 64);
        // With anchor and position both zero and no scale, a point keeps its numbers when
        // converted into the canvas's space. Another anchor would shift each expected coordinate.
        stroke->setAnchorPoint({0, 0});
        stroke->setPosition({0, 0});
        scene->addChild(stroke);
        // Touch recorders convert through scene->strokeCanvas, so adding the node as a child isn't
        // enough; it must also be the scene's current stroke canvas.
        scene->strokeCanvas = stroke;
        scene->clearRecordReplayCmd();
        return scene;
    }

    // A touch whose GL location is (x, y).
    eng::Touch* touchAt(float x, float y, int id = 7) {
        // The touch takes its y measured from the top of the view, GL from the bottom, hence the
        // subtraction. A y of -2.5 goes in as the view height plus 2.5 and comes back as -2.5.
        eng::Touch* touch = eng::Touch::create();
        touch->setTouchInfo(id, x, eng::touchViewHeight() - y);
        return touch;
    }

    // This method hides the function of the same name in the namespace, so the call needs the
    // leading "::". The counter gives each check its own file, recorded0.data, then
    // recorded1.data, so several checks in one test don't overwrite each other.
    void expectRecords(const ReplayData& list, const std::string& json) {
        ::expectRecords(list, m_dir.file("recorded" + std::to_string(m_written++) + ".data"), json);
    }

    // Null until openWithOwnStrokeCanvas() runs, and replaced by each further call: a test that
    // opens a scene per case must use the canvas of the latest one.
    ColoringCanvasDrawing* stroke = nullptr;
    int m_written = 0;
};

std::string str(int value) {
    return std::to_string(value);
}

// The kind follows from the number and from keys in the store: 150000 alone gives line_no -1, with
// its mandala key 1 and with its avatar frame key 2, while type and origin stay 3.
TEST_F(Recording, TheHeadByPictureKind) {
    struct Case {
        int number;
        const char* key;
        int type, origin, lineNo;
    } cases[] = {{1, nullptr, 1, 1, 1},
                 {150000, nullptr, 3, 3, -1},
                 {150000, "isMandala150000", 3, 3, 1},
                 {150000, "isAvatarFrame150000", 3, 3, 2},
                 {200000, "importType200000", 2, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key ? c.key : "") + " " + str(c.number));
        store()->reload();
        // Each case a new picture: the last case's first save is gone, and with it the keys
        // it flushed.
        std::filesystem::remove_all(m_dir.file("saved"));
        // Three cases share the number 150000, so a key set by one would still be there for the
        // next. Without these zeros the avatar frame case would run with the mandala key on as
        // well.
        store()->setIntegerForKey("isMandala150000", 0);
        store()->setIntegerForKey("isAvatarFrame150000", 0);
        if (c.key) {
            store()->setIntegerForKey(c.key, 1);
        }
        // open() takes no number; the picture is chosen by this static, which must be set before
        // the scene is made.
        ColoringScene::s_coloringNo = c.number;
        ColoringScene* scene = open();
        ASSERT_NE(scene->recordReplayData, nullptr);
        const ReplayData& list = *scene->recordReplayData;
        // The first save wrote the Clear and the canvas size out; the rest of start-up stays.
        ASSERT_EQ(commands(list).size(), 6u);
        // Only the head is checked here; the sequence has its own test.
        ReplayData headOnly;
        // The head is copied as raw bytes into a fresh list and a single Clear is put after it, so
        // the expected JSON is just two records and needn't repeat the rest of start-up.
        std::copy(list.getHead(), list.getHead() + kReplayHeadSize, headOnly.getHead());
        headOnly.addNewCmd(ReplayData::newCmd(ReplayCmdClear));
        // Version, canvas kind and undo depth are read from the same globals and scene the
        // recorder runs with, so the expectation holds on a normal and on an HD canvas. Only type,
        // origin and line_no come from the table.
        expectRecords(headOnly, "[{\"cmd\": 0, \"magic\": \"5a4d\", \"format\": 53, "
                                "\"data_version\": " +
                                    str(Common::getAppVersionNameAsNumber()) +
                                    ", \"hd\": " + str(s_isRetinaCanvas ? 1 : 0) +
                                    ", \"undo_depth\": " + str(scene->maxUndo) +
                                    ", \"picture_type\": " + str(c.type) +
                                    ", \"picture_origin\": " + str(c.origin) +
                                    ", \"line_no\": " + str(c.lineNo) + "}, {\"cmd\": 1}]");
    }
}

// The start is split over two places: what the first save wrote to the replay file, and what is
// still in memory. Both parts are read, and each begins with a head of its own.
TEST_F(Recording, ANewPictureAndTheReadyInterfaceRecordTheirSequences) {
    // Start-up makes the salix-leaf pen solid outside its "salixLeafMode".
    ColoringScene* scene = open();
    // The size is held as floats but recorded as integers; the casts keep a decimal point out of
    // the JSON text.
    const int w = static_cast<int>(scene->canvasSize.width);
    const int h = static_cast<int>(scene->canvasSize.height);
    // The first save holds the start up to it; the list keeps what came after.
    const hltest::CommandResult saved =
        runFormat({"expect", ColoringScene::getSavedReplayFileName(false),
                   "[{\"cmd\": 0}, {\"cmd\": 1}, {\"cmd\": 54, \"width\": " + str(w) +
                       ", \"height\": " + str(h) + ", \"undo_depth\": " + str(scene->maxUndo) +
                       ", \"max_custom_layers\": " + str(scene->maxCustomLayers) + "}]"});
    EXPECT_EQ(saved.exitCode, 0) << saved.output;
    expectRecords(*scene->recordReplayData,
                  "[{\"cmd\": 0}, {\"cmd\": 57, \"tool_mode\": 2}, {\"cmd\": 59}, "
                  "{\"cmd\": 83, \"on\": 1}, {\"cmd\": 6}, {\"cmd\": 52, \"app_version\": " +
                      str(Common::getAppVersionNameAsNumber()) + ", \"zero\": 0}]");

    // The salix-leaf switch as it stands when the interface is ready.
    scene->clearRecordReplayCmd();
    // The pen's switch is a static, not a field of the scene, so flipping it here is enough:
    // command 83 must follow its value at the moment of the call, 0 now where start-up recorded 1.
    PenExSalixLeaf::s_isSolid = false;
    scene->addRecordSceneInitedCmd();
    expectRecords(*scene->recordReplayData,
                  "[{\"cmd\": 0}, {\"cmd\": 57}, {\"cmd\": 59}, {\"cmd\": 83, \"on\": 0}]");

    // A canvas resize records its new size and limits after its clear.
    scene->clearRecordReplayCmd();
    // All four values are passed in by the caller, so the record must show these and not the size
    // or limits of the open scene.
    scene->addRecordReplayCmdCanvasSize(2048, 1536, 20, 253);
    expectRecords(*scene->recordReplayData,
                  "[{\"cmd\": 0}, {\"cmd\": 54, \"width\": 2048, \"height\": 1536, "
                  "\"undo_depth\": 20, \"max_custom_layers\": 253}]");
}

TEST_F(Recording, AStrokesTouchesAreRoundedHalfAwayFromZeroInTheStrokeCanvasSpace) {
    ColoringScene* scene = openWithOwnStrokeCanvas();
    // A touch that begins a stroke writes the tool state (57) ahead of itself; moves and the end
    // don't. 10.5 becomes 11 and -2.5 becomes -3, where rounding halves upward would give -2 and
    // rounding to even 10.
    scene->addRecordReplayCmdTouchAble(touchAt(10.5f, -2.5f), 7, ReplayCmdTouchBeganNew);
    scene->addRecordReplayCmdTouchMoving(touchAt(-10.5f, 2.5f), 7);
    // Just under a half on either side goes to 0, so the rounding doesn't push each fraction away
    // from zero, only halves and above.
    scene->addRecordReplayCmdTouchMoving(touchAt(0.49f, -0.49f), 7);
    scene->addRecordReplayCmdTouchEnded(touchAt(3.5f, 4.4f), 7, ReplayCmdTouchEndedNew);
    expectRecords(
        *scene->recordReplayData,
        "[{\"cmd\": 0}, {\"cmd\": 57}, {\"cmd\": 60, \"x\": 11, \"y\": -3, \"touch_id\": 7}, "
        "{\"cmd\": 61, \"x\": -11, \"y\": 3, \"touch_id\": 7}, "
        "{\"cmd\": 61, \"x\": 0, \"y\": 0, \"touch_id\": 7}, "
        "{\"cmd\": 62, \"x\": 4, \"y\": 4, \"touch_id\": 7}]");

    // The stroke canvas's own space: moved and scaled, a touch lands where the canvas has it.
    scene->clearRecordReplayCmd();
    // The conversion comes before the rounding: (121 - 100) / 2 is 10.5, recorded as 11, and (195
    // - 200) / 2 is -2.5, recorded as -3. Rounding first would lose the halves that the scale of 2
    // makes.
    stroke->setPosition({100, 200});
    stroke->setScale(2);
    // The id -1 must come back as -1, so the field is signed.
    scene->addRecordReplayCmdTouchEnded(touchAt(121, 195, -1), -1, ReplayCmdCurveTouchEnded);
    expectRecords(*scene->recordReplayData,
                  "[{\"cmd\": 0}, {\"cmd\": 65, \"x\": 11, \"y\": -3, \"touch_id\": -1}]");
}

TEST_F(Recording, TheFirstCurveTouchHasItsMarkerJustBeforeIt) {
    ColoringScene* scene = openWithOwnStrokeCanvas();
    // This call adds the tool state and the touch, so the list is 0, 57, 64 before the marker is
    // made.
    scene->addRecordReplayCmdTouchAble(touchAt(5, 5), 1, ReplayCmdCurveTouchBegan);
    // The second argument counts back from the end of the list: with 1 the marker goes in front of
    // the last record, turning 0, 57, 64 into 0, 57, 66, 64. The touch is already recorded by
    // then, so appending would put the marker on its wrong side.
    scene->newRecordReplayCmd(ReplayCmdCurveStart, 1);
    scene->addRecordReplayCmdTouchAble(touchAt(6, 6), 1, ReplayCmdCurveTouchBegan);
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0, 57, 66, 64, 57, 64}));
    // Pooled commands come only from the pools, and touch records only as touches.
    EXPECT_EQ(scene->newRecordReplayCmd(ReplayCmdTouchBeganNew), nullptr);
    // Neither a pause nor a canvas size is a touch command, so the touch recorder must drop both.
    // The count stays at 6, which is the length of the list above with the head included.
    scene->addRecordReplayCmdTouch(ReplayCmdPauseDrawing, touchAt(1, 1), 1);
    scene->addRecordReplayCmdTouch(ReplayCmdCanvasSize, touchAt(1, 1), 1);
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), 6);
}

// Fills differ from touches here: the fraction is cut off, so 10.9 gives 10 and -2.9 gives -2,
// where a touch would give 11 and -3. Both -0.9 and 0.9 end at 0. A fill also writes no tool state
// before itself.
TEST_F(Recording, AFillPointIsTruncatedTowardZero) {
    ColoringScene* scene = openWithOwnStrokeCanvas();
    scene->addRecordReplayCmdFill({10.9f, -2.9f});
    scene->addRecordReplayCmdFill({-0.9f, 0.9f});
    expectRecords(*scene->recordReplayData, "[{\"cmd\": 0}, {\"cmd\": 13, \"x\": 10, \"y\": -2}, "
                                            "{\"cmd\": 13, \"x\": 0, \"y\": 0}]");
}

TEST_F(Recording, TheOneByteRecordsAndThePause) {
    // Three of these recorders have names that are easily confused but write different commands:
    // ClearCanvas gives 11, ClearUndo gives 6 and Clear gives 1. The calls are in another order
    // than their numbers, so a list sorted by number would fail.
    ColoringScene* scene = openWithOwnStrokeCanvas();
    scene->addRecordReplayCmdPauseTouchDrawing();
    scene->addRecordReplayCmdResumeTouchDrawing();
    scene->addRecordReplayCmdPushUndo();
    scene->addRecordReplayCmdClearCanvas();
    scene->addRecordReplayCmdUndo();
    scene->addRecordReplayCmdRedo();
    scene->addRecordReplayCmdClearUndo();
    scene->addRecordReplayCmdClear();
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0, 7, 8, 12, 11, 9, 10, 6, 1}));
    // Clearing drops the records and keeps the head, so the list can go on being recorded and
    // written after it.
    scene->clearRecordReplayCmd();
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0}));
}

TEST_F(Recording, StickersByTheirPositionInTheList) {
    ColoringScene* scene = openWithOwnStrokeCanvas();
    TZSprite* first = TZSprite::create();
    TZSprite* second = TZSprite::create();
    TZSprite* gone = TZSprite::create();
    // All three are children of the scene, but only two go into its sticker list below. That
    // separates being in the scene from being in the list, and the recorder goes by the list.
    for (TZSprite* sticker : {first, second, gone}) {
        scene->addChild(sticker);
    }
    scene->stickers = {first, second};
    // The values are picked to tell conversions apart: -12.7 and 40.9 are cut to -12 and 40, and
    // with 1.5 across and 0.5 down the single scale field must hold the horizontal one.
    second->setPosition({-12.7f, 40.9f});
    second->setScaleX(1.5f);
    second->setScaleY(0.5f);
    second->setRotation(-30.25f);
    second->setFlipX(true);

    // The record names a sticker by its index, so second is written as position 1. The last
    // argument is the sticker's image number, 17 here.
    scene->addRecordReplayCmdTopper(ReplayCmdStickerAdd, second, 17);
    scene->addRecordReplayCmdTopper(ReplayCmdStickerChange, first, 0);
    // A sticker that isn't in the list has no position to write, so this call and the one with
    // null must add nothing. The expected list ends with the change record of the first sticker.
    scene->addRecordReplayCmdTopper(ReplayCmdStickerRemove, gone, 0);
    scene->addRecordReplayCmdTopper(ReplayCmdStickerRemove, nullptr, 0);
    expectRecords(*scene->recordReplayData,
                  "[{\"cmd\": 0}, {\"cmd\": 14, \"position\": 1, \"sticker\": 17, \"x\": -12, "
                  "\"y\": 40, \"scale\": 1.5, \"rotation\": -30.25, \"mirrored\": 1}, "
                  "{\"cmd\": 15, \"position\": 0, \"sticker\": 0, \"x\": 0, \"y\": 0, "
                  "\"scale\": 1.0, \"rotation\": 0.0, \"mirrored\": 0}]");
}

// One scene state of the tool-state table: what the case changes, and the fields it expects.
struct StatusCase {
    // Shown in the trace of a failure, since all cases run through one loop.
    const char* name;
    // Runs on a newly opened scene whose stroke canvas already has pen 1; the second argument is
    // that canvas. A case may replace the pen, but must fetch it again with getPen() afterwards.
    std::function<void(ColoringScene&, ColoringCanvasDrawing&)> set;
    // A piece of JSON without braces, put after the command number. Fields it doesn't name aren't
    // compared, so a case lists just what it is about.
    std::string fields;
};

TEST_F(Recording, TheToolStateIsPackedByteByByteAndBitByBit) {
    const std::vector<StatusCase> cases = {
        {"the scene's fields in their bytes",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             s.toolMode = 3;
             s.currentLayerIndex = 2;
             s.selectedColor = {1, 2, 3};
             s.secondColor = {4, 5, 6};
             s.fillType = s.historyColorCount + 3;
             s.starLightNo = 7;
             s.fillOpacity = 128;
             s.penId = 5;
             s.textureNo = 9;
             s.topperNo = 33;
             c.getPen()->setPenSize(2.5f);
             c.getCanvasSprite()->setOpacity(77);
         },
         "\"tool_mode\": 3, \"layer\": 2, \"red\": 1, \"green\": 2, \"blue\": 3, \"red2\": 4, "
         "\"green2\": 5, \"blue2\": 6, \"pattern\": 7, \"fill_opacity\": 128, \"pen_id\": 5, "
         "\"pen_size\": 2.5, \"pen_opacity\": 77, \"texture_brush\": 9, \"sticker\": 33, "
         "\"inside_lines\": 0, \"colouring_lines\": 0"},
        {"the two line modes",
         [](ColoringScene& s, ColoringCanvasDrawing&) {
             s.closeDrawingMode = true;
             s.lineColorDrawingMode = true;
         },
         "\"inside_lines\": 1, \"colouring_lines\": 1"},
        {"colour inside the lines alone",
         [](ColoringScene& s, ColoringCanvasDrawing&) { s.closeDrawingMode = true; },
         "\"inside_lines\": 1, \"colouring_lines\": 0"},
        {"a pattern fill stores its hue in whole percents above 100",
         [](ColoringScene& s, ColoringCanvasDrawing&) {
             // The hue takes the place of the pattern number: 0.456 is 45.6 percent, rounded to
             // 46, plus 100 gives 146, and the 7 set below isn't stored. In the first case, with
             // fill type 3 past the history colours, the 7 itself is what gets recorded.
             s.fillType = s.historyColorCount + 6;
             s.starLightNo = 7;
             s.fillTextureHue = 0.456f;
         },
         "\"pattern\": 146"},
        {"a pattern hue of 0.53 stores 153, not the 152 its float truncates to",
         [](ColoringScene& s, ColoringCanvasDrawing&) {
             // 0.53 has no exact float, and 100 times it lies just under 53. Cutting the fraction
             // would store 152, so the value has to be rounded.
             s.fillType = s.historyColorCount + 40;
             s.fillTextureHue = 0.53f;
         },
         "\"pattern\": 153"},
        {"a pattern hue past 1 stores at most 200",
         [](ColoringScene& s, ColoringCanvasDrawing&) {
             // A hue of 2.5 would come to 100 + 250 = 350, so the percentage is held at 100 before
             // it is added and the field at 200.
             s.fillType = s.historyColorCount + 40;
             s.fillTextureHue = 2.5f;
         },
         "\"pattern\": 200"},
        {"a mandala stores its count in place of the fill type",
         [](ColoringScene& s, ColoringCanvasDrawing&) {
             s.isMandala = true;
             s.mandalaCount = 6;
         },
         "\"fill_type\": 6"},
        {"gradient centre off, pencil minimum 0.35",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             s.gradientCenterAtTouch = false;
             c.getPen()->setSimulatePencilMinScale(0.35f);
         },
         "\"gradient_centre\": 0, \"pencil_min_scale\": 35"},
        {"gradient centre on",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             s.gradientCenterAtTouch = true;
             c.getPen()->setSimulatePencilMinScale(0);
         },
         "\"gradient_centre\": 1, \"pencil_min_scale\": 0"},
        {"a pencil minimum out of range keeps to its seven bits",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             // 2.0 is 200 percent, which needs eight bits. Its low seven bits are 200 - 128 = 72,
             // and the gradient flag must stay 0 instead of picking up the bit that is cut off.
             s.gradientCenterAtTouch = false;
             c.getPen()->setSimulatePencilMinScale(2.0f);
         },
         "\"gradient_centre\": 0, \"pencil_min_scale\": 72"},
        {"the pencil size and opacity bits",
         [](ColoringScene&, ColoringCanvasDrawing& c) {
             // A pen has both a "support" and a "do" switch for each pencil effect, and this case
             // sets them together. Shake reads 1 although the case never sets it.
             c.getPen()->setSupportSimulatePencilSize(true);
             c.getPen()->setSupportSimulatePencilOpacity(true);
             c.getPen()->setDoSimulatePencilSize(true);
             c.getPen()->setDoSimulatePencilOpacity(true);
         },
         "\"pencil_size\": 1, \"pencil_opacity\": 1, \"preserve_edge\": 0, \"shake\": 1"},
        {"the pencil opacity alone",
         [](ColoringScene&, ColoringCanvasDrawing& c) {
             c.getPen()->setSupportSimulatePencilOpacity(true);
             c.getPen()->setDoSimulatePencilSize(false);
             c.getPen()->setDoSimulatePencilOpacity(true);
         },
         "\"pencil_size\": 0, \"pencil_opacity\": 1"},
        {"preserve edge with pen 20",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             s.penId = 20;
             // The new pen has to be set before the cast: pen 1, which the loop puts in, isn't a
             // PenExHollow, and a static_cast doesn't check.
             c.setPen(PenEx::createPen(20));
             static_cast<PenExHollow*>(c.getPen())->setPreserveEdgeEnabled(true, false);
         },
         "\"pen_id\": 20, \"preserve_edge\": 1"},
        {"no preserve edge with another pen id",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             // The canvas still holds the hollow pen with its edge on; only the scene's id
             // differs. The flag must follow penId, not the kind of pen in the canvas.
             s.penId = 19;
             c.setPen(PenEx::createPen(20));
             static_cast<PenExHollow*>(c.getPen())->setPreserveEdgeEnabled(true, false);
         },
         "\"pen_id\": 19, \"preserve_edge\": 0"},
        {"shake correction 5 in bits 3 to 5",
         [](ColoringScene&, ColoringCanvasDrawing& c) {
             // Three bits hold 0 to 7, so 5 fits, and as the pencil and edge flags are checked
             // with it, a shift by one bit too few or too many would show up.
             c.setShakeCorrection(5);
             c.getPen()->setSupportSimulatePencilSize(true);
             c.getPen()->setDoSimulatePencilSize(true);
         },
         "\"shake\": 5, \"pencil_size\": 1, \"pencil_opacity\": 0, \"preserve_edge\": 0"},
        {"outside curve and polygon mode byte 27 is 0",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             // Curvature and both offset settings are given but no curve mode is on, so all three
             // must be recorded as 0 instead of leaking leftover settings into the record.
             c.setTouchDrawBezierCurvature(3);
             c.setTouchDrawBezierPointOffset({-10, 10});
             s.bezierOffsetSmall = true;
         },
         "\"curvature\": 0, \"curve_offset\": 0, \"small_offset\": 0"},
        {"curve mode, curvature 3 as 4, both offset bits",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             // Curvature is stored one higher, 3 as 4, so a curve of curvature 0 is recorded as 1
             // and stays apart from the 0 that means no curve mode. Two true arguments select the
             // curve; true and false select the polygon.
             c.setTouchDrawBezier(true, true);
             c.setTouchDrawBezierCurvature(3);
             c.setTouchDrawBezierPointOffset({-10, 10});
             s.bezierOffsetSmall = true;
         },
         "\"curvature\": 4, \"curve_offset\": 1, \"small_offset\": 1"},
        {"polygon mode, curvature 10, no offset",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             c.setTouchDrawBezier(true, false);
             c.setTouchDrawBezierCurvature(10);
             // A zero offset clears the offset bit while the small bit stays 1: that one follows
             // the scene's bezierOffsetSmall alone, not the offset in the canvas.
             c.setTouchDrawBezierPointOffset({0, 0});
             s.bezierOffsetSmall = true;
         },
         "\"curvature\": 11, \"curve_offset\": 0, \"small_offset\": 1"},
        {"a large offset",
         [](ColoringScene& s, ColoringCanvasDrawing& c) {
             c.setTouchDrawBezier(true, true);
             c.setTouchDrawBezierCurvature(0);
             c.setTouchDrawBezierPointOffset({-30, 30});
             s.bezierOffsetSmall = false;
         },
         "\"curvature\": 1, \"curve_offset\": 1, \"small_offset\": 0"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scene, so a mandala or a line mode set by one doesn't carry over
        // to the next.
        ColoringScene* scene = openWithOwnStrokeCanvas();
        // Pen 1 goes in before the case runs, so cases that ask the canvas for its pen start from
        // a known one and those that need the hollow pen can still replace it.
        stroke->setPen(PenEx::createPen(1));
        c.set(*scene, *stroke);
        scene->addRecordReplayCmdCurrentStatus();
        expectRecords(*scene->recordReplayData, "[{\"cmd\": 0}, {\"cmd\": 57, " + c.fields + "}]");
    }
}

TEST_F(Recording, TheToolStateWritesEveryByteOfAReusedPoolRecord) {
    ColoringScene* scene = openWithOwnStrokeCanvas();
    stroke->setPen(PenEx::createPen(1));
    scene->penId = 20;
    stroke->setPen(PenEx::createPen(20));
    // The first record sets as much as it can in bytes 26 and 27: the preserve edge, and curve
    // mode with curvature 5. Those are the bits that could be left behind in the second one.
    static_cast<PenExHollow*>(stroke->getPen())->setPreserveEdgeEnabled(true, false);
    stroke->setTouchDrawBezier(true, true);
    stroke->setTouchDrawBezierCurvature(5);
    scene->addRecordReplayCmdCurrentStatus();
    // The 28 bytes are copied out because clearing the list hands the record back to its pool and
    // the next tool state is written over the same memory.
    const std::vector<unsigned char> first(scene->recordReplayData->last()->cmd,
                                           scene->recordReplayData->last()->cmd + 28);

    scene->clearRecordReplayCmd();
    scene->penId = 1;
    stroke->setPen(PenEx::createPen(1));
    stroke->setTouchDrawDefault();
    scene->addRecordReplayCmdCurrentStatus();
    // Read through the pointer, with no copy, since nothing is recorded after this.
    const unsigned char* again = scene->recordReplayData->last()->cmd;
    // The same pool record, now without the preserve edge and the curve of the first.
    EXPECT_EQ(again[26] & 4, 0);
    EXPECT_EQ(again[27], 0);
    // Shows that the first record really had something in this byte; without it the zero above
    // would prove nothing about reuse.
    EXPECT_NE(first[27], 0);
    // Bytes without a field must be written too. Skipping them would leave whatever the pooled
    // record held before.
    for (int reserved : {13, 14, 15}) {
        EXPECT_EQ(again[reserved], 0) << reserved;
    }
}

TEST_F(Recording, AReplayingSceneRecordsNothing) {
    writeReplayHead(m_dir.file("download.data"), 230);
    // Both statics have to be set before open(), which makes the scene replay from this file
    // instead of recording.
    ColoringScene::s_isReplaying = true;
    ColoringScene::s_replayingDataFile = m_dir.file("download.data");
    ColoringScene* scene = open();
    ASSERT_TRUE(scene->isReplaying);
    EXPECT_EQ(scene->recordReplayData, nullptr);
    // Asking for the list directly must not make one either, so later code can rely on null for a
    // scene opened to replay.
    scene->initRecordReplayData();
    EXPECT_EQ(scene->recordReplayData, nullptr);

    // Every recorder, on a scene that replays: none of them may record or fail.
    auto everyRecorder = [this](ColoringScene& s) {
        TZSprite* sticker = TZSprite::create();
        s.addChild(sticker);
        // The sticker has to be in the list: a sticker that isn't there records nothing even on a
        // live scene, so the StickerAdd call below would pass without testing the replay check.
        s.stickers.push_back(sticker);
        s.addRecordReplayCmdClear();
        s.addRecordReplayCmdCurrentStatus();
        s.addRecordSceneInitedCmd();
        s.addRecordReplayCmdTouchAble(touchAt(1, 1), 1, ReplayCmdTouchBeganNew);
        s.addRecordReplayCmdTouchMoving(touchAt(2, 2), 1);
        s.addRecordReplayCmdTouchEnded(touchAt(3, 3), 1, ReplayCmdTouchEndedNew);
        s.addRecordReplayCmdClearUndo();
        s.addRecordReplayCmdPauseTouchDrawing();
        s.addRecordReplayCmdResumeTouchDrawing();
        s.addRecordReplayCmdPushUndo();
        s.addRecordReplayCmdUndo();
        s.addRecordReplayCmdRedo();
        s.addRecordReplayCmdClearCanvas();
        s.addRecordReplayCmdFill({1, 1});
        s.addRecordReplayCmdTopper(ReplayCmdStickerAdd, sticker, 1);
        s.addRecordReplayCmdCanvasSize(768, 1024, 3, 9);
        s.addRecordReplayCmdAppVersion(230, 0);
        s.restartRecordReplayData();
        EXPECT_EQ(s.newRecordReplayCmd(ReplayCmdAddCanvasLayer), nullptr);
    };
    everyRecorder(*scene);
    scene->clearAll(true, false);
    EXPECT_EQ(scene->recordReplayData, nullptr);

    // A recording scene switched to replaying leaves its list as it was.
    ColoringScene::s_isReplaying = false;
    // This scene has a list, unlike the one above, so here it is the isReplaying flag that must
    // stop the recorders and not a null list.
    ColoringScene* live = open();
    ASSERT_NE(live->recordReplayData, nullptr);
    const std::vector<int> before = commands(*live->recordReplayData);
    live->isReplaying = true;
    everyRecorder(*live);
    // Clearing is held back as well: the records made before the switch must still be there.
    live->clearRecordReplayCmd();
    EXPECT_EQ(commands(*live->recordReplayData), before);
}

// A few draws of both random sources.
std::vector<int> draws() {
    // Draws from both sources in turn, eight numbers in all. Two equal results mean that both were
    // put back to the same state, not just one of them.
    std::vector<int> drawn;
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(TZUtils::rand());
        drawn.push_back(TZUtils::randomInt(1000000));
    }
    return drawn;
}

TEST_F(Recording, AStrokeIsSeededFromWhatItsRecordsCarry) {
    ColoringScene* scene = openWithOwnStrokeCanvas();
    stroke->setPen(PenEx::createPen(3));
    scene->toolMode = 1;
    // (10.4, -2.6) is recorded as (10, -3). The seed must come from those rounded numbers, since a
    // replay has only them to seed from.
    scene->seedRandomForStroke({10.4f, -2.6f});
    const std::vector<int> first = draws();
    // Unrelated draws in between, and a point that records the same.
    draws();
    // (9.5, -3.4) rounds to the same (10, -3), this time by way of a touch, so it must give the
    // same draws even though the sources have moved on in between.
    scene->seedRandomForStroke(touchAt(9.5f, -3.4f));
    EXPECT_EQ(draws(), first);
    // Fields of the tool state the seed does not use.
    scene->fillOpacity = 3;
    scene->textureNo = 4;
    scene->seedRandomForStroke({10, -3});
    EXPECT_EQ(draws(), first);

    struct Case {
        const char* name;
        std::function<void()> change;
        eng::Point point;
    } cases[] = {
        {"another point", [] {}, {10, -4}},
        {"another colour", [scene] { scene->selectedColor.g ^= 1; }, {10, -3}},
        {"another pen id", [scene] { scene->penId += 1; }, {10, -3}},
        {"another pen size",
         [this] { stroke->getPen()->setPenSize(stroke->getPen()->getPenSize(0) + 0.25f); },
         {10, -3}},
        {"another tool", [scene] { scene->toolMode = 3; }, {10, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Each case seeds twice with the same input: the first draws must differ from those at the
        // top, the second must repeat the first. A seed that took in the time or a counter would
        // fail the repeat.
        scene->seedRandomForStroke(c.point);
        const std::vector<int> drawn = draws();
        EXPECT_NE(drawn, first);
        scene->seedRandomForStroke(c.point);
        EXPECT_EQ(draws(), drawn);
    }
}

using RecordedStroke = coloringtest::StrokeGLTest;

TEST_F(RecordedStroke, AStrokeRecordsItsToolStateAndEachTouchAsTheCanvasHasIt) {
    ColoringScene* scene = openPen();
    scene->selectedColor = {10, 20, 30};
    scene->clearRecordReplayCmd();
    // The points check the rounding through real canvas touches: 200.5 gives 201, 110.5 gives 111
    // and -3.5 gives -4. The stroke ends where it last moved, so the last two records have the
    // same point.
    drawStroke(scene, {{100.4f, 200.5f}, {110.5f, 210.2f}, {-3.5f, 220}});
    expectRecords(*scene->recordReplayData, m_dir.file("stroke.data"),
                  "[{\"cmd\": 0}, {\"cmd\": 57, \"tool_mode\": 1, \"pen_id\": 1, \"red\": 10, "
                  "\"green\": 20, \"blue\": 30, \"layer\": " +
                      str(scene->currentLayerIndex) +
                      "}, {\"cmd\": 60, \"x\": 100, \"y\": 201, \"touch_id\": 7}, "
                      "{\"cmd\": 61, \"x\": 111, \"y\": 210, \"touch_id\": 7}, "
                      "{\"cmd\": 61, \"x\": -4, \"y\": 220, \"touch_id\": 7}, "
                      "{\"cmd\": 62, \"x\": -4, \"y\": 220, \"touch_id\": 7}]");

    // The same stroke while replaying changes the layer and records nothing.
    scene->clearRecordReplayCmd();
    // Set after the clear, because a replaying scene ignores clearRecordReplayCmd() and the
    // records of the first stroke would stay in the list.
    scene->isReplaying = true;
    const coloringtest::Bytes before = readCanvas(scene->defaultCanvas);
    drawStroke(scene, {{300, 300}, {340, 320}});
    stepFrame();
    // Proves that the second stroke did paint. Otherwise the empty list below could just mean that
    // nothing was drawn.
    EXPECT_NE(readCanvas(scene->defaultCanvas), before);
    EXPECT_EQ(commands(*scene->recordReplayData), (std::vector<int>{0}));
}

} // namespace
