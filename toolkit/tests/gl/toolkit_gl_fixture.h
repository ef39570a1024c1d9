#pragma once
// The GL fixture of the toolkit's node tests: a resource root in the test's folder holding the
// transparent "nil.png", empty texture and frame caches, solid-colour PNGs made on demand, a
// glyph sheet in the sprite-frame cache's format, and the recording audio backend.

#include "app/utils/tz_utils.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/null_audio.h"
#include "engine/core/color.h"
#include "engine/gl/texture_cache.h"
#include "engine/gl/texture_loader.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/sprite_frame_cache.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tktest {

inline constexpr eng::Color4B kRed{255, 0, 0, 255};
inline constexpr eng::Color4B kGreen{0, 255, 0, 255};
inline constexpr eng::Color4B kBlue{0, 0, 255, 255};
inline constexpr eng::Color4B kYellow{255, 255, 0, 255};
inline constexpr eng::Color4B kBlack{0, 0, 0, 255};

class ToolkitGLTest : public hltest::GLTest {
protected:
    ToolkitGLTest() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        clearCaches();
        writeImage("nil.png", {0, 0, 0, 0}, 2, 2);
        auto audio = std::make_unique<eng::NullAudio>();
        m_audio = audio.get();
        eng::AudioEngine::getInstance()->setBackend(std::move(audio));
    }
    ~ToolkitGLTest() override {
        // Pending loads would complete into the next test's caches.
        stepUntil([] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; });
        TZUtils::clearEffect();
        clearCaches();
        eng::AudioEngine::getInstance()->setBackend(nullptr);
        eng::FileUtils::resetForTests();
    }

    static void clearCaches() {
        eng::SpriteFrameCache::getInstance()->removeSpriteFrames();
        eng::TextureCache::getInstance()->removeAllTextures();
    }

    // A solid PNG of `color` under the resource root (folders made as needed).
    void writeImage(const std::string& name, eng::Color4B color, int width, int height) {
        writeSplitImage(name, color, color, width, height);
    }

    // A PNG whose left half is `left` and right half `right`.
    void writeSplitImage(const std::string& name, eng::Color4B left, eng::Color4B right, int width,
                         int height) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < width * height; ++i) {
            const eng::Color4B& color = i % width < width / 2 ? left : right;
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
        auto* image = new eng::Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), width, height, 8, false));
        const std::filesystem::path path = m_dir.file(name);
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(image->saveToFile(path.string()));
        image->release();
    }

    // A sheet "<name>.plist" + "<name>.png" of glyph frames `glyph_<c>.png`, each `width` x
    // `height`, one per character of `chars`, side by side, loaded into the frame cache.
    void loadGlyphSheet(const std::string& name, const std::string& chars, int width, int height) {
        hltest::CommandResult result = hltest::runPython(
            R"(
import plistlib, sys
from PIL import Image
root, name, chars, w, h = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
Image.new("RGBA", (w * len(chars), h), (255, 255, 255, 255)).save(f"{root}/{name}.png")
frames = {f"glyph_{c}.png": {"frame": f"{{{{{i * w},0}},{{{w},{h}}}}}", "rotated": False,
                              "offset": "{0,0}", "sourceSize": f"{{{w},{h}}}"}
          for i, c in enumerate(chars)}
sheet = {"frames": frames, "metadata": {"format": 1, "textureFileName": f"{name}.png",
                                        "size": f"{{{w * len(chars)},{h}}}"}}
with open(f"{root}/{name}.plist", "wb") as out:
    plistlib.dump(sheet, out, fmt=plistlib.FMT_XML)
)",
            {m_dir.path(), name, chars, std::to_string(width), std::to_string(height)});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        ASSERT_TRUE(eng::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(name + ".plist"));
    }

    // Steps frames, giving the loader thread time between them, until `done` holds; false
    // when it never does within `maxFrames`.
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            stepFrame();
        }
        return done();
    }

    // The framebuffer pixel whose lower-left corner is design point (x, y).
    eng::Color4B pixel(float x, float y) const { return pixelAt({x + 0.5f, y + 0.5f}); }

    eng::NullAudio* m_audio = nullptr;
};

} // namespace tktest
