#pragma once
// The row-band rule every banded raster operation uses: fewer than 128 rows make one band,
// otherwise one band per CPU core, the last taking the remainder. Each band is one task on the
// shared worker pool, added in band order; `run` returns when every band has run.

#include <functional>

class TZRowBands {
public:
    // Calls band(firstRow, endRow) (end exclusive) once per band, each on a pool worker.
    static void run(int rows, const std::function<void(int firstRow, int endRow)>& band);
    // The bands run makes of `rows` rows.
    static int bandCount(int rows);

    // The core count the rule divides by. Tests set it to run one operation with 1, 3, 4 or 7
    // bands; 0 goes back to eng::onlineProcessorCount().
    static void setCoreCountForTesting(int cores);
};
