#pragma once
// Shared pieces of the mask fill and conversion tests: images made from bytes, seeded random
// pixels, and numpy references run by the harness's Python on raw files.

#include "paint/pool/tz_row_bands.h"
#include "paint/tests/raster_test_support.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace masktest {

using rastertest::Bytes;
using rastertest::bytesOf;
using rastertest::ImagePtr;
using rastertest::makeImage;

// An RGB image: the engine makes 3-byte images only by decoding, so the bytes go through a PNG
// without alpha.
inline ImagePtr makeRgbImage(const hltest::TempDir& dir, int width, int height, const Bytes& rgb) {
    Bytes rgba;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    const std::string path = dir.file("rgb.png");
    EXPECT_TRUE(makeImage(width, height, rgba)->saveToFile(path, true));
    ImagePtr image(new eng::Image());
    EXPECT_TRUE(image->initWithImageFile(path));
    EXPECT_FALSE(image->hasAlpha());
    return image;
}

inline Bytes randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(generator() & 0xFF);
    }
    return bytes;
}

// Writes each input to <dir>/<name>.raw, runs the script with the folder and `args`, and answers
// the bytes it wrote to <dir>/expected.raw. The script starts with numpy imported, `folder` set
// and load(name) answering an input as a flat uint8 array; it saves with save(array).
inline Bytes runReference(const hltest::TempDir& dir, const std::string& script,
                          const std::map<std::string, Bytes>& inputs,
                          const std::vector<std::string>& args) {
    for (const auto& [name, bytes] : inputs) {
        hltest::writeFile(dir.file(name + ".raw"), std::string(bytes.begin(), bytes.end()));
    }
    const std::string prelude = R"(
import sys, ctypes
import numpy as np
folder = sys.argv[1]
def load(name):
    return np.fromfile(folder + '/' + name + '.raw', dtype=np.uint8)
def save(array):
    np.asarray(array, dtype=np.uint8).tofile(folder + '/expected.raw')
)";
    std::vector<std::string> allArgs{dir.path()};
    allArgs.insert(allArgs.end(), args.begin(), args.end());
    const hltest::CommandResult result = hltest::runPython(prelude + script, allArgs);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string expected = hltest::readFile(dir.file("expected.raw"));
    return Bytes(expected.begin(), expected.end());
}

// Where two byte strings first differ, for a readable failure.
inline std::string firstDifference(const Bytes& actual, const Bytes& expected) {
    if (actual.size() != expected.size()) {
        return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            return "byte " + std::to_string(i) + " (pixel " + std::to_string(i / 4) +
                   "): " + std::to_string(actual[i]) + " != " + std::to_string(expected[i]);
        }
    }
    return "none";
}

// The band counts every banded operation is run with.
inline constexpr int kBandCounts[] = {1, 3, 4, 7};

// 131 rows: banded on every count, with a remainder for 3, 4 and 7.
inline constexpr int kWidth = 150;
inline constexpr int kHeight = 131;

class MaskFillTest : public hltest::EngineTest {
protected:
    ~MaskFillTest() override { TZRowBands::setCoreCountForTesting(0); }
};

} // namespace masktest
