/*
 * Covers the main-thread queue, locale-independent parsing, the random source and the geometry
 * types. The queue, the C locale and the seed override are process-wide, so the tests clear or
 * restore what they touch. Geometry expectations are worked out by hand, with tolerances where
 * rotation introduces rounding.
 */
#include "engine/core/geometry.h"
#include "engine/core/locale.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadQueue, PostsFromManyThreadsRunOnTheMainThreadInOrderPerThread) {
    auto* queue = eng::MainThreadQueue::getInstance();
    // The queue is shared, so work left by an earlier test is dropped before anything is counted.
    queue->clear();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. The outer list needs no
        // lock: only the queued callbacks write to it, and they run on the main thread.
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kPerThread; ++i) {
                eng::runOnMainThread([t, i, &seen] {
                    EXPECT_TRUE(eng::isMainThread());
                    seen[t].push_back(i);
                });
            }
        });
    }
    // Joining first guarantees that all 1600 posts are queued before the single run below.
    for (auto& thread : threads) {
        thread.join();
    }
    queue->runPending();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) {
            EXPECT_EQ(seen[t][i], i);
        }
    }
}

TEST(MainThreadQueue, WorkPostedWhileRunningWaitsForTheNextRun) {
    auto* queue = eng::MainThreadQueue::getInstance();
    queue->clear();
    int runs = 0;
    eng::runOnMainThread([&] {
        ++runs;
        // Posted from inside a running callback, so the first run counts 1 and the second brings
        // it to 2.
        eng::runOnMainThread([&] { ++runs; });
    });
    queue->runPending();
    EXPECT_EQ(runs, 1);
    queue->runPending();
    EXPECT_EQ(runs, 2);
}

TEST(Locale, NumbersParseTheSameUnderACommaLocale) {
    // de_DE may be absent; parsing must not depend on whichever locale is active.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_DOUBLE_EQ(eng::parseDouble("1.5"), 1.5);
    EXPECT_FLOAT_EQ(eng::parseFloat("-0.25"), -0.25f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Random, SameSeedSameSequenceAndOverrideReseeds) {
    eng::Random& random = eng::Random::instance();
    random.seed(7);
    std::vector<uint32_t> first{random.nextU32(), random.nextU32()};
    random.seed(7);
    EXPECT_EQ(first, (std::vector<uint32_t>{random.nextU32(), random.nextU32()}));

    eng::Random::setSeedOverride(7);
    // Seeds differently on purpose: only the override can bring back the first number of the seed
    // 7 sequence.
    random.seed(12345);
    EXPECT_TRUE(random.applySeedOverride());
    EXPECT_EQ(random.nextU32(), first[0]);
    // The override is static and would otherwise carry over into later tests.
    eng::Random::setSeedOverride(std::nullopt);
    EXPECT_FALSE(random.applySeedOverride());
    for (int i = 0; i < 1000; ++i) {
        float value = random.nextFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        int pick = random.nextInt(-2, 2);
        ASSERT_GE(pick, -2);
        ASSERT_LE(pick, 2);
    }
}

TEST(Geometry, RectContainsItsEdgesAndUnions) {
    eng::Rect rect(10, 20, 30, 40);
    EXPECT_TRUE(rect.containsPoint({10, 20}));
    EXPECT_TRUE(rect.containsPoint({40, 60}));
    EXPECT_FALSE(rect.containsPoint({40.01f, 60}));
    // The rectangles share only the corner (40, 60), and touching counts as intersecting.
    EXPECT_TRUE(rect.intersectsRect(eng::Rect(40, 60, 5, 5)));
    EXPECT_FALSE(rect.intersectsRect(eng::Rect(41, 60, 5, 5)));
    // The first rectangle spans 10 to 40 by 20 to 60, so reaching back to the origin gives 40 by
    // 60.
    EXPECT_EQ(rect.unionWithRect(eng::Rect(0, 0, 1, 1)), eng::Rect(0, 0, 40, 60));
}

TEST(Geometry, TransformConcatInvertAndBoundingBox) {
    eng::AffineTransform t = eng::AffineTransform::identity()
                                 .translated(100, 50)
                                 .rotated(static_cast<float>(M_PI / 2))
                                 .scaled(2, -1);
    eng::Point p(3, 4);
    eng::Point back = t.invert().apply(t.apply(p));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 4, 1e-4);
    // Scale (2, -1), then rotate 90 degrees, then translate.
    eng::Point mapped = t.apply(eng::Point(1, 0));
    // (1, 0) scales to (2, 0), rotates to (0, 2) and moves to (100, 52).
    EXPECT_NEAR(mapped.x, 100, 1e-4);
    EXPECT_NEAR(mapped.y, 52, 1e-4);
    eng::AffineTransform shift = eng::AffineTransform::make(1, 0, 0, 1, 5, 0);
    // concat applies the left transform first: (1, 1) shifts to (6, 1), then doubles to (12, 2).
    eng::AffineTransform both = shift.concat(eng::AffineTransform::make(2, 0, 0, 2, 0, 0));
    EXPECT_EQ(both.apply(eng::Point(1, 1)), eng::Point(12, 2));
    eng::Rect box = eng::AffineTransform::identity()
                        .rotated(static_cast<float>(M_PI / 4))
                        .apply(eng::Rect(0, 0, 2, 2));
    // Turned by 45 degrees, the square of side 2 is as wide as its diagonal, about 2.83, with its
    // left corner at about -1.41.
    EXPECT_NEAR(box.size.width, 2 * std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(box.getMinX(), -std::sqrt(2.0f), 1e-4);
}

} // namespace
