// The border flood fill on a large line-art image, against OpenCV's cv::floodFill on the same
// image's alpha plane and against a plain memcpy of the image. Before timing, the two fills
// must find the same region: every pixel OpenCV marks is painted by ours, and every extra
// pixel ours paints is a climbed edge (border alpha above 80). The run ends with the three
// times and the ratios fill / cv::floodFill and fill / memcpy.

#include "bench/peer_run.h"
#include "engine/image/image.h"
#include "paint/tz_graphics.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 2048;
constexpr eng::Color4B kFill{40, 160, 220, 255};

// Raises the alpha of a pixel to the coverage of a stroke at distance d from its centre line:
// solid within half the width less half a pixel, fading over one pixel beyond. Coverage below
// a third draws nothing, so the soft edge starts above the open threshold: a faint tail would
// leave open pixels that the fill's rows reach only across a falling alpha, where its runs
// stop by design while cv::floodFill goes on.
void cover(std::vector<uint8_t>& alpha, int x, int y, float distance, float halfWidth) {
    const float coverage = std::clamp(halfWidth + 0.5f - distance, 0.0f, 1.0f);
    if (coverage < 1.0f / 3.0f) {
        return;
    }
    uint8_t& pixel = alpha[static_cast<size_t>(y) * kSide + x];
    pixel = std::max(pixel, static_cast<uint8_t>(coverage * 255.0f));
}

void drawLine(std::vector<uint8_t>& alpha, float x0, float y0, float x1, float y1,
              float halfWidth) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    const float reach = halfWidth + 1.5f;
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
            cover(alpha, x, y, std::sqrt(ex * ex + ey * ey), halfWidth);
        }
    }
}

void drawCircle(std::vector<uint8_t>& alpha, float cx, float cy, float radius, float halfWidth) {
    const float reach = radius + halfWidth + 1.5f;
    for (int y = std::max(0, static_cast<int>(cy - reach));
         y <= std::min(kSide - 1, static_cast<int>(cy + reach)); ++y) {
        for (int x = std::max(0, static_cast<int>(cx - reach));
             x <= std::min(kSide - 1, static_cast<int>(cx + reach)); ++x) {
            const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
            cover(alpha, x, y, std::fabs(d - radius), halfWidth);
        }
    }
}

// The fixed scene: lines and circles 2 to 6 pixels wide over a transparent ground, leaving one
// large open region and many closed cells.
struct Scene {
    eng::Image border;
    eng::Image output;
    std::vector<uint8_t> alpha;
    eng::Point seed;
    TZStack<TZPoint> stack;
    std::vector<unsigned char> visited;
    eng::Rect changed;

    Scene() : alpha(static_cast<size_t>(kSide) * kSide, 0), visited(alpha.size()) {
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
            drawLine(alpha, x, y, x + std::cos(a) * l, y + std::sin(a) * l, halfWidth(random));
        }
        for (int i = 0; i < 220; ++i) {
            drawCircle(alpha, position(random), position(random), radius(random),
                       halfWidth(random));
        }
        std::vector<uint8_t> pixels(alpha.size() * 4, 0);
        for (size_t i = 0; i < alpha.size(); ++i) {
            pixels[i * 4 + 3] = alpha[i];
        }
        border.initWithRawData(pixels.data(), kSide, kSide, 8, true);
        output.initWithSize(kSide, kSide);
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
};

Scene& scene() {
    static Scene* instance = new Scene();
    return *instance;
}

struct CvPeer {
    cv::Mat alpha;
    cv::Mat mask;
    cv::Point seed;
    static constexpr int kFlags =
        4 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8);

    CvPeer()
        : alpha(kSide, kSide, CV_8UC1, scene().alpha.data()), mask(kSide + 2, kSide + 2, CV_8UC1),
          seed(static_cast<int>(scene().seed.x), static_cast<int>(scene().seed.y)) {}

    void fill() {
        mask.setTo(0);
        cv::floodFill(alpha, mask, seed, cv::Scalar(0), nullptr, cv::Scalar(0), cv::Scalar(80),
                      kFlags);
    }
};

CvPeer& peer() {
    static CvPeer* instance = new CvPeer();
    return *instance;
}

// Our fill paints what OpenCV marks, and beyond it only climbed edges.
bool sameRegion() {
    Scene& s = scene();
    s.output.initWithSize(kSide, kSide);
    s.fill(s.seed);
    peer().fill();
    const unsigned char* out = s.output.getData();
    size_t ours = 0;
    size_t theirs = 0;
    size_t differing = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const size_t i = static_cast<size_t>(y) * kSide + x;
            const bool painted = out[i * 4 + 3] != 0;
            const bool marked = peer().mask.at<uint8_t>(y + 1, x + 1) != 0;
            ours += painted;
            theirs += marked;
            if ((marked && !painted) || (painted && !marked && s.alpha[i] <= 80)) {
                if (differing++ == 0) {
                    std::fprintf(stderr,
                                 "regions differ at (%d, %d): ours %d, OpenCV %d, alpha %d\n", x, y,
                                 painted, marked, s.alpha[i]);
                }
            }
        }
    }
    std::printf("region: %zu pixels painted, %zu marked by cv::floodFill, %zu differ\n", ours,
                theirs, differing);
    return differing == 0;
}

void BM_FloodFillBorderColor(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.fill(s.seed);
        benchmark::DoNotOptimize(s.output.getData());
    }
}
BENCHMARK(BM_FloodFillBorderColor)->Unit(benchmark::kMillisecond);

void BM_CvFloodFill(benchmark::State& state) {
    CvPeer& p = peer();
    for (auto _ : state) {
        p.fill();
        benchmark::DoNotOptimize(p.mask.data);
    }
}
BENCHMARK(BM_CvFloodFill)->Unit(benchmark::kMillisecond);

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

// The console output, then the three times and the two ratios.
class RatioReporter : public benchpeer::TimesReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double fill = time("BM_FloodFillBorderColor");
        const double cv = time("BM_CvFloodFill");
        const double copy = time("BM_Memcpy");
        std::printf("floodFillBorderColor %.3f ms, cv::floodFill %.3f ms, memcpy %.3f ms\n", fill,
                    cv, copy);
        if (cv > 0 && copy > 0) {
            std::printf("fill / cv::floodFill = %.2f, fill / memcpy = %.2f\n", fill / cv,
                        fill / copy);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return benchpeer::runAfterCheck(argc, argv, sameRegion, reporter);
}
