#pragma once
// The GL fixture of the sprite and sprite-frame tests: a resource root in the test's folder,
// empty texture and frame caches, and PIL-made images.

#include "engine/core/color.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/file_utils.h"
#include "engine/render/sprite_frame_cache.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spritetest {

inline constexpr eng::Color4B kRed{255, 0, 0, 255};
inline constexpr eng::Color4B kGreen{0, 255, 0, 255};
inline constexpr eng::Color4B kBlue{0, 0, 255, 255};
inline constexpr eng::Color4B kYellow{255, 255, 0, 255};
inline constexpr eng::Color4B kBlack{0, 0, 0, 255};

class SpriteFixture : public hltest::GLTest {
protected:
    SpriteFixture() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        clearCaches();
    }
    ~SpriteFixture() override {
        clearCaches();
        eng::FileUtils::resetForTests();
    }

    static void clearCaches() {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
    }

    // Runs a Python script with the test folder as its first argument; its output.
    std::string python(const std::string& script, const std::vector<std::string>& args = {}) {
        std::vector<std::string> all = {m_dir.path()};
        all.insert(all.end(), args.begin(), args.end());
        hltest::CommandResult result = hltest::runPython(script, all);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    // A size x size PNG in the test folder: red top left, green top right, blue bottom left,
    // yellow bottom right.
    void writeQuadrants(const std::string& name, int size = 64) {
        python(R"(
import sys
from PIL import Image
root, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
img = Image.new("RGBA", (size, size))
half = size // 2
for y in range(size):
    for x in range(size):
        top, left = y < half, x < half
        img.putpixel((x, y), (255, 0, 0, 255) if top and left else (0, 255, 0, 255) if top
                     else (0, 0, 255, 255) if left else (255, 255, 0, 255))
img.save(root + "/" + name)
)",
               {name, std::to_string(size)});
    }

    // The framebuffer pixel whose lower-left corner is design point (x, y).
    eng::Color4B pixel(int x, int y) const {
        return pixelAt({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
    }
};

} // namespace spritetest
