/*
 * Splits a row count into contiguous bands, queues one pool task for each and blocks until the
 * pool has run them.
 */
#include "paint/pool/tz_row_bands.h"

#include "engine/core/processors.h"
#include "paint/pool/tz_multi_task_pool.h"

namespace {

// 0: ask the device.
int s_coreCountForTesting = 0;

constexpr int kSingleBandRows = 128;

} // namespace

void TZRowBands::setCoreCountForTesting(int cores) {
    s_coreCountForTesting = cores > 0 ? cores : 0;
}

int TZRowBands::bandCount(int rows) {
    if (rows < kSingleBandRows) {
        return 1;
    }
    return s_coreCountForTesting > 0 ? s_coreCountForTesting : eng::onlineProcessorCount();
}

void TZRowBands::run(int rows, const std::function<void(int firstRow, int endRow)>& band) {
    TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
    const int cores = bandCount(rows);
    const int perBand = rows / cores;
    for (int i = 0; i < cores; ++i) {
        const int first = i * perBand;
        // With 130 rows and 4 cores perBand is 32, so the last band covers rows 96 to 130.
        const int end = i == cores - 1 ? rows : (i + 1) * perBand;
        // Captures `band` by reference; runAndWait keeps the caller's object alive until the tasks
        // return.
        pool->addTask([&band, first, end] { band(first, end); });
    }
    pool->runAndWait();
}
