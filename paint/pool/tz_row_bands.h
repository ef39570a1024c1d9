#pragma once
// The row-band rule every banded raster operation uses: fewer than 128 rows make one band,
// otherwise one band per CPU core, the last taking the remainder. Each band is one task on the
// shared worker pool, added in band order; `run` returns when every band has run.

#include <cstdint>
#include <functional>

class TZRowBands {
public:
    // Calls band(firstRow, endRow) (end exclusive) once per band, each on a pool worker.
    static void run(int rows, const std::function<void(int firstRow, int endRow)>& band);

    // The same number of bands, each ending at the first row where the running sum of the row
    // weights reaches its share of the total, so that bands of uneven work end together. A band
    // may be empty; every row lies in one band.
    static void runBalanced(const uint64_t* rowWeights, int rows,
                            const std::function<void(int firstRow, int endRow)>& band);

    // The core count the rule divides by. Tests set it to run one operation with 1, 3, 4 or 7
    // bands; 0 goes back to eng::onlineProcessorCount().
    static void setCoreCountForTesting(int cores);
};
