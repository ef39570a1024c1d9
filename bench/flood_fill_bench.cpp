// The border, gradient and layer-bucket HV flood fills on a large line-art image, against
// OpenCV's cv::floodFill on the same image's alpha plane and against a plain memcpy of the
// image, on two variants of the image: clean strokes, and strokes with faint tails (soft edges
// and trails of open alpha). On the clean image the border fill and OpenCV must find the same
// region before anything is timed: every pixel OpenCV marks is painted by ours, and every extra
// pixel ours paints is a climbed edge (border alpha above 80). With tails the regions differ by
// design (our runs stop where the alpha falls, OpenCV goes on), and the run says by how much.
// The run ends with every time and the ratios fill / cv::floodFill and fill / memcpy.

#include "bench/peer_run.h"
#include "engine/image/image.h"
#include "paint/tz_graphics.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr eng::Color4B kFill{40, 160, 220, 255};
constexpr eng::Color4B kEnd{220, 60, 40, 255};

// Raises the alpha of a pixel to the coverage of a stroke at distance d from its centre line:
// solid within half the width less half a pixel, fading over one pixel beyond (and, with
// tails, over three more pixels of faint, open alpha). Without tails, coverage below a third
// draws nothing, so the soft edge starts above the open threshold: a faint tail leaves open
// pixels that the fill's rows reach only across a falling alpha, where its runs stop by design
// while cv::floodFill goes on.
void cover(std::vector<uint8_t>& alpha, int x, int y, float distance, float halfWidth, bool tails) {
    float coverage = std::clamp(halfWidth + 0.5f - distance, 0.0f, 1.0f);
    if (tails && coverage < 1.0f / 3.0f) {
        coverage =
            std::max(coverage, 0.3f * std::clamp(1.0f - (distance - halfWidth) / 4.0f, 0.0f, 1.0f));
    }
    if (coverage < (tails ? 1.0f / 255.0f : 1.0f / 3.0f)) {
        return;
    }
    uint8_t& pixel = alpha[static_cast<size_t>(y) * kSide + x];
    pixel = std::max(pixel, static_cast<uint8_t>(coverage * 255.0f));
}

void drawLine(std::vector<uint8_t>& alpha, float x0, float y0, float x1, float y1, float halfWidth,
              bool tails) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    const float reach = halfWidth + (tails ? 5.5f : 1.5f);
    const int top = std::max(0, static_cast<int>(std::min(y0, y1) - reach));
    const int bottom = std::min(kSide - 1, static_cast<int>(std::max(y0, y1) + reach));
    for (int y = top; y <= bottom; ++y) {
        // Only a band around the line's crossing of this row can be covered.
        float from = std::min(x0, x1) - reach;
        float to = std::max(x0, x1) + reach;
        if (std::fabs(dy) > 0.5f) {
            const float crossing = x0 + (static_cast<float>(y) - y0) * dx / dy;
            const float band = reach * std::sqrt(length2) / std::fabs(dy);
            from = std::max(from, crossing - band);
            to = std::min(to, crossing + band);
        }
        for (int x = std::max(0, static_cast<int>(from));
             x <= std::min(kSide - 1, static_cast<int>(to)); ++x) {
            const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0f, 1.0f);
            const float ex = x0 + t * dx - static_cast<float>(x);
            const float ey = y0 + t * dy - static_cast<float>(y);
            cover(alpha, x, y, std::sqrt(ex * ex + ey * ey), halfWidth, tails);
        }
    }
}

void drawCircle(std::vector<uint8_t>& alpha, float cx, float cy, float radius, float halfWidth,
                bool tails) {
    const float reach = radius + halfWidth + (tails ? 5.5f : 1.5f);
    for (int y = std::max(0, static_cast<int>(cy - reach));
         y <= std::min(kSide - 1, static_cast<int>(cy + reach)); ++y) {
        for (int x = std::max(0, static_cast<int>(cx - reach));
             x <= std::min(kSide - 1, static_cast<int>(cx + reach)); ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            cover(alpha, x, y, std::fabs(d - radius), halfWidth, tails);
        }
    }
}

// The fixed scene: lines and circles 2 to 6 pixels wide over a transparent ground, leaving one
// large open region and many closed cells; the same strokes with or without tails.
struct Scene {
    eng::Image border;
    eng::Image output;
    eng::Image canvas;
    std::vector<uint8_t> alpha;
    eng::Point seed;
    TZStack<TZPoint> stack;
    std::vector<unsigned char> visited;
    eng::Rect changed;

    explicit Scene(bool tails)
        : alpha(static_cast<size_t>(kSide) * kSide, 0), visited(alpha.size()) {
        std::mt19937 random(20240611u);
        std::uniform_real_distribution<float> position(0.0f, kSide);
        std::uniform_real_distribution<float> halfWidth(1.0f, 3.0f);
        std::uniform_real_distribution<float> radius(8.0f, 90.0f);
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        std::uniform_real_distribution<float> length(60.0f, 500.0f);
        for (int i = 0; i < 160; ++i) {
            const float x = position(random);
            const float y = position(random);
            const float a = angle(random);
            const float l = length(random);
            drawLine(alpha, x, y, x + std::cos(a) * l, y + std::sin(a) * l, halfWidth(random),
                     tails);
        }
        for (int i = 0; i < 220; ++i) {
            drawCircle(alpha, position(random), position(random), radius(random), halfWidth(random),
                       tails);
        }
        std::vector<uint8_t> pixels(alpha.size() * 4, 0);
        for (size_t i = 0; i < alpha.size(); ++i) {
            pixels[i * 4 + 3] = alpha[i];
        }
        border.initWithRawData(pixels.data(), kSide, kSide, 8, true);
        output.initWithSize(kSide, kSide);
        canvas.initWithSize(kSide, kSide);
        // The seed: of a few open candidates, the one whose region is largest.
        float best = -1;
        for (int i = 0; i < 16; ++i) {
            const int x = static_cast<int>(position(random));
            const int y = static_cast<int>(position(random));
            if (alpha[static_cast<size_t>(y) * kSide + x] != 0) {
                continue;
            }
            fill({static_cast<float>(x), static_cast<float>(y)});
            const float area = changed.size.width * changed.size.height;
            if (area > best) {
                best = area;
                seed = eng::Point(static_cast<float>(x), static_cast<float>(y));
            }
        }
    }

    void fill(const eng::Point& at) {
        TZGraphics::floodFillBorderColor(&border, nullptr, &output, at, kFill, stack,
                                         visited.data(), changed);
    }
    void fillBorder() { fill(seed); }
    void fillGradient() {
        TZGraphics::floodFillBorderColorGradient(&border, &canvas, &output, seed, kFill, kEnd, seed,
                                                 700, stack, visited.data());
    }
    void fillLayerBucket() {
        TZGraphics::floodFillBorderColorLayerBucketHV(border.getData(), output.getData(), kSide,
                                                      kSide, seed, kFill, 80, stack, visited.data(),
                                                      changed, false);
    }
};

Scene& scene(bool tails) {
    static Scene* clean = new Scene(false);
    static Scene* tailed = new Scene(true);
    return tails ? *tailed : *clean;
}

struct CvPeer {
    cv::Mat alpha;
    cv::Mat mask;
    cv::Point seed;
    static constexpr int kFlags =
        4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8);

    explicit CvPeer(Scene& s)
        : alpha(kSide, kSide, CV_8UC1, s.alpha.data()), mask(kSide + 2, kSide + 2, CV_8UC1),
          seed(static_cast<int>(s.seed.x), static_cast<int>(s.seed.y)) {}

    void fill() {
        mask.setTo(0);
        cv::floodFill(alpha, mask, seed, cv::Scalar(0), nullptr, cv::Scalar(0), cv::Scalar(80),
                      kFlags);
    }
};

CvPeer& peer(bool tails) {
    static CvPeer* clean = new CvPeer(scene(false));
    static CvPeer* tailed = new CvPeer(scene(true));
    return tails ? *tailed : *clean;
}

// Our fill paints what OpenCV marks, and beyond it only climbed edges; answers the pixels
// where that does not hold.
size_t regionDifference(bool tails) {
    Scene& s = scene(tails);
    CvPeer& p = peer(tails);
    s.output.initWithSize(kSide, kSide);
    s.fill(s.seed);
    p.fill();
    const unsigned char* out = s.output.getData();
    size_t ours = 0;
    size_t theirs = 0;
    size_t differing = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const size_t i = static_cast<size_t>(y) * kSide + x;
            const bool painted = out[i * 4 + 3] != 0;
            const bool marked = p.mask.at<uint8_t>(y + 1, x + 1) != 0;
            ours += painted;
            theirs += marked;
            if ((marked && !painted) || (painted && !marked && s.alpha[i] <= 80)) {
                if (differing++ == 0 && !tails) {
                    std::fprintf(stderr,
                                 "regions differ at (%d, %d): ours %d, OpenCV %d, alpha %d\n", x, y,
                                 painted, marked, s.alpha[i]);
                }
            }
        }
    }
    std::printf("%s: %zu pixels painted, %zu marked by cv::floodFill, %zu differ\n",
                tails ? "with faint tails" : "clean strokes", ours, theirs, differing);
    return differing;
}

const char* variant(const benchmark::State& state) {
    return state.range(0) ? "tails" : "clean";
}

// One of our fills on the scene of the benchmark's argument (0 clean, 1 tails).
template <void (Scene::*Fill)()> void runFill(benchmark::State& state) {
    Scene& s = scene(state.range(0) != 0);
    for (auto _ : state) {
        (s.*Fill)();
        benchmark::DoNotOptimize(s.output.getData());
        benchmark::DoNotOptimize(s.canvas.getData());
    }
    state.SetLabel(variant(state));
}

void BM_FloodFillBorderColor(benchmark::State& state) {
    runFill<&Scene::fillBorder>(state);
}
BENCHMARK(BM_FloodFillBorderColor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FloodFillGradient(benchmark::State& state) {
    runFill<&Scene::fillGradient>(state);
}
BENCHMARK(BM_FloodFillGradient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FloodFillLayerBucketHV(benchmark::State& state) {
    runFill<&Scene::fillLayerBucket>(state);
}
BENCHMARK(BM_FloodFillLayerBucketHV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CvFloodFill(benchmark::State& state) {
    CvPeer& p = peer(state.range(0) != 0);
    for (auto _ : state) {
        p.fill();
        benchmark::DoNotOptimize(p.mask.data);
    }
    state.SetLabel(variant(state));
}
BENCHMARK(BM_CvFloodFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kSide) * kSide * 4;
    std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Every time and the two ratios of each fill.
void printRatios(benchpeer::BenchTimes& times) {
    const double copy = times["BM_Memcpy"];
    std::printf("memcpy %.3f ms\n", copy);
    for (const char* fill :
         {"BM_FloodFillBorderColor", "BM_FloodFillGradient", "BM_FloodFillLayerBucketHV"}) {
        for (const char* arg : {"/0", "/1"}) {
            const double time = times[std::string(fill) + arg];
            const double cv = times[std::string("BM_CvFloodFill") + arg];
            if (time <= 0 || cv <= 0 || copy <= 0) {
                continue;
            }
            std::printf("%s%s (%s) %.3f ms, cv::floodFill %.3f ms: fill / cv::floodFill = "
                        "%.2f, fill / memcpy = %.2f\n",
                        fill, arg, arg[1] == '1' ? "tails" : "clean", time, cv, time / cv,
                        time / copy);
        }
    }
}

} // namespace

// The clean scene must give one region; the tailed one reports how far the two differ.
bool cleanRegionAgrees() {
    const bool agrees = regionDifference(false) == 0;
    regionDifference(true);
    return agrees;
}

int main(int argc, char** argv) {
    benchpeer::RatioReporter reporter(printRatios);
    return benchpeer::runAfterCheck(argc, argv, cleanRegionAgrees, reporter);
}
