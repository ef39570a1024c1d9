#pragma once
// The GL fixture of the painting engine's tests: a resource root in the test's folder, empty
// texture caches, PNG tips made on demand, render-texture read-back in GL row order (row 0 at
// the bottom) and stamp centroids found by connected components.

#include "app/utils/tz_utils.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/random.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/render_texture.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace painttest {

// RGBA pixels of a render texture, rows bottom-up as GL reads them.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;

    eng::Color4B at(int x, int y) const {
        const unsigned char* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool operator==(const Pixels& other) const {
        return width == other.width && height == other.height && bytes == other.bytes;
    }
};

class PaintGLTest : public hltest::GLTest {
protected:
    PaintGLTest() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        eng::TextureCache::getInstance()->removeAllTextures();
    }
    ~PaintGLTest() override {
        eng::TextureCache::getInstance()->removeAllTextures();
        eng::FileUtils::resetForTests();
    }

    // A PNG of width x height pixels of `color` under the resource root.
    void writeImage(const std::string& name, eng::Color4B color, int width, int height) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < width * height; ++i) {
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
        writeRaw(name, pixels, width, height);
    }

    void writeRaw(const std::string& name, const std::vector<unsigned char>& pixels, int width,
                  int height) {
        auto* image = new eng::Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), width, height, 8, false));
        const std::filesystem::path path = m_dir.file(name);
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(image->saveToFile(path.string()));
        image->release();
    }

    static Pixels readRender(eng::RenderTexture* render) {
        Pixels out;
        eng::Image* image = render->newImage(false);
        if (!image) {
            ADD_FAILURE() << "no read-back";
            return out;
        }
        out.width = image->getWidth();
        out.height = image->getHeight();
        out.bytes.assign(image->getData(), image->getData() + image->getDataLen());
        return out;
    }

    // Alpha-weighted centres of the 8-connected blobs of pixels with alpha above 0, in GL
    // pixel coordinates (pixel (i, j) covers [i, i + 1) x [j, j + 1)), sorted by x then y.
    static std::vector<eng::Point> centroids(const Pixels& pixels) {
        std::vector<eng::Point> found;
        std::vector<char> seen(static_cast<size_t>(pixels.width) * pixels.height, 0);
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                if (seen[static_cast<size_t>(y) * pixels.width + x] || pixels.at(x, y).a == 0) {
                    continue;
                }
                double sx = 0, sy = 0, sw = 0;
                std::vector<std::pair<int, int>> stack{{x, y}};
                seen[static_cast<size_t>(y) * pixels.width + x] = 1;
                while (!stack.empty()) {
                    auto [cx, cy] = stack.back();
                    stack.pop_back();
                    const double w = pixels.at(cx, cy).a;
                    sx += (cx + 0.5) * w;
                    sy += (cy + 0.5) * w;
                    sw += w;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = cx + dx, ny = cy + dy;
                            if (nx < 0 || ny < 0 || nx >= pixels.width || ny >= pixels.height) {
                                continue;
                            }
                            char& mark = seen[static_cast<size_t>(ny) * pixels.width + nx];
                            if (!mark && pixels.at(nx, ny).a > 0) {
                                mark = 1;
                                stack.emplace_back(nx, ny);
                            }
                        }
                    }
                }
                found.emplace_back(static_cast<float>(sx / sw), static_cast<float>(sy / sw));
            }
        }
        std::sort(found.begin(), found.end(), [](const eng::Point& a, const eng::Point& b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        });
        return found;
    }

    // Both random sources the drawing code uses, fixed.
    static void seedRandom(uint32_t seed) {
        eng::Random::instance().seed(seed);
        TZUtils::seedRandomInt(seed);
    }
};

} // namespace painttest
