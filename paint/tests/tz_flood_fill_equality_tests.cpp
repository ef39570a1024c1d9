// Every fast fill against the previous implementation (tz_flood_fill_previous.cpp), byte for
// byte: output, canvas, visited map and changed rectangle, on generated line art with faint
// tails and mixed open alphas (where the order of the runs decides what is painted) and on
// random small fields, with aliased and separate images and a reused, dirty working set.

#include "paint/pool/tz_row_bands.h"
#include "paint/raster/tz_graphics_flood_fill.h"
#include "paint/tests/tz_flood_fill_previous.h"
#include "paint/tests/tz_flood_fill_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

using floodtest::Bytes;
using floodtest::ImagePtr;
using floodtest::makeImage;
using previous_flood_fill::PreviousFloodFill;

enum class Kind { Border, Wide, Gradient, Pattern, Tolerance, BucketH, BucketV, BucketHV };
constexpr Kind kKinds[] = {Kind::Border,    Kind::Wide,    Kind::Gradient, Kind::Pattern,
                           Kind::Tolerance, Kind::BucketH, Kind::BucketV,  Kind::BucketHV};

// Which images of a border fill are one buffer.
enum class Aliasing { None, CanvasIsOutput, BorderIsOutput, BorderIsCanvas };

struct Trial {
    int width = 0;
    int height = 0;
    Bytes border;
    Bytes canvas;
    Bytes output;
    Bytes pattern;
    int patternWidth = 1;
    int patternHeight = 1;
    eng::Point seed;
    eng::Color4B color;
    eng::Color4B endColor;
    eng::Point center;
    int radius = 0;
    int number = 0;
    bool flag = false;
    Aliasing aliasing = Aliasing::None;
    bool withCanvas = true;
};

struct Outcome {
    Bytes output;
    Bytes canvas;
    Bytes visited;
    eng::Rect changed;
};

// One working set per implementation, reused from trial to trial as a scene reuses its own.
struct Work {
    TZStack<TZPoint> stack;
    Bytes visited;
};

template <typename Fills> Outcome run(Kind kind, const Trial& t, Work& work, std::mt19937& noise) {
    const size_t pixels = static_cast<size_t>(t.width) * static_cast<size_t>(t.height);
    // A dirty map: every fill clears it itself.
    work.visited.assign(pixels, 0);
    for (uint8_t& v : work.visited) {
        v = static_cast<uint8_t>(noise() % 3);
    }
    Outcome outcome;
    outcome.changed = eng::Rect(-5, -5, 1, 1);
    if (kind >= Kind::Tolerance) {
        Bytes destination = t.output;
        Bytes source = t.border;
        const bool aliased = t.flag;
        unsigned char* src = aliased ? destination.data() : source.data();
        if (aliased) {
            destination = t.border;
        }
        const uint8_t number = static_cast<uint8_t>(t.number);
        switch (kind) {
        case Kind::Tolerance:
            Fills::floodFillColorTolerance(src, destination.data(), t.width, t.height, t.seed,
                                           t.color, number, work.stack, work.visited.data(),
                                           outcome.changed);
            break;
        case Kind::BucketH:
            Fills::floodFillBorderColorLayerBucketHorizontal(
                src, destination.data(), t.width, t.height, t.seed, t.color, number, work.stack,
                work.visited.data(), outcome.changed, t.withCanvas);
            break;
        case Kind::BucketV:
            Fills::floodFillBorderColorLayerBucketVertical(
                src, destination.data(), t.width, t.height, t.seed, t.color, number, work.stack,
                work.visited.data(), outcome.changed, t.withCanvas);
            break;
        default:
            Fills::floodFillBorderColorLayerBucketHV(
                src, destination.data(), t.width, t.height, t.seed, t.color, number, work.stack,
                work.visited.data(), outcome.changed, t.withCanvas);
            break;
        }
        outcome.output = destination;
        outcome.visited = work.visited;
        return outcome;
    }

    ImagePtr border = makeImage(t.width, t.height, t.border);
    ImagePtr output = makeImage(t.width, t.height, t.output);
    ImagePtr canvasImage = makeImage(t.width, t.height, t.canvas);
    ImagePtr pattern = makeImage(t.patternWidth, t.patternHeight, t.pattern);
    // Gradient and pattern fills need a canvas; the others take none as well.
    const bool needsCanvas = kind == Kind::Gradient || kind == Kind::Pattern;
    eng::Image* canvas = t.withCanvas || needsCanvas ? canvasImage.get() : nullptr;
    eng::Image* out = output.get();
    eng::Image* borderImage = border.get();
    switch (t.aliasing) {
    case Aliasing::None:
        break;
    case Aliasing::CanvasIsOutput:
        if (canvas) {
            canvas = out;
        }
        break;
    case Aliasing::BorderIsOutput:
        out = borderImage;
        break;
    case Aliasing::BorderIsCanvas:
        if (canvas) {
            canvas = borderImage;
        }
        break;
    }
    switch (kind) {
    case Kind::Border:
        Fills::floodFillBorderColor(borderImage, canvas, out, t.seed, t.color, work.stack,
                                    work.visited.data(), outcome.changed);
        break;
    case Kind::Wide:
        Fills::floodFillBorderColorWide(borderImage, out, t.seed, t.color, work.stack,
                                        work.visited.data());
        break;
    case Kind::Gradient:
        Fills::floodFillBorderColorGradient(borderImage, canvas, out, t.seed, t.color, t.endColor,
                                            t.center, t.radius, work.stack, work.visited.data());
        break;
    default:
        Fills::floodFillBorderImage(borderImage, canvas, out, t.seed, work.stack,
                                    work.visited.data(), pattern.get(),
                                    static_cast<uint8_t>(t.number), outcome.changed);
        break;
    }
    // Whatever was aliased, all three buffers are compared.
    outcome.output = floodtest::bytesOf(*border);
    outcome.canvas = floodtest::bytesOf(*canvasImage);
    outcome.output.insert(outcome.output.end(), output->getData(),
                          output->getData() + output->getDataLen());
    outcome.visited = work.visited;
    return outcome;
}

void setAlpha(Trial& t, int x, int y, int alpha) {
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) {
        return;
    }
    uint8_t* p = &t.border[(static_cast<size_t>(y) * t.width + x) * 4];
    p[3] = static_cast<uint8_t>(std::max<int>(p[3], std::clamp(alpha, 0, 255)));
    // Premultiplied-looking colour under the alpha, so the layer fills' behind blend works on
    // plausible pixels.
    p[0] = static_cast<uint8_t>(p[3] / 2);
    p[1] = static_cast<uint8_t>(p[3] / 3);
    p[2] = static_cast<uint8_t>(p[3] / 5);
}

Bytes randomBytes(size_t count, std::mt19937& random) {
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

eng::Color4B randomColor(std::mt19937& random) {
    const uint8_t alphas[] = {0, 255, 128, static_cast<uint8_t>(random())};
    return {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
            static_cast<uint8_t>(random()), alphas[random() % 4]};
}

// Everything of a trial but the border alpha.
void finishTrial(Trial& t, std::mt19937& random) {
    const size_t bytes = static_cast<size_t>(t.width) * t.height * 4;
    t.canvas = randomBytes(bytes, random);
    t.output = random() % 2 ? Bytes(bytes, 0) : randomBytes(bytes, random);
    t.patternWidth = 1 + static_cast<int>(random() % 7);
    t.patternHeight = 1 + static_cast<int>(random() % 7);
    t.pattern = randomBytes(static_cast<size_t>(t.patternWidth) * t.patternHeight * 4, random);
    t.color = randomColor(random);
    t.endColor = randomColor(random);
    t.center = {static_cast<float>(random() % (t.width * 3)) - t.width,
                static_cast<float>(random() % (t.height * 3)) - t.height};
    // Gradients mostly within the field; sometimes a negative radius, a centre that is not a
    // number, or a radius and centre far beyond the field.
    switch (random() % 8) {
    case 0:
        t.radius = -1 - static_cast<int>(random() % 5);
        break;
    case 1:
        t.center.x = std::nanf("");
        t.radius = static_cast<int>(random() % 256);
        break;
    case 2:
        t.center = {-150000.5f, 70000.25f};
        t.radius = 200000 + static_cast<int>(random() % 1000);
        break;
    default:
        t.radius = static_cast<int>(random() % 256);
        break;
    }
    t.number = static_cast<int>(random() % 256);
    t.flag = random() % 2 == 0;
    t.withCanvas = random() % 3 != 0;
    const Aliasing aliasings[] = {Aliasing::None, Aliasing::None, Aliasing::CanvasIsOutput,
                                  Aliasing::BorderIsOutput, Aliasing::BorderIsCanvas};
    t.aliasing = aliasings[random() % 5];
}

eng::Point openSeed(const Trial& t, std::mt19937& random) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int x = static_cast<int>(random() % t.width);
        const int y = static_cast<int>(random() % t.height);
        if (t.border[(static_cast<size_t>(y) * t.width + x) * 4 + 3] <= 80) {
            return {x + 0.5f, y + 0.25f};
        }
    }
    return {static_cast<float>(random() % t.width), static_cast<float>(random() % t.height)};
}

// Line art of the given size: anti-aliased strokes and rings, faint tails running off them in
// open alphas that fall away from the line, and patches of mixed open alpha under everything.
Trial lineArt(std::mt19937& random, int width, int height) {
    Trial t;
    t.width = width;
    t.height = height;
    t.border.assign(static_cast<size_t>(t.width) * t.height * 4, 0);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int patches = static_cast<int>(random() % 12);
    for (int i = 0; i < patches; ++i) {
        const int x0 = static_cast<int>(random() % t.width);
        const int y0 = static_cast<int>(random() % t.height);
        const int w = 2 + static_cast<int>(random() % 30);
        const int h = 2 + static_cast<int>(random() % 30);
        const int alpha = static_cast<int>(random() % 81);
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                setAlpha(t, x, y, random() % 4 ? alpha : static_cast<int>(random() % 81));
            }
        }
    }
    auto stroke = [&](float x0, float y0, float x1, float y1, float half) {
        const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
        for (int s = 0; s <= steps; ++s) {
            const float cx = x0 + (x1 - x0) * s / steps;
            const float cy = y0 + (y1 - y0) * s / steps;
            for (int y = static_cast<int>(cy - half - 2); y <= cy + half + 2; ++y) {
                for (int x = static_cast<int>(cx - half - 2); x <= cx + half + 2; ++x) {
                    const float d = std::hypot(x - cx, y - cy);
                    const float coverage = std::clamp(half + 0.5f - d, 0.0f, 1.0f);
                    setAlpha(t, x, y, static_cast<int>(coverage * 255));
                }
            }
        }
    };
    const int strokes = 3 + static_cast<int>(random() % 14);
    for (int i = 0; i < strokes; ++i) {
        const float x = unit(random) * t.width;
        const float y = unit(random) * t.height;
        const float half = 0.5f + unit(random) * 2.5f;
        if (random() % 3 == 0) {
            const float radius = 4 + unit(random) * 30;
            const int segments = 24;
            for (int s = 0; s < segments; ++s) {
                const float a0 = 6.2831853f * s / segments;
                const float a1 = 6.2831853f * (s + 1) / segments;
                stroke(x + radius * std::cos(a0), y + radius * std::sin(a0),
                       x + radius * std::cos(a1), y + radius * std::sin(a1), half);
            }
        } else {
            const float a = unit(random) * 6.2831853f;
            const float length = 5 + unit(random) * 120;
            stroke(x, y, x + std::cos(a) * length, y + std::sin(a) * length, half);
        }
        // A faint tail: open alphas falling from 80 along a ray away from the stroke's start.
        const float a = unit(random) * 6.2831853f;
        const int tail = 3 + static_cast<int>(random() % 25);
        for (int s = 0; s < tail; ++s) {
            setAlpha(t, static_cast<int>(x + std::cos(a) * (half + 1 + s)),
                     static_cast<int>(y + std::sin(a) * (half + 1 + s)), 80 - 80 * s / tail);
        }
    }
    finishTrial(t, random);
    t.seed = openSeed(t, random);
    return t;
}

// A small field of random alphas drawn from values either side of every rule's limits.
Trial smallField(std::mt19937& random) {
    Trial t;
    t.width = 1 + static_cast<int>(random() % 11);
    t.height = 1 + static_cast<int>(random() % 11);
    t.border = randomBytes(static_cast<size_t>(t.width) * t.height * 4, random);
    const uint8_t levels[] = {0, 0, 1, 30, 79, 80, 81, 120, 200, 254, 255, 255};
    const bool anyAlpha = random() % 4 == 0;
    for (size_t i = 3; i < t.border.size(); i += 4) {
        t.border[i] = anyAlpha ? static_cast<uint8_t>(random()) : levels[random() % 12];
    }
    finishTrial(t, random);
    t.seed = random() % 3 ? openSeed(t, random)
                          : eng::Point(static_cast<float>(random() % t.width),
                                       static_cast<float>(random() % t.height));
    return t;
}

void expectSame(Kind kind, const Trial& t, Work& ours, Work& previous, std::mt19937& noise,
                const std::string& label) {
    // Both implementations see the same dirty map.
    std::mt19937 noiseCopy = noise;
    const Outcome expected = run<PreviousFloodFill>(kind, t, previous, noiseCopy);
    const Outcome actual = run<TZGraphicsFloodFill>(kind, t, ours, noise);
    ASSERT_EQ(actual.visited, expected.visited) << label;
    ASSERT_EQ(floodtest::firstDifference(actual.output, expected.output, t.width), "") << label;
    ASSERT_EQ(floodtest::firstDifference(actual.canvas, expected.canvas, t.width), "") << label;
    ASSERT_EQ(actual.changed, expected.changed) << label;
}

std::string describe(const char* shape, int trial, Kind kind, const Trial& t) {
    return std::string(shape) + " trial " + std::to_string(trial) + " kind " +
           std::to_string(static_cast<int>(kind)) + " size " + std::to_string(t.width) + "x" +
           std::to_string(t.height) + " seed " + std::to_string(t.seed.x) + "," +
           std::to_string(t.seed.y) + " aliasing " + std::to_string(static_cast<int>(t.aliasing));
}

// Every fill on `trials` trials of make(random), against the previous implementation.
template <typename MakeTrial>
void expectSameOverTrials(const char* shape, unsigned seed, int trials, const MakeTrial& make) {
    std::mt19937 random(seed);
    Work ours;
    Work previous;
    for (int trial = 0; trial < trials; ++trial) {
        const Trial t = make(random);
        for (Kind kind : kKinds) {
            expectSame(kind, t, ours, previous, random, describe(shape, trial, kind, t));
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(FloodFillEquality, LineArtWithFaintTailsAndMixedOpenAlphas) {
    expectSameOverTrials("line art", 20261227u, 100, [](std::mt19937& random) {
        const int width = 40 + static_cast<int>(random() % 170);
        const int height = 30 + static_cast<int>(random() % 140);
        return lineArt(random, width, height);
    });
}

TEST(FloodFillEquality, LineArtWiderOrTallerThanTheColumnsThePlanesAreBuiltIn) {
    // Rows (or, for the column pass, columns) of more than 2048 pixels, whose rule planes are
    // built in several stretches.
    expectSameOverTrials("long art", 4099u, 8, [](std::mt19937& random) {
        const int along = 2040 + static_cast<int>(random() % 2200);
        const int across = 4 + static_cast<int>(random() % 36);
        return random() % 2 ? lineArt(random, along, across) : lineArt(random, across, along);
    });
}

TEST(FloodFillEquality, LineArtOnEveryBandCount) {
    // Fields of 128 rows and more, which the pool builds and finishes in chunks: with no
    // builder (the scan builds every chunk it reaches and finishes alone), and with one or
    // more builders racing the scan for the chunks near the seed.
    struct BandCountReset {
        ~BandCountReset() { TZRowBands::setCoreCountForTesting(0); }
    } reset;
    for (const int bands : {1, 2, 3, 7}) {
        TZRowBands::setCoreCountForTesting(bands);
        expectSameOverTrials("banded art", 900u + static_cast<unsigned>(bands), 12,
                             [](std::mt19937& random) {
                                 const int width = 40 + static_cast<int>(random() % 200);
                                 const int height = 128 + static_cast<int>(random() % 200);
                                 return lineArt(random, width, height);
                             });
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(FloodFillEquality, RandomSmallFields) {
    expectSameOverTrials("field", 77u, 3000, smallField);
}

TEST(FloodFillEquality, LayerBucketsOnSemiTransparentFields) {
    // Rising and falling alphas under the threshold, where a run that pushes from pixels it
    // did not mark first would reach a stretch from another side.
    std::mt19937 random(5u);
    Work ours;
    Work previous;
    const uint8_t levels[] = {0, 0, 10, 40, 41, 90, 120, 121, 200, 255};
    const int thresholds[] = {90, 120, 200, 255};
    for (int trial = 0; trial < 4000; ++trial) {
        Trial t = smallField(random);
        for (size_t i = 3; i < t.border.size(); i += 4) {
            t.border[i] = levels[random() % 10];
        }
        t.number = thresholds[random() % 4];
        for (Kind kind : {Kind::BucketH, Kind::BucketV, Kind::BucketHV}) {
            expectSame(kind, t, ours, previous, random, describe("bucket", trial, kind, t));
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

} // namespace
