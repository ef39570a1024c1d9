/*
 * Posts functions to the director's main thread queue from the main thread and from workers, and
 * checks on which frame and in what order they run. A post only stores the function; the next
 * frame start runs it on the main thread before timers tick. Each test keeps its own frame number
 * and raises it before stepping, so that a function can note the frame it ran in.
 */
#include "engine/scene/director.h"

#include "engine/core/main_thread.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using MainThreadQueueTest = hltest::SceneTest;

TEST_F(MainThreadQueueTest, PostsFromEightThreadsRunAtTheNextFrameStartInOrderPerThread) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 100;
    // Needs no lock although eight threads post: the posted functions touch it on the main thread
    // alone.
    std::vector<std::vector<int>> seen(kThreads);
    int frame = 0;
    std::vector<int> runFrames;
    bool updateRan = false;
    scene()->schedule([&](float) { updateRan = true; }, "update", 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Takes t by value because the loop changes it while the threads run.
        threads.emplace_back([t, &seen, &runFrames, &frame, &updateRan] {
            for (int i = 0; i < kPerThread; ++i) {
                eng::Director::getInstance()->runOnMainThread(
                    [t, i, &seen, &runFrames, &frame, &updateRan] {
                        EXPECT_TRUE(eng::isMainThread());
                        EXPECT_FALSE(updateRan) << "the queue runs before the tick";
                        seen[t].push_back(i);
                        runFrames.push_back(frame);
                    });
            }
        });
    }
    // After the joins all 800 posts are in the queue, so a single frame must run them all.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(runFrames.size(), 0u) << "nothing runs between frames";
    frame = 1;
    stepFrame();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        // Order is checked within each thread; how the threads interleave is left open.
        for (int i = 0; i < kPerThread; ++i) {
            EXPECT_EQ(seen[t][i], i);
        }
    }
    EXPECT_EQ(runFrames, std::vector<int>(kThreads * kPerThread, 1));
}

TEST_F(MainThreadQueueTest, PostedWhileTheQueueRunsWaitsOneFrame) {
    int frame = 0;
    std::vector<int> runs;
    director()->runOnMainThread([&] {
        runs.push_back(frame);
        // Posting from inside the queue must not extend the current run, or a function that
        // reposts itself would never let the frame go on.
        director()->runOnMainThread([&] { runs.push_back(frame); });
    });
    frame = 1;
    stepFrame();
    frame = 2;
    stepFrame();
    EXPECT_EQ(runs, (std::vector<int>{1, 2}));
}

TEST_F(MainThreadQueueTest, PostedFromAWorkerWhileFramesRunArrivesOnALaterFrame) {
    std::atomic<bool> posted{false};
    int ranOnFrame = 0;
    int frame = 0;
    std::thread worker([&] {
        eng::runOnMainThread([&] { ranOnFrame = frame; });
        // Set after the post, so once the loop sees it the function is already queued or has run.
        posted = true;
    });
    while (!posted) {
        frame += 1;
        stepFrame();
    }
    worker.join();
    const int postedBy = frame;
    frame += 1;
    // The post may have come after the last loop step took its queue, so one more frame is needed
    // to be sure it runs. If the worker finishes before the loop starts, postedBy is 0 and the
    // function runs on frame 1.
    stepFrame();
    EXPECT_GE(ranOnFrame, 1);
    EXPECT_LE(ranOnFrame, postedBy + 1);
}

} // namespace
