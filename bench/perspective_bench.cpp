// The perspective filter on a generated 2048 x 2048 image onto a general quad of about the
// same size, against OpenCV's cv::warpPerspective with the same inverse map (INTER_LINEAR |
// WARP_INVERSE_MAP, a constant border of 0, the same output size), each at one thread and at
// the core count (our bands through TZRowBands, OpenCV's through cv::setNumThreads). Before
// timing the two outputs must agree within 2 per channel wherever every source neighbour of a
// pixel is inside the source, and both be transparent where none is. The run ends with the
// times and the ratios ours / OpenCV.

#include "bench/peer_run.h"
#include "layers/jhlabs/perspective_filter.h"

#include "engine/core/processors.h"
#include "engine/image/image.h"
#include "paint/pool/tz_row_bands.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr float kQuad[8] = {60, 110, 2010, 20, 1930, 2040, 120, 1880};

int cores() {
    return std::max(1, eng::onlineProcessorCount());
}

// Smooth in every lane: two bilinear samplers then differ only by their rounding.
uint8_t wave(double v, double amplitude, double base) {
    return static_cast<uint8_t>(std::lround(base + amplitude * std::sin(v)));
}

struct Fixture {
    eng::Image source;
    eng::Image ours;
    jhlabs::PerspectiveFilter filter;
    jhlabs::Rectangle box;
    cv::Mat cvSource;
    cv::Mat cvOut;
    cv::Mat inverse;

    Fixture() {
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
                p[0] = wave(x / 37.0, 100, 128);
                p[1] = wave(y / 23.0 + 1, 100, 128);
                p[2] = wave((x + y) / 51.0, 90, 128);
                p[3] = wave((x - y) / 63.0, 60, 190);
            }
        }
        source.initWithRawData(pixels.data(), kSide, kSide);
        filter.setCorners(kQuad[0], kQuad[1], kQuad[2], kQuad[3], kQuad[4], kQuad[5], kQuad[6],
                          kQuad[7]);
        eng::Image* first = filter.filter(&source, nullptr);
        box = filter.getTransformedSpace();
        ours.initWithSize(box.width, box.height);
        first->release();

        cvSource = cv::Mat(kSide, kSide, CV_8UC4, source.getData());
        cvOut = cv::Mat(box.height, box.width, CV_8UC4);
        const cv::Point2f corners[4] = {{0, 0}, {kSide, 0}, {kSide, kSide}, {0, kSide}};
        const cv::Point2f quad[4] = {
            {kQuad[0], kQuad[1]}, {kQuad[2], kQuad[3]}, {kQuad[4], kQuad[5]}, {kQuad[6], kQuad[7]}};
        const cv::Mat forward = cv::getPerspectiveTransform(corners, quad);
        // Output pixel (x, y) is transformed-space position (box.x + x, box.y + y).
        const cv::Mat shift = (cv::Mat_<double>(3, 3) << 1, 0, box.x, 0, 1, box.y, 0, 0, 1);
        inverse = forward.inv() * shift;
    }

    void runOurs() { filter.filter(&source, &ours); }
    void runPeer() {
        cv::warpPerspective(cvSource, cvOut, inverse, cvOut.size(),
                            cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                            cv::Scalar::all(0));
    }
};

Fixture& fixture() {
    static Fixture* instance = new Fixture();
    return *instance;
}

// Where the source position of an output pixel has all four neighbours inside (1) or none
// (2); 0 near the source's edges, which the two samplers treat alike but round apart.
int region(const cv::Mat& inverse, int x, int y) {
    const double* m = inverse.ptr<double>();
    const double w = m[6] * x + m[7] * y + m[8];
    const double sx = (m[0] * x + m[1] * y + m[2]) / w;
    const double sy = (m[3] * x + m[4] * y + m[5]) / w;
    if (sx >= 1 && sy >= 1 && sx <= kSide - 2 && sy <= kSide - 2) {
        return 1;
    }
    return sx < -2 || sy < -2 || sx > kSide + 1 || sy > kSide + 1 ? 2 : 0;
}

bool outputsAgree() {
    Fixture& f = fixture();
    f.runOurs();
    f.runPeer();
    size_t compared = 0;
    size_t differing = 0;
    const uint8_t* ours = f.ours.getData();
    for (int y = 0; y < f.box.height; ++y) {
        const uint8_t* theirs = f.cvOut.ptr<uint8_t>(y);
        for (int x = 0; x < f.box.width; ++x) {
            const int kind = region(f.inverse, x, y);
            if (kind == 0) {
                continue;
            }
            ++compared;
            const uint8_t* a = ours + (static_cast<size_t>(y) * f.box.width + x) * 4;
            const uint8_t* b = theirs + static_cast<size_t>(x) * 4;
            for (int c = 0; c < 4; ++c) {
                const int limit = kind == 1 ? 2 : 0;
                if (std::abs(a[c] - b[c]) > limit) {
                    if (differing++ == 0) {
                        std::fprintf(stderr,
                                     "outputs differ at (%d, %d) channel %d: %d, OpenCV %d\n", x, y,
                                     c, a[c], b[c]);
                    }
                    break;
                }
            }
        }
    }
    std::printf("output %dx%d: %zu pixels compared, %zu differ\n", f.box.width, f.box.height,
                compared, differing);
    return differing == 0 && compared > 0;
}

void BM_PerspectiveFilter(benchmark::State& state) {
    TZRowBands::setCoreCountForTesting(static_cast<int>(state.range(0)));
    Fixture& f = fixture();
    for (auto _ : state) {
        f.runOurs();
        benchmark::DoNotOptimize(f.ours.getData());
    }
    TZRowBands::setCoreCountForTesting(0);
}

void BM_CvWarpPerspective(benchmark::State& state) {
    cv::setNumThreads(static_cast<int>(state.range(0)));
    Fixture& f = fixture();
    for (auto _ : state) {
        f.runPeer();
        benchmark::DoNotOptimize(f.cvOut.data);
    }
}

void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (cores() > 1) {
        b->Arg(cores());
    }
}

BENCHMARK(BM_PerspectiveFilter)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CvWarpPerspective)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console output, then the times and the ratio per thread count.
class RatioReporter : public benchpeer::TimesReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (int threads : {1, cores()}) {
            const std::string suffix = "/" + std::to_string(threads) + "/real_time";
            const double ours = time("BM_PerspectiveFilter" + suffix);
            const double cv = time("BM_CvWarpPerspective" + suffix);
            if (ours > 0 && cv > 0) {
                std::printf("%d thread(s): PerspectiveFilter %.3f ms, cv::warpPerspective %.3f ms, "
                            "ours / OpenCV = %.2f\n",
                            threads, ours, cv, ours / cv);
            }
            if (threads == cores()) {
                break;
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return benchpeer::runAfterCheck(argc, argv, outputsAgree, reporter);
}
