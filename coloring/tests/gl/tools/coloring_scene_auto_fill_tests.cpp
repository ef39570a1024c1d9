// Auto fill on the headless GL context with the stepped clock: a generated line art of a known
// number of regions is coloured region by region at its pace until nothing is empty, a canvas
// touch stops it and keeps what was filled, one undo brings the picture before it back, and the
// records it leaves replay to the same layer without a scan.

#include "coloring/tests/gl/stroke_fixture.h"

#include "app/utils/tz_utils.h"
#include "coloring/saving/replay_commands.h"
#include "paint/tz_graphics.h"

#include "engine/image/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using coloringtest::Bytes;

// The grid's lines cut the canvas into kColumns x kRows regions.
constexpr int kColumns = 3;
constexpr int kRows = 3;

class AutoFill : public coloringtest::StrokeGLTest {
protected:
    // The pen scene on a blank default layer over a line art of the grid, recording from now.
    ColoringScene* openGrid() {
        ColoringScene* scene = openPen();
        const int w = width(scene);
        const int h = height(scene);
        unsigned char* lines = useBlankLineArt(scene)->getData();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool line = [&] {
                    for (int i = 1; i < kColumns; ++i) {
                        if (std::abs(x - i * w / kColumns) <= 1) {
                            return true;
                        }
                    }
                    for (int i = 1; i < kRows; ++i) {
                        if (std::abs(y - i * h / kRows) <= 1) {
                            return true;
                        }
                    }
                    return false;
                }();
                lines[(static_cast<size_t>(y) * w + x) * 4 + 3] = line ? 255 : 0;
            }
        }
        scene->clearRecordReplayCmd();
        AppCallLog::clear();
        return scene;
    }

    static int fills(ColoringScene* scene) {
        int count = 0;
        for (int command : recorded(scene)) {
            count += command == ReplayCmdFillCanvas;
        }
        return count;
    }

    // Frames until auto fill stops or `most` fills came; the clock reading of each fill. No
    // frame holds two.
    std::vector<int64_t> run(ColoringScene* scene, size_t most) {
        std::vector<int64_t> times;
        int before = fills(scene);
        for (int frame = 0; frame < 5000 && scene->autoFillRunning && times.size() < most;
             ++frame) {
            stepFrame();
            const int now = fills(scene);
            EXPECT_LE(now - before, 1);
            if (now > before) {
                times.push_back(TZUtils::millisecond());
            }
            before = now;
        }
        return times;
    }

    // Pixels empty in the line art and in the default layer (its texture, read back, and its
    // CPU copy).
    static std::pair<int, int> emptyPixels(ColoringScene* scene) {
        const int w = width(scene);
        const int h = height(scene);
        const Bytes layer = readCanvas(scene->defaultCanvas);
        const unsigned char* lines = scene->lineArtImage->getData();
        const unsigned char* copy = scene->defaultCanvasImage->getData();
        std::pair<int, int> empty{0, 0};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const size_t at = (static_cast<size_t>(y) * w + x) * 4 + 3;
                const size_t texture = (static_cast<size_t>(h - 1 - y) * w + x) * 4 + 3;
                if (lines[at] == 0) {
                    empty.first += layer[texture] == 0;
                    empty.second += copy[at] == 0;
                }
            }
        }
        return empty;
    }
};

TEST_F(AutoFill, EveryRegionIsFilledOneFillAFrameAtItsPaceUntilNothingIsEmpty) {
    ColoringScene* scene = openGrid();
    scene->fillOpacity = 50;
    const int64_t start = TZUtils::millisecond();
    scene->startAutoFill();
    EXPECT_TRUE(scene->autoFillRunning);
    EXPECT_TRUE(scene->autoFillUsed);
    EXPECT_EQ(scene->fillOpacity, 100);
    EXPECT_EQ(scene->fillType, scene->historyColorCount + 2);
    EXPECT_EQ(recorded(scene), (std::vector<int>{ReplayCmdPushUndo, ReplayCmdClearDefaultCanvas,
                                                 ReplayCmdAutoFillStart}));
    EXPECT_FALSE(scene->bottomToolbarShown);

    const std::vector<int64_t> times = run(scene, 1000);
    EXPECT_FALSE(scene->autoFillRunning);
    ASSERT_EQ(times.size(), static_cast<size_t>(kColumns * kRows));
    // The first about 1.02 s after the start, the next ones more than 20 ms apart.
    EXPECT_GT(times[0] - start, 1020);
    EXPECT_LT(times[0] - start, 1020 + 2 * 17);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 20) << i;
    }
    EXPECT_EQ(emptyPixels(scene), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(scene->fillOpacity, 100);
    // Each fill with its tool state, and the stop; the toolbar came back.
    std::vector<int> expected{ReplayCmdPushUndo, ReplayCmdClearDefaultCanvas,
                              ReplayCmdAutoFillStart};
    for (size_t i = 0; i < times.size(); ++i) {
        expected.push_back(ReplayCmdCurrentStatusNew);
        expected.push_back(ReplayCmdFillCanvas);
    }
    expected.push_back(ReplayCmdAutoFillStop);
    EXPECT_EQ(recorded(scene), expected);
    EXPECT_TRUE(scene->bottomToolbarShown);
    EXPECT_EQ(scene->fillCount, 0);
    stepFrame();
    saveArtefact(eng::retained(readFrame()).get(), "filled");
}

TEST_F(AutoFill, ACanvasTouchStopsItKeepingItsFillsAndOneUndoBringsThePictureBack) {
    ColoringScene* scene = openGrid();
    // A picture before: one region filled by the fill tool.
    scene->toolMode = 2;
    scene->fillType = scene->historyColorCount + 1;
    scene->selectedColor = eng::Color3B{200, 30, 40};
    scene->doFillCanvas(eng::Point(width(scene) - 20, 20));
    scene->finishRunningFillAnimation();
    const Bytes before = readCanvas(scene->defaultCanvas);

    scene->startAutoFill();
    ASSERT_EQ(run(scene, 3).size(), 3u);
    const Bytes during = readCanvas(scene->defaultCanvas);
    EXPECT_NE(during, before);
    const eng::Point on = scene->coloringLayer->convertToWorldSpace({10, 10});
    touchBegin(0, on.x, on.y);
    EXPECT_FALSE(scene->autoFillRunning);
    EXPECT_EQ(recorded(scene).back(), ReplayCmdAutoFillStop);
    // Dragged, so the fill tool's tap fills nothing.
    touchMove(0, on.x + 200, on.y + 200);
    touchEnd(0, on.x + 200, on.y + 200);
    stepSeconds(0.5);
    // The fill before and auto fill's three.
    EXPECT_EQ(fills(scene), 4);
    EXPECT_EQ(readCanvas(scene->defaultCanvas), during);

    EXPECT_TRUE(scene->doUndoCanvas());
    EXPECT_EQ(readCanvas(scene->defaultCanvas), before);
}

// What auto fill recorded, played by the player's rows on the cleared layer, gives the same
// layer; the frame update never scans while replaying.
TEST_F(AutoFill, ItsRecordsReplayToTheSameLayerWithoutAScan) {
    ColoringScene* scene = openGrid();
    scene->startAutoFill();
    run(scene, 1000);
    ASSERT_FALSE(scene->autoFillRunning);
    const Bytes live = readCanvas(scene->defaultCanvas);
    std::vector<std::vector<unsigned char>> records;
    for (ReplayOne* one = scene->recordReplayData->first(); one; one = one->next) {
        if (one != scene->recordReplayData->first()) {
            const int size = replayCmdSize(one->cmd[0]);
            records.emplace_back(one->cmd, one->cmd + size);
        }
    }

    scene->defaultCanvas->clearByDraw(0, 0, 0, 0);
    scene->defaultCanvasImageStale = true;
    scene->isReplaying = true;
    scene->autoFillX = 0;
    scene->autoFillY = 0;
    for (std::vector<unsigned char>& record : records) {
        ReplayOne node{record.data(), nullptr, nullptr, 0};
        scene->playReplayRecord(&node, true);
        if (record[0] == ReplayCmdAutoFillStart) {
            EXPECT_TRUE(scene->autoFillRunning);
            // The scan position stays where it was: no step runs.
            stepFrames(3);
            EXPECT_EQ(scene->autoFillX, 0);
            EXPECT_EQ(scene->autoFillY, 0);
        }
    }
    EXPECT_FALSE(scene->autoFillRunning);
    EXPECT_EQ(readCanvas(scene->defaultCanvas), live);
    scene->isReplaying = false;
}

} // namespace
