// The replay player on the headless GL context with the stepped clock: pictures painted live
// through synthetic canvas touches, saved, and played back at every speed to the same layer
// bytes (also as a gallery archive packed by Python's zipfile); the pacing of the frame step
// and its waits on crafted replays written by the Python module; bad replays skipped record by
// record with their log lines; and no file written while a replay plays.

#include "app/services/common.h"
#include "coloring/coloring_filter.h"
#include "coloring/tests/gl/replay_fixture.h"
#include "coloring/tests/replay_test_support.h"
#include "paint/brushes/pen_ex.h"
#include "paint/brushes/pen_ex_hollow.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/widgets/my_slider.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using coloringtest::Speed;
using replaytest::runFormat;

// The number also names the picture's info file in the saved folder, 100001.plist, which goes into
// the archive further down.
constexpr int kPainting = 100001;
// A second number for playing the archive, so the result can't come from the replay saved under
// kPainting.
constexpr int kGalleryPicture = 300000;

// The speeds of the toolbar.
const Speed kSpeeds[] = {
    {0.05f, false}, {0.025f, false}, {0.0125f, true}, {0.00625f, true}, {1.0f, true}};

// Replays come from two sources: paintTwoSessions() paints and saves a picture the way a user
// would, and writeRecords() makes a file with chosen records, many of which no live session would
// produce.
class ReplayPlayer : public coloringtest::ReplayGLTest {
protected:
    // A stroke that crosses itself (a loop).
    void loop(ColoringScene* scene, eng::Point centre, float radius) {
        std::vector<eng::Point> points;
        // 41 points at 0.2 radians apart reach 8 radians, more than the 6.28 of a full circle,
        // while the centre drifts right by one radius in all. The path therefore comes round and
        // crosses itself, which is where a translucent stroke shows how its overlap is drawn.
        for (int i = 0; i <= 40; ++i) {
            const float a = static_cast<float>(i) * 0.2f;
            points.push_back({centre.x + radius * std::cos(a) + static_cast<float>(i) * radius / 40,
                              centre.y + radius * std::sin(a)});
        }
        drawStroke(scene, points);
        stepFrame();
    }

    // A stroke a second finger pauses halfway; it resumes when the finger barely moved, and
    // is cancelled at its end otherwise.
    void pausedStroke(ColoringScene* scene, eng::Point from, bool resume) {
        strokeBegin(scene, from);
        stepFrame();
        // Steps depend on the canvas width, so the stroke keeps its shape on any size: twelve of
        // them go 12/40 = 0.3 of the width to the right and 0.12 of it upward.
        const float step = scene->canvasSize.width / 40;
        for (int i = 1; i <= 6; ++i) {
            strokeMove(scene, {from.x + step * i, from.y + step * 0.4f * i});
            stepFrame();
        }
        // The zoom gesture starts in the middle of the stroke, after six of the twelve moves; this
        // is what pauses it.
        scene->onColoringZoomBegin({100, 100}, {300, 300});
        stepFrame();
        // The first finger stays where it was and the second decides: from (300, 300) to (302,
        // 301) is hardly a move and the stroke resumes, to (500, 500) is a real pinch and it is
        // cancelled.
        scene->onColoringZoomEnded({100, 100},
                                   resume ? eng::Point{302, 301} : eng::Point{500, 500});
        holdStill(scene);
        // The moves go on in both cases, so a cancelled stroke still receives touches and a replay
        // has to leave them out of the picture just as the live canvas did.
        for (int i = 7; i <= 12; ++i) {
            strokeMove(scene, {from.x + step * i, from.y + step * 0.4f * i});
            stepFrame();
        }
        strokeEnd(scene, {from.x + step * 12, from.y + step * 4.8f});
        stepFrame();
    }

    // Goes through the scene's own setter with the pen's present size, so only the opacity
    // changes. The value must be 0 to 255: the cast would turn 300 into 44.
    void setOpacity(ColoringScene* scene, int opacity) {
        TZPen* pen = scene->strokeCanvas->getPen();
        scene->setPenNewPenSizeAndOpacity(pen->getPenSize(0), static_cast<uint8_t>(opacity), false,
                                          false);
    }

    // Two sessions on the picture: strokes of several presets (a scattered, rotated one among
    // them), colours, the eraser, translucent strokes crossing themselves, undo and redo, a
    // stroke undone for good, a paused stroke resumed and one cancelled, a fill on line art,
    // a temporary and a full save, then the picture opened again, more strokes and a final
    // full save. The layers as saved.
    std::vector<Bytes> paintTwoSessions(int number) {
        ColoringScene* scene = openLive(number);
        line(scene, at(scene, 0.1f, 0.1f), at(scene, 0.65f, 0.7f), 20);
        scene->selectedColor = {20, 140, 230};
        scene->enterPenMode(7);
        line(scene, at(scene, 0.8f, 0.15f), at(scene, 0.2f, 0.8f), 24);
        // Only a picture with line art gets the fill; a painting skips it, so the two kinds of
        // picture leave different records.
        if (!scene->isPainting) {
            scene->doFillCanvas(at(scene, 0.5f, 0.5f));
            stepFrame();
        }
        scene->enterPenMode(3);
        setOpacity(scene, 120);
        loop(scene, at(scene, 0.4f, 0.4f), scene->canvasSize.width * 0.12f);
        // Undo and redo leave the picture as it was but add records that the player has to carry
        // out, unlike the later undo, after which that stroke must be missing from the result.
        scene->doUndoCanvas();
        scene->doRedoCanvas();
        stepFrame();
        scene->selectedColor = {240, 200, 10};
        scene->enterPenMode(2);
        line(scene, at(scene, 0.07f, 0.88f), at(scene, 0.9f, 0.86f), 16);
        scene->doUndoCanvas();
        stepFrame();
        // True makes the temporary save and false the full one. With strokes on both sides of the
        // temporary save, a replay that lost or repeated records around it would end with other
        // layers.
        EXPECT_TRUE(scene->saveColoringForce(true));
        pausedStroke(scene, at(scene, 0.1f, 0.3f), true);
        pausedStroke(scene, at(scene, 0.15f, 0.6f), false);
        scene->enterEraseMode();
        line(scene, at(scene, 0.12f, 0.12f), at(scene, 0.62f, 0.66f), 12);
        EXPECT_TRUE(scene->saveColoringForce(false));

        // Opening the picture again starts the second session on what was saved, so the final
        // replay has to join the records of both. The old scene pointer isn't used after this.
        scene = openLive(number);
        scene->selectedColor = {90, 200, 60};
        scene->enterPenMode(6);
        setOpacity(scene, 200);
        loop(scene, at(scene, 0.55f, 0.3f), scene->canvasSize.width * 0.09f);
        scene->enterPenMode(7);
        line(scene, at(scene, 0.9f, 0.1f), at(scene, 0.13f, 0.3f), 18);
        EXPECT_TRUE(scene->saveColoringForce(false));
        // Read after the last save and before the scene is replaced, since the layers belong to
        // the scene.
        std::vector<Bytes> saved = layerPixels(scene);
        // An empty scene takes over, and the frame after it lets the change happen, so the live
        // scene is out of the way before a replay of the same picture starts.
        director()->replaceScene(eng::Scene::create());
        stepFrame();
        return saved;
    }

    // A crafted replay in the writable folder: write-records of the Python module.
    std::string writeRecords(const std::string& name, const std::vector<std::string>& records,
                             int version = 230) {
        // Each record is text of the form "command:field=value:field=value", and a plain number is
        // a record with no fields given. A failed write is reported but the path is still
        // returned, so the test goes on and fails later as well.
        const std::string path = m_dir.file(name);
        std::vector<std::string> args{"write-records", path, std::to_string(version)};
        args.insert(args.end(), records.begin(), records.end());
        const hltest::CommandResult result = runFormat(args);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return path;
    }

    // Command 66 is the marker of a curve's start. Alone it paints nothing, which makes it a cheap
    // filler for counting records or for keeping the interesting ones away from the start of a
    // replay.
    static std::vector<std::string> nothing(int count) {
        return std::vector<std::string>(static_cast<size_t>(count), "66");
    }

    // The tool state of pen 2 at size 6 on the default layer, and a stroke of `moves` moves.
    static std::vector<std::string> stroke(int moves) {
        // The list has moves + 3 records: the tool state, the begin, the moves and the end.
        // stroke(3) makes 6 and stroke(600) makes 603.
        std::vector<std::string> records{
            "57:tool_mode=1:layer=0:red=200:pen_id=2:pen_size=6:pen_opacity=255:shake=1",
            "60:x=100:y=100:touch_id=7"};
        for (int i = 1; i <= moves; ++i) {
            // x grows by one per move and starts over after 500, y grows by one every fifth move:
            // move 499 is at (599, 199), move 500 at (100, 200). Points stay in a small area
            // however long the stroke is.
            records.push_back("61:x=" + std::to_string(100 + i % 500) +
                              ":y=" + std::to_string(100 + i / 5) + ":touch_id=7");
        }
        records.push_back("62:x=600:y=300:touch_id=7");
        return records;
    }
};

// Re-render exactly: the picture's own replay at every speed, and the painting's archive.

TEST_F(ReplayPlayer, APaintingReplaysToItsSavedLayersAtEverySpeedAndAsAnArchive) {
    const std::vector<Bytes> saved = paintTwoSessions(kPainting);
    ASSERT_FALSE(saved.empty());
    const std::string savedFolder = m_dir.file("saved");
    // Taken once the painting is saved and before any replay, so each file that a replay adds or
    // changes in the test's folder would alter it.
    const std::string digest = folderDigest(m_dir.path());
    for (const Speed& speed : kSpeeds) {
        SCOPED_TRACE(speed.seconds);
        ColoringScene::s_coloringNo = kPainting;
        // An empty name plays the picture's own saved replay, the one that belongs to
        // s_coloringNo.
        ColoringScene* scene = startReplay("", speed);
        ASSERT_TRUE(playToEnd(scene));
        // Reaching the end isn't enough: each record must have been counted as played, the head
        // among them.
        EXPECT_EQ(scene->replayPlayedCount, scene->replayTotalCount);
        EXPECT_EQ(scene->recordReplayData, nullptr);
        const std::vector<Bytes> replayed = layerPixels(scene);
        // The sizes must match before the loop, which indexes both lists by the layers of the
        // saved one.
        ASSERT_EQ(replayed.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_TRUE(near(replayed[i], saved[i], width(scene), 0)) << "layer " << i;
        }
    }
    EXPECT_EQ(folderDigest(m_dir.path()), digest);

    // The gallery's archive of it, as zipfile packs one.
    const std::string archive = m_dir.file("gallery/publish.zip");
    std::filesystem::create_directories(m_dir.file("gallery"));
    // The call takes no picture number, so it is made while s_coloringNo is still kPainting,
    // before the gallery number is set.
    const std::string data = ColoringScene::getSavedReplayFileName(false);
    const hltest::CommandResult packed =
        runFormat({"write-archive", data, savedFolder + "/100001.plist", archive});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    // The archive is a new file in the same folder, so the earlier digest no longer applies and a
    // fresh one is needed.
    const std::string withArchive = folderDigest(m_dir.path());
    ColoringScene::s_coloringNo = kGalleryPicture;
    ColoringScene* scene = startReplay(archive, kSpeeds[4]);
    // The picture's info must come out of the archive, as nothing was saved under the gallery
    // number.
    EXPECT_TRUE(scene->replayPictureInfo);
    ASSERT_TRUE(playToEnd(scene));
    const std::vector<Bytes> replayed = layerPixels(scene);
    ASSERT_EQ(replayed.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_TRUE(near(replayed[i], saved[i], width(scene), 0)) << "layer " << i;
    }
    EXPECT_EQ(folderDigest(m_dir.path()), withArchive);
}

TEST_F(ReplayPlayer, ALineArtPictureReplaysToItsSavedLayersAtEverySpeed) {
    // Picture 1 has line art, so unlike the painting its session includes the fill, which has to
    // find the same area again in the replay at each speed.
    const std::vector<Bytes> saved = paintTwoSessions(1);
    for (const Speed& speed : kSpeeds) {
        SCOPED_TRACE(speed.seconds);
        ColoringScene::s_coloringNo = 1;
        ColoringScene* scene = startReplay("", speed);
        ASSERT_TRUE(playToEnd(scene));
        const std::vector<Bytes> replayed = layerPixels(scene);
        ASSERT_EQ(replayed.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_TRUE(near(replayed[i], saved[i], width(scene), 0)) << "layer " << i;
        }
    }
}

// Pacing.

TEST_F(ReplayPlayer, TheFastestSpeedPlaysTwoThousandRecordsAFrame) {
    // More than two full frames of 2000, so the replay is still running when both counts are
    // checked and the limit, not the end of the file, stops each frame.
    const std::string file = writeRecords("fast.data", nothing(4500));
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    // Starting the replay may already have played something, such as the head, so the test counts
    // from here.
    const int before = scene->replayPlayedCount;
    stepFrame();
    EXPECT_EQ(scene->replayPlayedCount - before, 2000);
    stepFrame();
    EXPECT_EQ(scene->replayPlayedCount - before, 4000);
}

TEST_F(ReplayPlayer, SpeedOnePlaysARecordEveryTwentiethOfASecondAndSixTimesAsFastInAStroke) {
    // The idle records come first to measure the plain pace, then a stroke long enough that the
    // second measurement stays inside it: 120 of its 400 moves.
    std::vector<std::string> records = nothing(200);
    const std::vector<std::string> moves = stroke(400);
    records.insert(records.end(), moves.begin(), moves.end());
    const std::string file = writeRecords("slow.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[0]);
    int before = scene->replayPlayedCount;
    stepSeconds(2.0);
    // 2 seconds at 0.05 a record make 40. The margin is for a record that falls on either side of
    // a frame.
    EXPECT_NEAR(scene->replayPlayedCount - before, 40, 2);
    // Into the stroke: its begin sets a sixth of the interval.
    while (!scene->strokeCanvas->isTouchDrawing()) {
        stepFrame();
    }
    // The interval itself changes at the stroke's begin, to about 0.0083 seconds, so one second
    // plays 1 / (0.05 / 6) = 120 records.
    EXPECT_FLOAT_EQ(scene->replayInterval, 0.05f / 6);
    before = scene->replayPlayedCount;
    stepSeconds(1.0);
    EXPECT_NEAR(scene->replayPlayedCount - before, 120, 3);
    // The toolbar's speed change keeps the ratio.
    scene->setReplaySpeed(1.0f, true);
    EXPECT_FLOAT_EQ(scene->replayInterval, 1.0f / 6);
}

TEST_F(ReplayPlayer, ALayerBucketFillAlwaysStartsAFrame) {
    std::vector<std::string> records = nothing(10);
    records.push_back("58:x=10:y=10:source=0");
    records.push_back("66");
    const std::string file = writeRecords("bucket.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    stepFrame();
    // The frame could have played 2000 records but stops in front of the fill. 11 is the head and
    // the ten idle ones.
    EXPECT_EQ(ReplayData::parseCommandNo(scene->replayCursor), ReplayCmdLayerBucketFill);
    EXPECT_EQ(scene->replayPlayedCount, 11);
    stepFrame();
    // The fill opens the next frame and doesn't end it: the idle record behind it plays in the
    // same one, which brings the count to 13, and the cursor is null at the end of the replay.
    EXPECT_EQ(scene->replayCursor, nullptr);
    EXPECT_EQ(scene->replayPlayedCount, 13);
}

TEST_F(ReplayPlayer, ATouchBeginWaitsWhileAFingerHoldsAToolkitNode) {
    const std::string file = writeRecords("wait.data", stroke(3));
    ColoringScene::s_coloringNo = kPainting;
    // Stands for a finger on a toolkit node; -1 means that none is held. The variable is shared by
    // the whole program, so the -1 set below also matters to the tests that run later.
    TZBase::globalMovingTouchId = 4;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    // Several frames show that the begin keeps waiting; the tool state in front of it has played,
    // as the cursor has moved on to the begin.
    stepFrames(3);
    EXPECT_EQ(ReplayData::parseCommandNo(scene->replayCursor), ReplayCmdTouchBeganNew);
    EXPECT_FALSE(scene->strokeCanvas->isTouchDrawing());
    TZBase::globalMovingTouchId = -1;
    stepFrame();
    EXPECT_EQ(scene->replayCursor, nullptr);
    // The records carry touch id 7, but the player ends up with an id of its own, 1.
    EXPECT_EQ(scene->replayTouchId, 1);
}

TEST_F(ReplayPlayer, AFrameStopsTwoHundredMillisecondsAfterItsFirstRecord) {
    // Filter records, each made to take 10 ms by a factory that then has no filter to give.
    const std::string file = writeRecords("slowrecords.data", std::vector<std::string>(100, "69"));
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    // Set after the replay has started, so the clock is moved only by the records that are played
    // from here on.
    ColoringFilter::setFactory([this](uint8_t, TZCanvas*) -> ColoringFilter* {
        m_clock.advanceMs(10);
        return nullptr;
    });
    const int before = scene->replayPlayedCount;
    stepFrame();
    // The factory is shared and holds a pointer to this test, so it must be taken out before the
    // test object is gone.
    ColoringFilter::setFactory(nullptr);
    // The record that passed 200 ms is the frame's last.
    EXPECT_EQ(scene->replayPlayedCount - before, 21);
}

TEST_F(ReplayPlayer, DrawOnceStrokeMovesDoNotCountAgainstTheBudget) {
    const std::vector<std::string> records = stroke(600);
    const std::string file = writeRecords("drawonce.data", records);
    // The two neighbouring speeds differ in drawOnce: the first, 0.025, doesn't have it and the
    // second, 0.0125, does. The gap in the results is far too large to come from the doubled speed
    // alone.
    for (const Speed& speed : {kSpeeds[1], kSpeeds[2]}) {
        SCOPED_TRACE(speed.seconds);
        ColoringScene::s_coloringNo = kPainting;
        ColoringScene* scene = startReplay(file, speed);
        // With drawOnce the 603 records are through within six frames; without it fewer than 100
        // are.
        stepFrames(6);
        if (speed.drawOnce) {
            EXPECT_EQ(scene->replayCursor, nullptr);
        } else {
            EXPECT_LT(scene->replayPlayedCount, 100);
        }
    }
}

// Rows.

TEST_F(ReplayPlayer, AToolStateAppliesItsFieldsAndArmsTheHollowPensEdgeOnce) {
    // The idle records give the test time to stop right in front of the first tool state. The
    // states behind it differ in pattern and pen, so each set of checks belongs to one of them.
    std::vector<std::string> records = nothing(10);
    records.insert(records.end(),
                   {"57:tool_mode=1:layer=0:red=11:green=22:blue=33:red2=44:green2=55:blue2=66:"
                    "pattern=7:fill_opacity=99:pen_id=2:pen_size=6:pen_opacity=150:inside_lines=1:"
                    "gradient_centre=0:pencil_min_scale=45:pencil_size=1:pencil_opacity=1:shake=4",
                    "57:tool_mode=1:pattern=150:pen_id=2:pen_size=6:pen_opacity=150:inside_lines=1",
                    "68", "57:tool_mode=1:pattern=150:pen_id=20:pen_size=6:preserve_edge=1"});
    const std::string file = writeRecords("status.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[1]);
    while (ReplayData::parseCommandNo(scene->replayCursor) != ReplayCmdCurrentStatusNew) {
        stepFrame();
    }
    AppCallLog::clear();
    const ReplayOne* first = scene->replayCursor;
    // Steps only until the first tool state has played, because the next one would replace the
    // fields checked below.
    while (scene->replayCursor == first) {
        stepFrame();
    }
    EXPECT_EQ(scene->selectedColor, (eng::Color3B{11, 22, 33}));
    EXPECT_EQ(scene->secondColor, (eng::Color3B{44, 55, 66}));
    EXPECT_EQ(scene->starLightNo, 7);
    EXPECT_EQ(scene->fillOpacity, 99);
    EXPECT_FALSE(scene->gradientCenterAtTouch);
    TZPen* pen = scene->strokeCanvas->getPen();
    // The record holds whole percents, so 45 comes back as 0.45.
    EXPECT_FLOAT_EQ(pen->getSimulatePencilMinScale(), 0.45f);
    // The record asks for both pencil effects, but a pen takes on just those it supports, so the
    // expected value is the pen's own support flag and not a plain true.
    EXPECT_EQ(pen->isDoSimulatePencilSize(), pen->isSupportSimulatePencilSize());
    EXPECT_EQ(pen->isDoSimulatePencilOpacity(), pen->isSupportSimulatePencilOpacity());
    EXPECT_EQ(scene->strokeCanvas->getShakeCorrection(), 4);
    EXPECT_EQ(scene->strokeCanvas->getCanvasSprite()->getOpacity(), 150);
    EXPECT_TRUE(scene->closeDrawingMode);
    EXPECT_EQ(scene->currentLayerIndex, 0);
    ASSERT_TRUE(playToEnd(scene));
    // Pattern 150 is above 100 and so holds a hue, not a pattern number; the star light number
    // then goes to 1 instead of 150.
    EXPECT_EQ(scene->starLightNo, 1);
    EXPECT_EQ(scene->penId, 20);
    // The cast is checked because the test depends on pen 20 having been made as a hollow pen; the
    // edge setting exists only there.
    auto* hollow = dynamic_cast<PenExHollow*>(scene->strokeCanvas->getPen());
    ASSERT_NE(hollow, nullptr);
    EXPECT_TRUE(hollow->isPreserveEdgeEnabled());
    EXPECT_FALSE(scene->replayHollowEdgeReset);
}

TEST_F(ReplayPlayer, AnHdRecordingOnANormalCanvasHalvesStickerPlacesAndScales) {
    std::vector<std::string> records = nothing(10);
    records.push_back("14:position=0:sticker=1:x=200:y=100:scale=2:rotation=30:mirrored=1");
    const std::string file = writeRecords("sticker.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[1]);
    // Set by hand after the start, which gives the effect of an HD recording on a normal canvas
    // without making one. The ten idle records keep the sticker from being placed before this.
    scene->replayScale = 0.5f;
    ASSERT_TRUE(playToEnd(scene));
    ASSERT_EQ(scene->stickers.size(), 1u);
    auto* sticker = dynamic_cast<eng::Sprite*>(scene->stickers[0]);
    ASSERT_NE(sticker, nullptr);
    // (200, 100) halves to (100, 50) and the scale of 2 to 1, while rotation and mirroring don't
    // depend on the canvas size and stay as recorded.
    EXPECT_EQ(sticker->getPosition(), (eng::Point{100, 50}));
    EXPECT_FLOAT_EQ(sticker->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(sticker->getRotation(), 30.0f);
    EXPECT_TRUE(sticker->isFlipX());
}

TEST_F(ReplayPlayer, AClearRecordEmptiesTheDefaultLayerAndItsCopy) {
    std::vector<std::string> records = stroke(30);
    const std::string file = writeRecords("clear.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    ASSERT_TRUE(playToEnd(scene));
    const Bytes painted = readCanvas(scene->defaultCanvas);
    // Makes sure the stroke left something on the layer; an empty canvas here would let the check
    // after the clear pass for nothing.
    ASSERT_NE(std::count(painted.begin(), painted.end(), 0), static_cast<long>(painted.size()));

    // Command 11 is the canvas clear. It goes behind the same stroke, so the two replays differ by
    // this record alone.
    records.push_back("11");
    const std::string cleared = writeRecords("cleared.data", records);
    scene = startReplay(cleared, kSpeeds[4]);
    ASSERT_TRUE(playToEnd(scene));
    const Bytes empty = readCanvas(scene->defaultCanvas);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), static_cast<long>(empty.size()));
    // The layer also has a copy in main memory. Clearing just the canvas would leave the old
    // stroke there, so both are checked, and the stale flag must be down because the copy matches
    // again.
    const eng::Image* copy = scene->defaultCanvasImage.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::count(copy->getData(), copy->getData() + copy->getDataLen(), 0),
              static_cast<long>(copy->getDataLen()));
    EXPECT_FALSE(scene->defaultCanvasImageStale);
}

// A filter whose resources come when the test says; it notes what the player asked of it.
class WaitingFilter : public ColoringFilter {
public:
    // Kept outside the filter, which is gone after its release, while the test still wants to read
    // the counts. The log must outlive each filter that refers to it.
    struct Log {
        int made = 0;
        int applied = 0;
        int released = 0;
        float scale = 0;
        bool ready = false;
        // The callback the player handed over when the resources weren't there. The test calls it
        // with true or false to play the end of a download.
        std::function<void(bool)> pending;
    };
    explicit WaitingFilter(Log& log) : m_log(log) { ++m_log.made; }
    // Counted in the destructor, so the number shows filters that were really destroyed and not
    // just calls to release().
    ~WaitingFilter() override { ++m_log.released; }
    void beginFilter() override {}
    void applyFilterAndRelease() override {
        ++m_log.applied;
        release();
    }
    void cancelFilterAndCloseDialogAndRelease() override { release(); }
    // True lets the player go on at once, and the callback is then not kept. False makes it wait
    // until the callback is called.
    bool checkFilterResource(const std::function<void(bool)>& ready) override {
        if (!m_log.ready) {
            m_log.pending = ready;
        }
        return m_log.ready;
    }
    RQModalDialog* showFilterDialog(eng::Node*, float) override { return nullptr; }
    void setOnFilterEnded(Callback) override {}
    void setOnFilterSaved(Callback) override {}
    // Keeps only the scale, to show which one the player passes on with the record's parameters.
    void readParamsFromReplayData(const uint8_t*, eng::Dictionary*, float scale) override {
        m_log.scale = scale;
    }
    void saveParamsToReplayData(uint8_t*, int) override {}

private:
    Log& m_log;
};

TEST_F(ReplayPlayer, AFilterWaitsForItsResourcesAndPlaysWhenTheyCome) {
    WaitingFilter::Log log;
    // Only number 3 gives a filter. With null for the other number, the second filter record tests
    // that the player passes over a filter it can't make.
    ColoringFilter::setFactory([&log](uint8_t number, TZCanvas*) -> ColoringFilter* {
        return number == 3 ? new WaitingFilter(log) : nullptr;
    });
    std::vector<std::string> records = nothing(10);
    records.insert(records.end(), {"69:layer=0:filter_no=3", "69:layer=0:filter_no=9", "66"});
    const std::string file = writeRecords("filter.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    stepFrames(3);
    // The cursor stays on the filter record, so the wait doesn't use it up and it can be played
    // again.
    EXPECT_EQ(ReplayData::parseCommandNo(scene->replayCursor), ReplayCmdFilterCanvasLayerNew);
    EXPECT_TRUE(scene->replayWaitingResource);
    EXPECT_FALSE(scene->replayRunning);
    EXPECT_NE(scene->replayFilter, nullptr);
    ASSERT_TRUE(log.pending);
    // Must be set before the callback: the record plays again with a new filter, which asks for
    // its resources once more and would otherwise wait a second time.
    log.ready = true;
    log.pending(true);
    // The waiting filter is let go of as soon as the answer comes; it isn't the one that gets
    // applied.
    EXPECT_EQ(scene->replayFilter, nullptr);
    EXPECT_TRUE(scene->replayRunning);
    ASSERT_TRUE(playToEnd(scene));
    // Made again when the record played again; number 9 makes none and is skipped.
    EXPECT_EQ(log.made, 2);
    // Two filters were made and both destroyed, but only the second was applied, so the effect
    // isn't put on the layer twice.
    EXPECT_EQ(log.applied, 1);
    EXPECT_EQ(log.released, 2);
    EXPECT_FLOAT_EQ(log.scale, 1.0f);
    // The factory refers to the local log, so it has to go before this function ends.
    ColoringFilter::setFactory(nullptr);
}

TEST_F(ReplayPlayer, AFilterWhoseResourcesFailAsksWhetherToTryAgain) {
    WaitingFilter::Log log;
    ColoringFilter::setFactory(
        [&log](uint8_t, TZCanvas*) -> ColoringFilter* { return new WaitingFilter(log); });
    std::vector<std::string> records = nothing(10);
    records.push_back("69:layer=0:filter_no=3");
    const std::string file = writeRecords("filterfails.data", records);
    ColoringScene::s_coloringNo = kPainting;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    stepFrames(3);
    ASSERT_TRUE(log.pending);
    // Empties the requests made while the replay started, so that the question found below is the
    // one caused by the failure.
    keys.clearRequests();
    // False means the download failed: the filter is released without being applied and the user
    // is asked.
    log.pending(false);
    EXPECT_EQ(scene->replayFilter, nullptr);
    EXPECT_EQ(log.released, 1);
    const std::vector<apptest::PlatformRequest> questions =
        keys.replies(TZUtils::kActionMessageYesNo);
    ASSERT_EQ(questions.size(), 1u);
    // The tag is how the answer finds its way back to this question; the bar in the text separates
    // the title from the message.
    EXPECT_EQ(questions[0].tag, ColoringScene::kReplayFilterRetryTag);
    EXPECT_EQ(questions[0].parameter, "Error|Download resource failed. Try again?");
    // The replay hasn't moved past the record, so a yes can play it again.
    EXPECT_EQ(ReplayData::parseCommandNo(scene->replayCursor), ReplayCmdFilterCanvasLayerNew);
    ColoringFilter::setFactory(nullptr);
}

// Bad replays.

TEST_F(ReplayPlayer, BadRecordsAreSkippedWithALogLineAndTheRestPlays) {
    // Good and bad records are mixed so that each bad one has something after it that must still
    // work. The first edit ends with a bad grid, so the second command 67 has no edit to belong
    // to; the second edit has a valid 3 x 3 grid for the two point moves.
    const std::string file = writeRecords(
        "bad.data",
        {"57:tool_mode=1:layer=0:pen_id=3:pen_size=3:pen_opacity=200",
         "24:layer=9",
         "15:position=5",
         "16:position=0",
         "14:position=0:sticker=99",
         "14:position=0:sticker=1:x=100:y=100:scale=1",
         "15:position=0:x=50:y=60:scale=2",
         "21:bg_no=99",
         "41:layer=0",
         "43",
         "44:cut=0",
         "67:mode=2:rows=0:columns=4",
         "67:mode=2:rows=255:columns=3",
         "41:layer=0",
         "43",
         "44:cut=0",
         "67:mode=2:rows=3:columns=3:scale_x=1:scale_y=1",
         "80:index=30000:x=1:y=1",
         "80:index=15:x=1:y=1",
         "57:tool_mode=1:layer=7:red=9:green=8:blue=7:pen_id=99:pen_size=3:pen_opacity=200",
         "57:tool_mode=9:layer=0:red=1:green=2:blue=3:pen_id=2:pen_size=3:pen_opacity=200",
         "74:first=0:second=12",
         "69:layer=40:filter_no=3",
         "41:layer=33",
         "57:tool_mode=1:pen_id=3"});
    // The last record cut short.
    ASSERT_EQ(runFormat({"cut", file, "4"}).exitCode, 0);
    ColoringScene::s_coloringNo = kPainting;
    // Starts before the replay is opened, so lines logged while the file is being read are caught
    // too.
    hltest::LogCapture log;
    ColoringScene* scene = startReplay(file, kSpeeds[4]);
    ASSERT_TRUE(playToEnd(scene));
    // Fragments about layers stop before the layer count, which depends on the scene and isn't
    // what is tested.
    for (const char* line :
         {"command 24 names layer 9 of ", "command 15 names sticker 5 of 0, skipped",
          "command 16 names sticker 0 of 0, skipped",
          "command 14 names imgs/coloring/topper/big/099.png",
          "command 21 names imgs/coloring/bg/big/099.jpg",
          "command 67 holds a 0 x 4 warp grid outside 3..9; no warp",
          "command 67 holds a transform that cannot be used; the area stays",
          "command 67 without the layer edit it belongs to, ignored",
          "command 80 names grid point 30000, no inner point of the 6 x 6 mesh; skipped",
          "command 57 names pen 99, which has no preset, pen kept", "command 57 names layer 7 of ",
          "command 57 holds tool mode 9 outside 1..5, no tool changed",
          "command 74 names layer 12 of ", "command 69 names layer 40 of ",
          "command 41 names layer 33 of "}) {
        EXPECT_TRUE(log.containsFragment(line)) << line;
    }
    // The sticker without an image was placed empty, so the move of position 0 reached it, as
    // it did live; both edits ended, the good grid's with its one good point.
    ASSERT_EQ(scene->stickers.size(), 2u);
    // Position 0 is the sticker whose image 99 was missing. Had it been dropped, the move would
    // have hit the other sticker and later positions would be off by one.
    EXPECT_EQ(scene->stickers[0]->getPosition(), (eng::Point{50, 60}));
    EXPECT_FLOAT_EQ(scene->stickers[0]->getScale(), 2.0f);
    // Null after both edits: a bad grid must still close its edit, or the layer would stay in
    // editing for the rest of the replay.
    EXPECT_EQ(scene->layerEditing, nullptr);
    // On a mesh 6 points wide, 15 is 2 x 6 + 3, away from the border, so it is accepted, unlike
    // 30000.
    EXPECT_FALSE(log.containsFragment("command 80 names grid point 15"));
    // The tool states kept what was bad and applied the rest.
    EXPECT_EQ(scene->selectedColor, (eng::Color3B{1, 2, 3}));
    // Still the pen of the first record: 99 has no preset, and the pen 2 of the record with the
    // bad tool mode wasn't taken either.
    EXPECT_EQ(scene->penId, 3);
    EXPECT_EQ(scene->toolMode, 1);
    EXPECT_EQ(scene->strokeCanvas->getCanvasSprite()->getOpacity(), 200);
    // The cut record went with the tail; every whole record played.
    EXPECT_EQ(scene->replayPlayedCount, scene->replayTotalCount);
}

TEST_F(ReplayPlayer, AReplayWithoutAHeadOpensTheEmptyCanvasAndCompletesAtOnce) {
    const std::string file = m_dir.file("nohead.data");
    // Makes a file whose head isn't accepted, so there is neither a version nor a record to go by.
    ASSERT_EQ(runFormat({"write-bad", "magic", file}).exitCode, 0);
    ColoringScene::s_coloringNo = kPainting;
    hltest::LogCapture log;
    AppCallLog::clear();
    ColoringScene* scene = startReplay(file, kSpeeds[1]);
    stepFrame();
    EXPECT_TRUE(log.containsFragment("nothing to play"));
    // With no head to read it from, the data version is the app's own.
    EXPECT_EQ(scene->dataVersion, Common::getAppVersionNameAsNumber());
    EXPECT_FALSE(scene->replayRunning);
    // Completed: the toolbar is there, shown, its progress full, so the user can leave.
    ASSERT_NE(scene->replayToolbar, nullptr);
    EXPECT_TRUE(scene->replayToolbar->isVisible());
    // The progress gets half a second before it is read, as the slider needn't be full in the
    // first frame.
    stepSeconds(0.5);
    EXPECT_EQ(scene->replayProgressSlider->getValue(), 100);
}

} // namespace
