// randomize and randomInt's generator: a seed override seeds it as well, so a seeded run
// repeats its randomInt draws; without one randomize leaves it alone.

#include "app/utils/tz_utils.h"

#include "engine/core/random.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class TZUtilsRandomSeed : public hltest::EngineTest {
protected:
    // The override outlives a single test object, so it is cleared here to keep it from seeding
    // later tests.
    ~TZUtilsRandomSeed() override { eng::Random::setSeedOverride(std::nullopt); }

    // Each call takes five steps of the shared generator, so a second call without reseeding would
    // continue the sequence.
    static std::vector<uint32_t> rawDraws() {
        std::vector<uint32_t> draws;
        for (int i = 0; i < 5; ++i) {
            draws.push_back(TZUtils::nextRandomIntRaw());
        }
        return draws;
    }

    static std::vector<uint32_t> reference(uint32_t seed) {
        std::minstd_rand0 generator(seed);
        std::vector<uint32_t> draws;
        for (int i = 0; i < 5; ++i) {
            draws.push_back(static_cast<uint32_t>(generator()));
        }
        return draws;
    }
};

TEST_F(TZUtilsRandomSeed, RandomizeSeedsRandomIntFromTheOverride) {
    eng::Random::setSeedOverride(1234u);
    // A different seed goes in first, so a match with 1234 can only come from randomize reseeding
    // the generator.
    TZUtils::seedRandomInt(99);
    TZUtils::randomize();
    EXPECT_EQ(rawDraws(), reference(1234));
    // A day on the test clock must not change the draws while the override is set.
    m_clock.advanceMs(86'400'000);
    TZUtils::randomize();
    EXPECT_EQ(rawDraws(), reference(1234));
}

TEST_F(TZUtilsRandomSeed, WithoutAnOverrideRandomizeLeavesRandomIntAlone) {
    // With no override the draws still follow seed 7 after randomize.
    TZUtils::seedRandomInt(7);
    TZUtils::randomize();
    EXPECT_EQ(rawDraws(), reference(7));
}

} // namespace
