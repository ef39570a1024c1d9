#pragma once
// Shared pieces of the flood fill tests: images made from bytes, the fixtures of the Python
// reference (paint/tests/flood_fill_reference.py) and a fill's working set.

#include "paint/raster/tz_point.h"
#include "paint/raster/tz_stack.h"
#include "paint/tests/raster_test_support.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace floodtest {

using rastertest::blankImage;
using rastertest::Bytes;
using rastertest::bytesOf;
using rastertest::ImagePtr;
using rastertest::makeImage;

inline std::string referenceScript() {
    return hltest::sourceDir() + "/paint/tests/flood_fill_reference.py";
}

// Runs the reference script with a command and a folder; fails the test on a non-zero exit.
inline void runReference(const std::string& command, const std::string& folder) {
    const hltest::CommandResult result = hltest::runCommand(
        hltest::shellQuote(HUELINE_PYTHON) + " " + hltest::shellQuote(referenceScript()) + " " +
        command + " " + hltest::shellQuote(folder));
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

// A fixture written by the reference: uint32 width and height, then the RGBA pixels.
inline ImagePtr loadFixture(const std::string& path) {
    const std::string data = hltest::readFile(path);
    EXPECT_GE(data.size(), 8u) << path;
    if (data.size() < 8) {
        return blankImage(1, 1);
    }
    uint32_t size[2];
    std::memcpy(size, data.data(), 8);
    const Bytes pixels(data.begin() + 8, data.end());
    EXPECT_EQ(pixels.size(), static_cast<size_t>(size[0]) * size[1] * 4) << path;
    return makeImage(static_cast<int>(size[0]), static_cast<int>(size[1]), pixels);
}

// The stack and visited map a caller owns, sized for one image.
struct Workspace {
    explicit Workspace(int width, int height)
        : visited(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}
    TZStack<TZPoint> stack;
    Bytes visited;
};

// How many pixels differ between two RGBA byte strings, and the first of them.
inline std::string firstDifference(const Bytes& actual, const Bytes& expected, int width) {
    if (actual.size() != expected.size()) {
        return "sizes differ: " + std::to_string(actual.size()) + " vs " +
               std::to_string(expected.size());
    }
    size_t count = 0;
    std::string first;
    for (size_t i = 0; i < actual.size(); i += 4) {
        if (std::memcmp(&actual[i], &expected[i], 4) != 0) {
            if (count++ == 0) {
                const size_t pixel = i / 4;
                auto quad = [](const Bytes& b, size_t at) {
                    return std::to_string(b[at]) + "," + std::to_string(b[at + 1]) + "," +
                           std::to_string(b[at + 2]) + "," + std::to_string(b[at + 3]);
                };
                first = "(" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
                        ") is " + quad(actual, i) + ", expected " + quad(expected, i);
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ; " + first;
}

} // namespace floodtest
