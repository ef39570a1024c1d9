#include "paint/pool/tz_row_bands.h"

#include "engine/core/processors.h"
#include "paint/pool/tz_multi_task_pool.h"

namespace {

// 0: ask the device.
int s_coreCountForTesting = 0;

constexpr int kSingleBandRows = 128;

int bandCount(int rows) {
    if (rows < kSingleBandRows) {
        return 1;
    }
    return s_coreCountForTesting > 0 ? s_coreCountForTesting : eng::onlineProcessorCount();
}

} // namespace

void TZRowBands::setCoreCountForTesting(int cores) {
    s_coreCountForTesting = cores > 0 ? cores : 0;
}

void TZRowBands::run(int rows, const std::function<void(int firstRow, int endRow)>& band) {
    TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
    const int cores = bandCount(rows);
    if (cores == 1) {
        pool->addTask([&band, rows] { band(0, rows); });
    } else {
        const int perBand = rows / cores;
        for (int i = 0; i < cores; ++i) {
            const int first = i * perBand;
            const int end = i == cores - 1 ? rows : (i + 1) * perBand;
            pool->addTask([&band, first, end] { band(first, end); });
        }
    }
    pool->runAndWait();
}

void TZRowBands::runBalanced(const uint64_t* rowWeights, int rows,
                             const std::function<void(int firstRow, int endRow)>& band) {
    const int bands = bandCount(rows);
    uint64_t total = 0;
    for (int row = 0; row < rows; ++row) {
        total += rowWeights[row];
    }
    TZMultiTaskPool* pool = TZMultiTaskPool::sharedInstance();
    int first = 0;
    uint64_t sum = 0;
    for (int i = 0; i < bands; ++i) {
        int end = rows;
        if (i + 1 < bands) {
            const uint64_t share = total * static_cast<uint64_t>(i + 1) / bands;
            end = first;
            while (end < rows && sum < share) {
                sum += rowWeights[end++];
            }
        }
        pool->addTask([&band, first, end] { band(first, end); });
        first = end;
    }
    pool->runAndWait();
}
