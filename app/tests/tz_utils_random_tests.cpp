/*
 * Checks the two random sources behind TZUtils. randomInt and nextRandomIntRaw step one shared
 * generator that seedRandomInt sets, and its output is compared step by step with
 * std::minstd_rand0. rand draws from the engine's generator, which randomize seeds from the clock
 * or from the seed override. Both sources keep their state between calls, so a test seeds first
 * and draws afterwards.
 */
#include "app/utils/tz_utils.h"

#include "engine/core/random.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

class TZUtilsRandom : public hltest::EngineTest {
protected:
    // Clearing the override here covers a test that ends early on a failed assertion as well.
    ~TZUtilsRandom() override { eng::Random::setSeedOverride(std::nullopt); }
};

TEST_F(TZUtilsRandom, RawSequenceIsTheMinimalStandardGenerator) {
    TZUtils::seedRandomInt(1);
    std::minstd_rand0 reference(1);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) {
        value = TZUtils::nextRandomIntRaw();
        ASSERT_EQ(value, reference()) << "draw " << i + 1;
    }
    // 1043618065 is the published 10000th value of this generator from seed 1, so the check does
    // not rest on the library's own implementation alone.
    EXPECT_EQ(value, 1043618065u);
}

TEST_F(TZUtilsRandom, SeedsAreTakenModuloTheModulusWithZeroAsOne) {
    const int64_t seeds[] = {0, 2147483647, 2147483648LL, -1};
    // The modulus is 2147483647. The modulus itself leaves 0, which is replaced by 1 because a
    // multiplicative generator would stay at 0 for good; 2147483648 leaves 1, and -1 wraps up to
    // 2147483646.
    const uint32_t asSeed[] = {1, 1, 1, 2147483646};
    for (size_t i = 0; i < 4; ++i) {
        TZUtils::seedRandomInt(seeds[i]);
        std::minstd_rand0 reference(asSeed[i]);
        EXPECT_EQ(TZUtils::nextRandomIntRaw(), reference()) << seeds[i];
    }
}

TEST_F(TZUtilsRandom, RandomIntIsUniformAndRepeatsAfterReseeding) {
    TZUtils::seedRandomInt(42);
    std::vector<int> first;
    int counts[3] = {};
    for (int i = 0; i < 30000; ++i) {
        const int value = TZUtils::randomInt(3);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 3);
        ++counts[value];
        first.push_back(value);
    }
    for (const int count : counts) {
        // 30000 draws over three values make 10000 each on average, with a standard deviation of
        // about 82. The seed is fixed, so the counts are the same on each run and the margin of
        // 400 cannot fail by chance.
        EXPECT_NEAR(count, 10000, 400);
    }
    TZUtils::seedRandomInt(42);
    for (const int expected : first) {
        ASSERT_EQ(TZUtils::randomInt(3), expected);
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(TZUtils::randomInt(1), 0);
        // A bound of 1 leaves 0 as the sole result, while the largest int as bound shows that
        // scaling the draw does not overflow into a negative number.
        const int wide = TZUtils::randomInt(2147483647);
        EXPECT_GE(wide, 0);
    }
}

TEST_F(TZUtilsRandom, BelowOneGivesZeroAndALogLine) {
    hltest::LogCapture log;
    EXPECT_EQ(TZUtils::randomInt(0), 0);
    EXPECT_TRUE(log.containsFragment("TZUtils::randomInt: 0 is below 1"));
}

TEST_F(TZUtilsRandom, DrawsFromSeveralThreadsEachTakeOneStep) {
    TZUtils::seedRandomInt(7);
    constexpr int kThreads = 8;
    constexpr int kDraws = 5000;
    // The outer vector gets its full size before the threads start, and each thread appends only
    // to its own inner vector, so the test needs no lock of its own.
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i) {
                drawn[t].push_back(TZUtils::nextRandomIntRaw());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Lost or repeated steps would show as values outside the sequence or twice in it.
    std::vector<uint32_t> all;
    for (const auto& values : drawn) {
        all.insert(all.end(), values.begin(), values.end());
    }
    std::minstd_rand0 reference(7);
    std::vector<uint32_t> expected;
    for (int i = 0; i < kThreads * kDraws; ++i) {
        expected.push_back(reference());
    }
    // The threads interleave in an unknown order, so both lists are sorted. The 8 * 5000 = 40000
    // values must be exactly the first 40000 steps from seed 7.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST_F(TZUtilsRandom, RandomizeSeedsFromTheClock) {
    std::vector<int> first, second, later;
    TZUtils::randomize();
    for (int i = 0; i < 5; ++i) {
        first.push_back(TZUtils::rand());
    }
    TZUtils::randomize();
    for (int i = 0; i < 5; ++i) {
        second.push_back(TZUtils::rand());
    }
    // The first two runs share one clock reading and so one sequence; moving the clock by a second
    // must give another.
    m_clock.advanceMs(1000);
    TZUtils::randomize();
    for (int i = 0; i < 5; ++i) {
        later.push_back(TZUtils::rand());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, later);
    for (const int value : first) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, TZUtils::kRandMax);
    }
}

TEST_F(TZUtilsRandom, RandomizeWithASeedOverrideRepeatsWhateverTheClock) {
    eng::Random::setSeedOverride(1234u);
    std::vector<int> first, second;
    TZUtils::randomize();
    for (int i = 0; i < 5; ++i) {
        first.push_back(TZUtils::rand());
    }
    m_clock.advanceMs(86'400'000);
    TZUtils::randomize();
    for (int i = 0; i < 5; ++i) {
        second.push_back(TZUtils::rand());
    }
    EXPECT_EQ(first, second);
    // Seeding the engine's generator directly with 1234 gives the same first number, which shows
    // that rand draws from it and that randomize passes the override on unchanged.
    eng::Random::instance().seed(1234u);
    EXPECT_EQ(TZUtils::rand(), first[0]);
}

} // namespace
