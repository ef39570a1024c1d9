// The perspective filter against OpenCV (cv2.getPerspectiveTransform, cv2.warpPerspective with
// the inverse map), its affine branch, its bands, and the quads it must refuse or survive.

#include "layers/jhlabs/perspective_filter.h"
#include "layers/jhlabs/tests/transform_test_support.h"

#include "paint/pool/tz_row_bands.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using jhlabs::PerspectiveFilter;
using jhlabs::Rectangle;
using jhlabstest::ImageRef;
using Quad = std::array<float, 8>;

// The eight corner values run x0, y0 to x3, y3 in the order setCorners takes them; the name only
// labels failures.
struct NamedQuad {
    const char* name;
    Quad corners;
};

// On a 100 x 80 source.
const NamedQuad kQuads[] = {
    {"identity rectangle", {0, 0, 100, 0, 100, 80, 0, 80}},
    {"parallelogram", {10, 5, 60, 15, 70, 55, 20, 45}},
    {"general quad", {5, 3, 90, 10, 80, 70, 12, 60}},
    {"mirrored quad", {90, 3, 5, 10, 12, 70, 80, 60}},
};

// A flat list such as [10, 5, 60, 15, 70, 55, 20, 45], used both in reference jobs and in failure
// messages. NaN and infinity do not print as JSON numbers, so quads holding them may only go into
// messages.
std::string quadJson(const Quad& q) {
    std::ostringstream out;
    out << "[";
    for (size_t i = 0; i < q.size(); ++i) {
        out << (i ? ", " : "") << q[i];
    }
    out << "]";
    return out.str();
}

bool setQuad(PerspectiveFilter& filter, const Quad& q) {
    return filter.setCorners(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
}

class PerspectiveFilterTest : public hltest::EngineTest {
protected:
    // The core count is shared by the whole process. Resetting it here also covers a test that an
    // ASSERT ended early, so a forced count cannot leak into the next test.
    ~PerspectiveFilterTest() override { TZRowBands::setCoreCountForTesting(0); }

    // Writes the job under a fresh name (job0.json, job1.json and so on) and runs the script's
    // text with that path as its argument. The script's results come back through the files the
    // job names, so callers check exitCode before they read them.
    hltest::CommandResult reference(const std::string& job) {
        const std::string path = m_dir.file("job" + std::to_string(m_jobs++) + ".json");
        hltest::writeFile(path, job);
        return hltest::runPython(
            hltest::readFile(hltest::sourceDir() + "/layers/jhlabs/tests/perspective_reference.py"),
            {path});
    }

    int m_jobs = 0;
};

// One job carries all the quads and a 5 x 5 grid over the unit square, so Python starts only once
// for the whole comparison.
TEST_F(PerspectiveFilterTest, ForwardMapMatchesOpenCVsHomography) {
    std::vector<std::pair<float, float>> samples;
    for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
            // Quarters are exact in binary and in short decimal text, so the script receives the
            // very numbers getPoint2D is given.
            samples.emplace_back(i / 4.0f, j / 4.0f);
        }
    }
    std::ostringstream job;
    job << "{\"mode\": \"points\", \"out\": \"" << m_dir.file("points.json") << "\", \"quads\": [";
    for (size_t q = 0; q < std::size(kQuads); ++q) {
        job << (q ? ", " : "") << quadJson(kQuads[q].corners);
    }
    job << "], \"samples\": [";
    for (size_t s = 0; s < samples.size(); ++s) {
        job << (s ? ", " : "") << "[" << samples[s].first << ", " << samples[s].second << "]";
    }
    job << "]}";
    const hltest::CommandResult result = reference(job.str());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The reference writes plain JSON lists of numbers: read them back in order.
    std::string text = hltest::readFile(m_dir.file("points.json"));
    // With the punctuation blanked, stream extraction can read the numbers one after another
    // without a JSON parser.
    for (char& c : text) {
        if (c == '[' || c == ']' || c == ',' || c == '{' || c == '}' || c == ':' || c == '"') {
            c = ' ';
        }
    }
    // Skips the six letters of the key; its closing quote and colon are already spaces. The loops
    // below rely on the order of the job: quad by quad, then sample by sample, x before y.
    std::istringstream numbers(text.substr(text.find("mapped") + 6));
    for (const NamedQuad& quad : kQuads) {
        PerspectiveFilter filter;
        ASSERT_TRUE(setQuad(filter, quad.corners)) << quad.name;
        for (const auto& [u, v] : samples) {
            float x = 0, y = 0;
            // Stops at a list that is too short, instead of comparing against leftover values.
            ASSERT_TRUE(numbers >> x >> y);
            const eng::Point mapped = filter.getPoint2D(eng::Point(u, v));
            EXPECT_NEAR(mapped.x, x, 1e-3) << quad.name << " at (" << u << ", " << v << ")";
            EXPECT_NEAR(mapped.y, y, 1e-3) << quad.name << " at (" << u << ", " << v << ")";
        }
    }
}

// The mask steers the comparison: 2 marks pixels that must be fully transparent, 1 marks pixels
// compared lane by lane, and those with another value are skipped.
TEST_F(PerspectiveFilterTest, FilteredImagesMatchWarpPerspective) {
    const int w = 100;
    const int h = 80;
    ImageRef source(jhlabstest::makeImage(w, h, jhlabstest::smooth));
    hltest::writeFile(m_dir.file("source.raw"), jhlabstest::bytesOf(source.get()));
    for (const NamedQuad& quad : kQuads) {
        SCOPED_TRACE(quad.name);
        PerspectiveFilter filter;
        ASSERT_TRUE(setQuad(filter, quad.corners));
        ImageRef out(filter.filter(source.get(), nullptr));
        ASSERT_TRUE(out);
        // Read after filter(), which works out the box. Its x and y go into the job as well, so
        // that both images start at the same output pixel; the parallelogram's box, for example,
        // is 60 x 50 at (10, 5).
        const Rectangle box = filter.getTransformedSpace();
        ASSERT_EQ(out->getWidth(), box.width);
        ASSERT_EQ(out->getHeight(), box.height);
        std::ostringstream job;
        job << "{\"mode\": \"warp\", \"source\": \"" << m_dir.file("source.raw")
            << "\", \"width\": " << w << ", \"height\": " << h
            << ", \"quad\": " << quadJson(quad.corners) << ", \"box\": [" << box.x << ", " << box.y
            << ", " << box.width << ", " << box.height << "], \"out\": \"" << m_dir.file("cv.raw")
            << "\", \"mask\": \"" << m_dir.file("mask.raw") << "\"}";
        const hltest::CommandResult result = reference(job.str());
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const std::string cv = hltest::readFile(m_dir.file("cv.raw"));
        const std::string mask = hltest::readFile(m_dir.file("mask.raw"));
        // The reference image has four bytes per pixel and the mask one, so a 60 x 50 box needs
        // 12000 and 3000 bytes. Checking this first keeps the indexing below inside both strings.
        ASSERT_EQ(cv.size(), out->getDataLen());
        ASSERT_EQ(mask.size(), cv.size() / 4);
        int compared = 0;
        int transparent = 0;
        for (size_t p = 0; p < mask.size(); ++p) {
            const uint32_t ours = jhlabstest::pixels(out.get())[p];
            const int x = static_cast<int>(p % box.width);
            const int y = static_cast<int>(p / box.width);
            if (mask[p] == 2) {
                ++transparent;
                ASSERT_EQ(ours, 0u) << "outside the source at (" << x << ", " << y << ")";
            } else if (mask[p] == 1) {
                ++compared;
                for (int lane = 0; lane < 4; ++lane) {
                    // Plain char may be signed: without the cast a lane of 200 would read as -56.
                    const int theirs = static_cast<unsigned char>(cv[p * 4 + lane]);
                    ASSERT_NEAR(jhlabstest::laneOf(ours, lane), theirs, 2)
                        << "pixel (" << x << ", " << y << ") lane " << lane;
                }
            }
        }
        // Keeps the test from passing on a mask that leaves almost nothing to compare. For the
        // parallelogram more than 1000 of 3000 pixels must count, and its area is 1900.
        EXPECT_GT(compared, box.width * box.height / 3);
        // The identity rectangle, the one quad starting at x = 0, fills its box completely; the
        // others leave parts of theirs uncovered.
        if (quad.corners[0] != 0) {
            EXPECT_GT(transparent, 0);
        }
    }
}

// Corners equal to the source's own size must give back every byte, without the tolerance the
// OpenCV comparison allows.
TEST_F(PerspectiveFilterTest, TheSourceRectangleReproducesTheSourceExactly) {
    ImageRef source(jhlabstest::makeImage(37, 23, jhlabstest::smooth));
    PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(0, 0, 37, 0, 37, 23, 0, 23));
    // The affine branch: a point maps as the plain affine formula does, with no division.
    const eng::Point p = filter.getPoint2D(eng::Point(0.3f, 0.7f));
    // The zero terms are written out to follow the formula term by term, because EXPECT_EQ
    // compares the floats without tolerance.
    EXPECT_EQ(p.x, 37.0f * 0.3f + 0.0f * 0.7f + 0.0f);
    EXPECT_EQ(p.y, 0.0f * 0.3f + 23.0f * 0.7f + 0.0f);
    ImageRef out(filter.filter(source.get(), nullptr));
    ASSERT_TRUE(out);
    EXPECT_EQ(filter.getTransformedSpace().width, 37);
    EXPECT_EQ(filter.getTransformedSpace().height, 23);
    EXPECT_EQ(jhlabstest::bytesOf(out.get()), jhlabstest::bytesOf(source.get()));
}

TEST_F(PerspectiveFilterTest, AParallelogramIsAffine) {
    PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(10, 5, 60, 15, 70, 55, 20, 45));
    // a13 = a23 = 0: the denominator is exactly 1, so the map is its affine formula exactly.
    for (const eng::Point& u : {eng::Point(0.25f, 0.5f), eng::Point(0.9f, 0.1f)}) {
        const eng::Point p = filter.getPoint2D(u);
        // The factors are edges of the quad: corner 1 minus corner 0 is (50, 10), corner 3 minus
        // corner 0 is (10, 40), and corner 0 is the offset. The point (0.25, 0.5) thus gives x =
        // 12.5 + 5 + 10 = 27.5.
        EXPECT_EQ(p.x, 50.0f * u.x + 10.0f * u.y + 10.0f);
        EXPECT_EQ(p.y, 10.0f * u.x + 40.0f * u.y + 5.0f);
    }
}

TEST_F(PerspectiveFilterTest, OriginIsTheFirstCornersOffsetInTheBoundingBox) {
    PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(12.5f, 7.25f, 90, 3, 80, 70, 4.75f, 60));
    // The smallest x is 4.75, truncated to 4, and the smallest y is 3, so the origin is (8.5,
    // 4.25).
    EXPECT_FLOAT_EQ(filter.getOriginX(), 12.5f - 4.0f);
    EXPECT_FLOAT_EQ(filter.getOriginY(), 7.25f - 3.0f);
    Rectangle space{0, 0, 10, 10};
    // For corners set with setCorners the incoming 10 x 10 rectangle is replaced by the box: 90 -
    // 4 = 86 wide and 70 - 3 = 67 high.
    filter.transformSpace(space);
    EXPECT_EQ(space.x, 4);
    EXPECT_EQ(space.y, 3);
    EXPECT_EQ(space.width, 86);
    EXPECT_EQ(space.height, 67);
}

TEST_F(PerspectiveFilterTest, BoundsAreTheMappedCornersOrTheSourceWhenClipped) {
    // The corners of a 1 x 1 source are those of the unit square, so they map straight onto the
    // quad and the bounds are its box: x from 10 to 70, y from 5 to 55.
    ImageRef source(jhlabstest::makeImage(1, 1, jhlabstest::smooth));
    PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(10, 5, 60, 15, 70, 55, 20, 45));
    const eng::Rect bounds = filter.getBounds2D(source.get());
    EXPECT_FLOAT_EQ(bounds.origin.x, 10);
    EXPECT_FLOAT_EQ(bounds.origin.y, 5);
    EXPECT_FLOAT_EQ(bounds.size.width, 60);
    EXPECT_FLOAT_EQ(bounds.size.height, 50);
    filter.setClip(true);
    const eng::Rect clipped = filter.getBounds2D(source.get());
    EXPECT_FLOAT_EQ(clipped.size.width, 1);
    EXPECT_FLOAT_EQ(clipped.size.height, 1);
}

TEST_F(PerspectiveFilterTest, TheBandCountDoesNotChangeABit) {
    ImageRef source(jhlabstest::makeImage(150, 140, jhlabstest::smooth));
    std::string first;
    for (int cores : {1, 3, 4, 7}) {
        TZRowBands::setCoreCountForTesting(cores);
        PerspectiveFilter filter;
        ASSERT_TRUE(filter.setCorners(3, 9, 170, 1, 150, 160, 10, 130));
        ImageRef out(filter.filter(source.get(), nullptr));
        ASSERT_TRUE(out);
        // The rows are split only from 128 on; a lower image would run in one band whatever the
        // core count, and the comparison would prove nothing. These corners give 159 rows, which 4
        // and 7 cores cannot share evenly.
        ASSERT_GE(out->getHeight(), 128);
        if (first.empty()) {
            first = jhlabstest::bytesOf(out.get());
        } else {
            EXPECT_EQ(jhlabstest::bytesOf(out.get()), first) << cores << " bands";
        }
    }
}

// The identity map that notes which thread computed which row.
class RecordingFilter : public jhlabs::TransformFilter {
public:
    // Called from several threads at once, hence the lock around the shared map. Noting only x ==
    // 0 records a row once rather than once per pixel.
    void transformInverse(int x, int y, float* out) const override {
        if (x == 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_rows[std::this_thread::get_id()].push_back(y);
        }
        out[0] = static_cast<float>(x);
        out[1] = static_cast<float>(y);
    }
    // Takes no lock, so call it only after filter() has returned. The map is ordered by thread id,
    // which says nothing about position; sorting puts the bands in order of their first row.
    std::vector<std::vector<int>> bands() const {
        std::vector<std::vector<int>> out;
        for (const auto& entry : m_rows) {
            out.push_back(entry.second);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::map<std::thread::id, std::vector<int>> m_rows;
};

// The end is exclusive, so neighbouring ranges such as (0, 32) and (32, 64) share no row.
std::vector<int> rowRange(int first, int end) {
    std::vector<int> rows;
    for (int y = first; y < end; ++y) {
        rows.push_back(y);
    }
    return rows;
}

// With four cores 127 rows stay on one thread, while 128 split into four bands of 32. The lists
// are compared in recorded order, so each thread must also take its rows from top to bottom.
TEST_F(PerspectiveFilterTest, RowsRunInOneBandBelow128AndOneBandPerCoreFrom128) {
    TZRowBands::setCoreCountForTesting(4);
    ImageRef small(jhlabstest::makeImage(5, 127, jhlabstest::smooth));
    RecordingFilter one;
    ImageRef copy(one.filter(small.get(), nullptr));
    ASSERT_TRUE(copy);
    EXPECT_EQ(jhlabstest::bytesOf(copy.get()), jhlabstest::bytesOf(small.get()));
    EXPECT_EQ(one.bands(), (std::vector<std::vector<int>>{rowRange(0, 127)}));

    ImageRef tall(jhlabstest::makeImage(5, 128, jhlabstest::smooth));
    RecordingFilter four;
    ImageRef copy4(four.filter(tall.get(), nullptr));
    ASSERT_TRUE(copy4);
    EXPECT_EQ(four.bands(), (std::vector<std::vector<int>>{rowRange(0, 32), rowRange(32, 64),
                                                           rowRange(64, 96), rowRange(96, 128)}));
}

TEST_F(PerspectiveFilterTest, AGivenDestinationTakesTheRowsThatFit) {
    ImageRef source(jhlabstest::makeImage(20, 10, jhlabstest::smooth));
    ImageRef dst(jhlabstest::makeImage(8, 4, [](int, int) { return 0xdeadbeefu; }));
    RecordingFilter filter;
    // The 20 x 10 output is larger than the 8 x 4 destination. It is cut, not scaled: each pixel
    // that fits keeps its own x and y.
    ASSERT_EQ(filter.filter(source.get(), dst.get()), dst.get());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(jhlabstest::pixelAt(dst.get(), x, y), jhlabstest::smooth(x, y));
        }
    }
}

TEST_F(PerspectiveFilterTest, UnusableCornersAreRefusedAndTheQuadStays) {
    ImageRef source(jhlabstest::makeImage(40, 30, jhlabstest::smooth));
    PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(2, 3, 30, 1, 35, 28, 4, 25));
    ImageRef before(filter.filter(source.get(), nullptr));
    ASSERT_TRUE(before);
    const float nan = std::nanf("");
    const Quad refused[] = {
        {0, 0, 10, 0, 20, 0, 30, 0},        // corners 1, 2 and 3 in a line
        {5, 5, 20, 20, 20, 20, 20, 20},     // three corners on top of each other
        {nan, 0, 40, 0, 40, 30, 0, 30},     // not a number
        {0, 0, 1e30f, 0, 40, 30, 0, 30},    // beyond whole pixels
        {0, 0, INFINITY, 0, 40, 30, 0, 30}, // infinite
    };
    for (const Quad& quad : refused) {
        // A new capture for each quad, so that the line logged for an earlier one cannot satisfy
        // the check.
        hltest::LogCapture log;
        EXPECT_FALSE(setQuad(filter, quad)) << quadJson(quad);
        EXPECT_TRUE(log.containsFragment("PerspectiveFilter: corners")) << quadJson(quad);
        // Filtering again shows more than the return value does: a refused call that had changed
        // any coefficient in use would alter these bytes.
        ImageRef after(filter.filter(source.get(), nullptr));
        ASSERT_TRUE(after);
        EXPECT_EQ(jhlabstest::bytesOf(after.get()), jhlabstest::bytesOf(before.get()));
    }
}

TEST_F(PerspectiveFilterTest, DegenerateQuadsThatAreAcceptedDrawNothingWrong) {
    ImageRef source(jhlabstest::makeImage(40, 30, jhlabstest::smooth));
    // Coincident corners: a map with no inverse, and no area to fill.
    {
        PerspectiveFilter filter;
        // Four equal corners count as a parallelogram, since 7 - 7 + 7 - 7 = 0, so the affine map
        // applies and its coefficients are finite. That is why this quad is accepted while three
        // coincident corners are refused.
        ASSERT_TRUE(filter.setCorners(7, 7, 7, 7, 7, 7, 7, 7));
        hltest::LogCapture log;
        EXPECT_EQ(filter.filter(source.get(), nullptr), nullptr);
        EXPECT_TRUE(log.containsFragment("the output is empty"));
        ImageRef dst(jhlabstest::makeImage(4, 4, [](int, int) { return 0x01020304u; }));
        // With a destination given, the same quad returns that image instead of null.
        ASSERT_EQ(filter.filter(source.get(), dst.get()), dst.get());
    }
    // Corners 0, 1 and 2 in a line, and a quad folded over itself: the call returns an image of
    // the box (the sanitizer build checks that nothing undefined happens on the way).
    for (const Quad& quad : {Quad{0, 0, 20, 10, 40, 20, 5, 30}, Quad{0, 0, 40, 30, 40, 0, 0, 30}}) {
        // Both quads are accepted because their corners 1, 2 and 3 still form a triangle; only a
        // line through those three makes the coefficients infinite or NaN.
        PerspectiveFilter filter;
        ASSERT_TRUE(setQuad(filter, quad)) << quadJson(quad);
        ImageRef out(filter.filter(source.get(), nullptr));
        ASSERT_TRUE(out) << quadJson(quad);
        EXPECT_EQ(out->getWidth(), filter.getTransformedSpace().width);
    }
}

TEST_F(PerspectiveFilterTest, AWindowFiltersOnlyItsPartWithTheSamePixels) {
    ImageRef source(jhlabstest::makeImage(60, 50, jhlabstest::smooth));
    PerspectiveFilter whole;
    ASSERT_TRUE(whole.setCorners(-30, -20, 90, 4, 70, 75, 6, 60));
    ImageRef full(whole.filter(source.get(), nullptr));
    ASSERT_TRUE(full);
    const Rectangle space = whole.getTransformedSpace();

    PerspectiveFilter part;
    ASSERT_TRUE(part.setCorners(-30, -20, 90, 4, 70, 75, 6, 60));
    Rectangle region;
    ImageRef window(part.filterWindow(source.get(), Rectangle{0, 0, 50, 40}, region));
    ASSERT_TRUE(window);
    EXPECT_EQ(region.x, 0);
    EXPECT_EQ(region.y, 0);
    EXPECT_EQ(region.width, 50);
    EXPECT_EQ(region.height, 40);
    ASSERT_EQ(window->getWidth(), 50);
    ASSERT_EQ(window->getHeight(), 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            // The full image starts at the box's corner (-30, -20), so window pixel (0, 0) is its
            // pixel (30, 20).
            ASSERT_EQ(jhlabstest::pixelAt(window.get(), x, y),
                      jhlabstest::pixelAt(full.get(), x - space.x, y - space.y))
                << "(" << x << ", " << y << ")";
        }
    }
    Rectangle none;
    // A window wholly beyond the quad gives null, and the region it reports has no area.
    EXPECT_EQ(part.filterWindow(source.get(), Rectangle{500, 500, 10, 10}, none), nullptr);
    EXPECT_EQ(none.width * none.height, 0);
}

TEST_F(PerspectiveFilterTest, FarCornersCostNoMoreThanTheWindow) {
    ImageRef source(jhlabstest::makeImage(64, 64, jhlabstest::smooth));
    PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(-10000, -10000, 10064, -9000, 10064, 10064, -9500, 10064));
    Rectangle region;
    ImageRef out(filter.filterWindow(source.get(), Rectangle{0, 0, 256, 128}, region));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->getWidth(), 256);
    EXPECT_EQ(out->getHeight(), 128);
    EXPECT_EQ(out->getDataLen(), 256u * 128u * 4u);
    // The transformed space remains the whole box, 10064 + 10000 = 20064 pixels wide, even though
    // the image holds only the window. At four bytes per pixel that box would take about 1.6 GB,
    // against 131072 bytes here.
    EXPECT_GT(filter.getTransformedSpace().width, 20000);
    // The whole box is more than an image may hold: refused before any pixel is allocated.
    hltest::LogCapture log;
    EXPECT_EQ(filter.filter(source.get(), nullptr), nullptr);
    EXPECT_TRUE(log.containsFragment("cannot allocate a 20064x20064 output"));
}

TEST_F(PerspectiveFilterTest, AMissingOrEmptySourceIsRefused) {
    eng::Image empty;
    PerspectiveFilter filter;
    hltest::LogCapture log;
    // An image that was never given pixels is turned away like a null pointer: a null result and
    // no crash.
    EXPECT_EQ(filter.filter(&empty, nullptr), nullptr);
    EXPECT_EQ(filter.filter(nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.containsFragment("not an RGBA image"));
}

} // namespace
