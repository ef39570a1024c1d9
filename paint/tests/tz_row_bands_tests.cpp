/*
 * Checks how TZRowBands::run splits rows into bands for a given core count and which threads the
 * bands run on. The fixture collects what the callbacks report: the bands, sorted by row, and the
 * thread ids in the order the callbacks took the lock. The core count override outlives a single
 * run, so each test sets it before running and the fixture destructor puts it back to 0.
 */
#include "paint/pool/tz_row_bands.h"

#include "app/utils/tz_utils_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Band = std::pair<int, int>;

struct BandCase {
    int rows;
    int cores;
    std::vector<Band> bands;
};

class TZRowBandsTest : public ::testing::Test {
protected:
    ~TZRowBandsTest() override { TZRowBands::setCoreCountForTesting(0); }

    // Runs the rule and answers the bands it called, in row order.
    std::vector<Band> bandsOf(int rows) {
        // Callbacks can arrive from several workers at once, so one lock covers both vectors. The
        // sort below takes no lock and relies on run returning only after the last band.
        std::mutex mutex;
        std::vector<Band> bands;
        TZRowBands::run(rows, [&](int first, int end) {
            std::lock_guard<std::mutex> lock(mutex);
            bands.emplace_back(first, end);
            m_threads.push_back(std::this_thread::get_id());
        });
        std::sort(bands.begin(), bands.end());
        return bands;
    }

    // Grows with each bandsOf call and is not cleared between them, so tests that count ids call
    // bandsOf once.
    std::vector<std::thread::id> m_threads;
};

TEST_F(TZRowBandsTest, BandRule) {
    // 130 rows over 200 cores give 130 / 200 = 0 rows per band, so 199 bands are empty and the
    // last takes all 130.
    const std::vector<Band> all130 = [] {
        std::vector<Band> bands(199, Band(0, 0));
        bands.emplace_back(0, 130);
        return bands;
    }();
    // From 128 rows up there is one band per core, each of rows / cores rows, and the last also
    // takes the remainder: 1000 on 7 gives six bands of 142 and one of 148. With 127 rows or fewer
    // a single band covers everything.
    const BandCase cases[] = {
        {127, 4, {{0, 127}}},
        {127, 1, {{0, 127}}},
        {1, 8, {{0, 1}}},
        {128, 4, {{0, 32}, {32, 64}, {64, 96}, {96, 128}}},
        {128, 1, {{0, 128}}},
        {1000, 3, {{0, 333}, {333, 666}, {666, 1000}}},
        {1000,
         7,
         {{0, 142}, {142, 284}, {284, 426}, {426, 568}, {568, 710}, {710, 852}, {852, 1000}}},
        {130, 200, all130},
    };
    for (const BandCase& c : cases) {
        TZRowBands::setCoreCountForTesting(c.cores);
        EXPECT_EQ(bandsOf(c.rows), c.bands) << c.rows << " rows on " << c.cores << " cores";
    }
}

TEST_F(TZRowBandsTest, SingleBandRunsOnAWorkerNotTheSubmitter) {
    TZRowBands::setCoreCountForTesting(4);
    EXPECT_EQ(bandsOf(10), std::vector<Band>({{0, 10}}));
    ASSERT_EQ(m_threads.size(), 1u);
    EXPECT_NE(m_threads[0], std::this_thread::get_id());
}

TEST_F(TZRowBandsTest, EveryBandOnItsOwnWorker) {
    TZRowBands::setCoreCountForTesting(4);
    bandsOf(400);
    ASSERT_EQ(m_threads.size(), 4u);
    std::sort(m_threads.begin(), m_threads.end());
    EXPECT_EQ(std::unique(m_threads.begin(), m_threads.end()), m_threads.end());
    EXPECT_EQ(std::count(m_threads.begin(), m_threads.end(), std::this_thread::get_id()), 0);
}

TEST_F(TZRowBandsTest, ZeroOverrideGoesBackToTheDeviceCoreCount) {
    TZRowBands::setCoreCountForTesting(3);
    TZRowBands::setCoreCountForTesting(0);
    EXPECT_EQ(static_cast<int>(bandsOf(4096).size()), TZUtilsSystem::getDeviceCpuCoreCount());
}

} // namespace
