#pragma once
// Shared by the image tests: the PIL-made fixtures (generated once per test process by
// image_fixtures.py) and a fixture that puts Image's global settings back after every test.

#include "engine/image/image.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imagetest {

inline const std::string& fixtureDir() {
    static hltest::TempDir dir;
    static bool made = [] {
        std::string script =
            hltest::readFile(hltest::sourceDir() + "/engine/image/tests/image_fixtures.py");
        hltest::CommandResult result = hltest::runPython(script, {dir.path()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.exitCode == 0;
    }();
    (void)made;
    return dir.path();
}

inline std::string fixture(const std::string& name) {
    return fixtureDir() + "/" + name;
}

inline std::vector<unsigned char> bytesOf(const std::string& path) {
    std::string text = hltest::readFile(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

inline std::string pixelsOf(const eng::Image& image) {
    const unsigned char* data = image.getData();
    return data ? std::string(reinterpret_cast<const char*>(data), image.getDataLen()) : "";
}

class ImageTest : public hltest::EngineTest {
protected:
    ~ImageTest() override {
        eng::Image::setPremultiplyOnLoad(true);
        eng::Image::setDecryptHook(nullptr);
        eng::Image::setMaxPixelCount(eng::Image::kDefaultMaxPixelCount);
    }
};

} // namespace imagetest
