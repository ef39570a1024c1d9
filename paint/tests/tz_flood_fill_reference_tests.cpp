// Every fill against the independent Python transcription of its run rules, pixel for pixel and
// rectangle for rectangle, on generated line art: an anti-aliased closed circle, a 5-pixel solid
// line between two regions, a spiral corridor with soft walls, and a layer with transparent,
// semi-transparent, rising and opaque areas.

#include "paint/tests/tz_flood_fill_test_support.h"
#include "paint/tz_graphics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using floodtest::Bytes;
using floodtest::ImagePtr;

// One value per fill under test. A new value needs a word in kindName, its extra fields in
// caseLine and a call in the test's switch; caseLine has a default branch, so a missing entry
// there goes unnoticed by the compiler.
enum class Kind { Border, Wide, Gradient, Pattern, Tolerance, BucketH, BucketV, BucketHV };

// The rows of kCases fill this aggregate by position, so the order of the fields matters. The
// members with defaults come last, which lets a row stop after the colour.
struct Case {
    // Also the stem of the result files (.out, .canvas, .rect) and the suffix of the test name.
    const char* name;
    Kind kind;
    // Stem of the generated image: "circle" loads circle.rgba, and circle_canvas.rgba as well when
    // canvas is true.
    const char* fixture;
    bool canvas;
    eng::Point seed;
    eng::Color4B color;
    // Gradient: end colour, centre and radius. Pattern: opacity. Tolerance and buckets: the
    // tolerance or threshold. Buckets: behind. HV: the source is the destination buffer.
    eng::Color4B endColor{};
    eng::Point center{};
    // Cast to uint8_t for the pattern, tolerance and bucket fills, so their rows must stay within
    // 0 to 255; the gradient radius is passed as an int.
    int number = 0;
    bool flag = false;
    bool aliased = false;
};

// These words go into cases.txt for the reference script, so they must stay in step with what it
// reads. The switch has no default, which lets the compiler warn about an unhandled kind.
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Border:
        return "border";
    case Kind::Wide:
        return "wide";
    case Kind::Gradient:
        return "gradient";
    case Kind::Pattern:
        return "pattern";
    case Kind::Tolerance:
        return "tolerance";
    case Kind::BucketH:
        return "bucketH";
    case Kind::BucketV:
        return "bucketV";
    case Kind::BucketHV:
        return "bucketHV";
    }
    return "";
}

// Writes one case as a line of fields separated by spaces: name, kind, fixture, canvas, start of
// the output, seed, colour, then the extras of the kind. The bucket_h case becomes "bucket_h
// bucketH layer - zero 1 1 10 200 90 128 100 0".
std::string caseLine(const Case& c) {
    std::ostringstream line;
    // The casts to int make the channels print as numbers; a byte would be streamed as a
    // character.
    auto color = [&line](const eng::Color4B& v) {
        line << " " << int(v.r) << " " << int(v.g) << " " << int(v.b) << " " << int(v.a);
    };
    // The "-" holds the place of a missing canvas, so the later fields keep their positions.
    line << c.name << " " << kindName(c.kind) << " " << c.fixture << " "
         << (c.canvas ? std::string(c.fixture) + "_canvas" : std::string("-")) << " "
         << (c.aliased ? "src" : "zero") << " " << c.seed.x << " " << c.seed.y;
    color(c.color);
    switch (c.kind) {
    // For the case named gradient the tail after the start colour is "0 0 255 200 31 30 12": end
    // colour, centre, radius.
    case Kind::Gradient:
        color(c.endColor);
        line << " " << c.center.x << " " << c.center.y << " " << c.number;
        break;
    case Kind::Pattern:
        line << " pattern10 " << c.number;
        break;
    case Kind::Tolerance:
        line << " " << c.number;
        break;
    case Kind::BucketH:
    case Kind::BucketV:
    case Kind::BucketHV:
        line << " " << c.number << " " << (c.flag ? 1 : 0);
        break;
    default:
        break;
    }
    return line.str() + "\n";
}

// GoogleTest prints the parameter of a failed test through this operator; without it the message
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class FloodFillReference : public hltest::EngineTest, public ::testing::WithParamInterface<Case> {};

// Runs one case through the reference script and through TZGraphics, then compares output, canvas
// and rectangle. The script's files are read back from the test's own folder.
TEST_P(FloodFillReference, MatchesTheTranscribedRunRules) {
    const Case& c = GetParam();
    const std::string folder = m_dir.path();
    floodtest::runReference("fixtures", folder);
    // cases.txt must be on disk before the second run, whose results are read below under the
    // case's name.
    hltest::writeFile(m_dir.file("cases.txt"), caseLine(c));
    floodtest::runReference("run", folder);

    ImagePtr border = floodtest::loadFixture(m_dir.file(std::string(c.fixture) + ".rgba"));
    const int width = border->getWidth();
    const int height = border->getHeight();
    // Stays null for a case without a canvas, and the fills below then receive a null canvas
    // pointer.
    ImagePtr canvas =
        c.canvas ? floodtest::loadFixture(m_dir.file(std::string(c.fixture) + "_canvas.rgba"))
                 : nullptr;
    ImagePtr output = floodtest::blankImage(width, height);
    ImagePtr pattern = floodtest::loadFixture(m_dir.file("pattern10.rgba"));
    floodtest::Workspace work(width, height);
    // Starts at -1 so that a fill that never sets the rectangle cannot match an expected one lying
    // inside the image.
    eng::Rect changed(-1, -1, -1, -1);
    bool hasRect = true;
    const unsigned char* source = border->getData();
    unsigned char* destination = output->getData();
    // The output starts as a copy of the fixture and source is moved onto it, so the fill reads
    // pixels it may already have written. The border image keeps the original pixels for the
    // comparison below.
    if (c.aliased) {
        std::memcpy(destination, source, border->getDataLen());
        source = destination;
    }

    // The first four kinds get the images themselves; the tolerance and bucket kinds get the raw
    // pointers, which is where the aliasing takes effect.
    switch (c.kind) {
    case Kind::Border:
        TZGraphics::floodFillBorderColor(border.get(), canvas.get(), output.get(), c.seed, c.color,
                                         work.stack, work.visited.data(), changed);
        break;
    case Kind::Wide:
        TZGraphics::floodFillBorderColorWide(border.get(), output.get(), c.seed, c.color,
                                             work.stack, work.visited.data());
        // This call has no rectangle argument, so no .rect file is expected.
        hasRect = false;
        break;
    case Kind::Gradient:
        TZGraphics::floodFillBorderColorGradient(border.get(), canvas.get(), output.get(), c.seed,
                                                 c.color, c.endColor, c.center, c.number,
                                                 work.stack, work.visited.data());
        hasRect = false;
        break;
    case Kind::Pattern:
        TZGraphics::floodFillBorderImage(border.get(), canvas.get(), output.get(), c.seed,
                                         work.stack, work.visited.data(), pattern.get(),
                                         static_cast<uint8_t>(c.number), changed);
        break;
    case Kind::Tolerance:
        TZGraphics::floodFillColorTolerance(source, destination, width, height, c.seed, c.color,
                                            static_cast<uint8_t>(c.number), work.stack,
                                            work.visited.data(), changed);
        break;
    case Kind::BucketH:
        TZGraphics::floodFillBorderColorLayerBucketHorizontal(
            source, destination, width, height, c.seed, c.color, static_cast<uint8_t>(c.number),
            work.stack, work.visited.data(), changed, c.flag);
        break;
    case Kind::BucketV:
        TZGraphics::floodFillBorderColorLayerBucketVertical(
            source, destination, width, height, c.seed, c.color, static_cast<uint8_t>(c.number),
            work.stack, work.visited.data(), changed, c.flag);
        break;
    case Kind::BucketHV:
        TZGraphics::floodFillBorderColorLayerBucketHV(
            source, destination, width, height, c.seed, c.color, static_cast<uint8_t>(c.number),
            work.stack, work.visited.data(), changed, c.flag);
        break;
    }

    const std::string expectedOut = hltest::readFile(m_dir.file(std::string(c.name) + ".out"));
    // Agreement on untouched images would prove nothing.
    const Bytes before =
        c.aliased ? floodtest::bytesOf(*border) : Bytes(static_cast<size_t>(width) * height * 4, 0);
    const std::string expectedCanvas =
        c.canvas ? hltest::readFile(m_dir.file(std::string(c.name) + ".canvas")) : std::string();
    // The fixture file has eight bytes ahead of its pixels. Dropping them lines its offsets up
    // with the expected canvas, which is compared from byte 0.
    const std::string canvasBefore =
        c.canvas ? hltest::readFile(m_dir.file(std::string(c.fixture) + "_canvas.rgba")).substr(8)
                 : std::string();
    size_t paintedPixels = 0;
    // Steps by four bytes, one pixel at a time. A pixel counts once if the expected output or the
    // expected canvas differs from its starting value, even when both do.
    for (size_t i = 0; i < before.size(); i += 4) {
        paintedPixels += std::memcmp(&before[i], &expectedOut[i], 4) != 0 ||
                         (c.canvas && expectedCanvas.compare(i, 4, canvasBefore, i, 4) != 0);
    }
    // Checks the reference result rather than the fill: a case whose seed paints 20 pixels or
    // fewer fails as too weak.
    EXPECT_GT(paintedPixels, 20u);
    RecordProperty("painted", static_cast<int>(paintedPixels));
    EXPECT_EQ(floodtest::firstDifference(floodtest::bytesOf(*output),
                                         Bytes(expectedOut.begin(), expectedOut.end()), width),
              "");
    if (canvas) {
        const std::string expected = hltest::readFile(m_dir.file(std::string(c.name) + ".canvas"));
        EXPECT_EQ(floodtest::firstDifference(floodtest::bytesOf(*canvas),
                                             Bytes(expected.begin(), expected.end()), width),
                  "")
            << "canvas";
    }
    if (hasRect) {
        std::ifstream rectFile(m_dir.file(std::string(c.name) + ".rect"));
        float x = 0, y = 0, w = 0, h = 0;
        // A missing or short file makes the extraction fail, and the assertion then ends the test
        // before the zeros could be compared.
        ASSERT_TRUE(rectFile >> x >> y >> w >> h);
        EXPECT_EQ(changed, eng::Rect(x, y, w, h))
            << changed.origin.x << " " << changed.origin.y << " " << changed.size.width << " "
            << changed.size.height;
    }
}

constexpr eng::Color4B kOrange{230, 120, 40, 255};
constexpr eng::Color4B kHalfGreen{10, 200, 90, 128};
// Alpha 0 with non-zero channels, so a result that keeps the channels can be told from cleared
// bytes.
constexpr eng::Color4B kClear{50, 60, 70, 0};
// Blue 199 exceeds alpha 128, which a premultiplied colour could not do, so a premultiplied result
// would show up as a difference.
constexpr eng::Color4B kStraight{9, 99, 199, 128};

// Fixes fixture, canvas and seed, so the gradient rows differ just in colours, centre and radius.
// The start colour goes into the common colour field.
Case gradient(const char* name, eng::Color4B start, eng::Color4B end, eng::Point center,
              int radius) {
    Case c{name, Kind::Gradient, "circle", true, {31, 30}, start};
    c.endColor = end;
    c.center = center;
    c.number = radius;
    return c;
}

// Takes the case by value and returns the completed copy, so a row can keep its short braces and
// add the trailing fields by position.
Case numbered(Case c, int number, bool flag = false, bool aliased = false) {
    c.number = number;
    c.flag = flag;
    c.aliased = aliased;
    return c;
}

// Some rows are meant to be read together: tolerance_6 and tolerance_4 share a seed and differ in
// the tolerance, while bucket_hv and bucket_hv_aliased differ in whether source and destination
// are one buffer.
const Case kCases[] = {
    // Inside a closed outline: its inside, the rising edge and the first opaque pixel.
    {"circle_inside", Kind::Border, "circle", false, {31, 30}, kOrange},
    {"circle_over_canvas", Kind::Border, "circle", true, {31.7f, 30.9f}, kHalfGreen},
    {"circle_clear", Kind::Border, "circle", true, {31, 30}, kClear},
    {"circle_opaque_canvas", Kind::Border, "circle", true, {31, 30}, kOrange},
    {"circle_outside", Kind::Border, "circle", true, {1, 62}, kHalfGreen},
    {"spiral_corridor", Kind::Border, "spiral", true, {48, 48}, kHalfGreen},
    {"line_left", Kind::Border, "line5", false, {3, 7}, kOrange},
    {"wide_line_left", Kind::Wide, "line5", false, {3, 7}, kStraight},
    {"wide_line_right", Kind::Wide, "line5", false, {36, 12}, kStraight},
    {"wide_circle", Kind::Wide, "circle", false, {31, 30}, kStraight},
    {"wide_spiral", Kind::Wide, "spiral", false, {48, 48}, kStraight},
    gradient("gradient", {255, 0, 0, 255}, {0, 0, 255, 200}, {31, 30}, 12),
    gradient("gradient_off_centre", {255, 255, 0, 128}, {0, 255, 255, 255}, {20.6f, 41.2f}, 9),
    gradient("gradient_radius_0", {200, 100, 50, 255}, {0, 0, 255, 255}, {31, 30}, 0),
    numbered({"pattern_circle", Kind::Pattern, "circle", true, {31, 30}, {}}, 255),
    numbered({"pattern_faded", Kind::Pattern, "spiral", true, {48, 48}, {}}, 100),
    numbered({"pattern_line", Kind::Pattern, "line5", true, {36, 12}, {}}, 180),
    numbered({"tolerance_6", Kind::Tolerance, "layer", false, {10, 30}, kOrange}, 6),
    numbered({"tolerance_4", Kind::Tolerance, "layer", false, {10, 30}, kOrange}, 4),
    numbered({"tolerance_0", Kind::Tolerance, "layer", false, {10, 10}, kHalfGreen}, 0),
    numbered({"tolerance_ground", Kind::Tolerance, "layer", false, {1, 1}, kHalfGreen}, 0),
    numbered({"bucket_h", Kind::BucketH, "layer", false, {1, 1}, kHalfGreen}, 100),
    numbered({"bucket_h_behind", Kind::BucketH, "layer", false, {1, 1}, kHalfGreen}, 130, true),
    numbered({"bucket_v", Kind::BucketV, "layer", false, {1, 1}, kOrange}, 100),
    numbered({"bucket_v_behind", Kind::BucketV, "layer", false, {1, 1}, kHalfGreen}, 255, true),
    numbered({"bucket_hv", Kind::BucketHV, "layer", false, {1, 1}, kHalfGreen}, 100, true),
    numbered({"bucket_hv_aliased", Kind::BucketHV, "layer", false, {1, 1}, kHalfGreen}, 100, true,
             true),
    numbered({"bucket_hv_low", Kind::BucketHV, "layer", false, {30, 38}, kOrange}, 20),
};

INSTANTIATE_TEST_SUITE_P(Fills, FloodFillReference, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts letters, digits and underscores here and needs
                             // unique names, which binds the names in kCases too.
                             return std::string(info.param.name);
                         });

} // namespace
