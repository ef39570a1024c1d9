// The packaged enciphered image through the texture cache on a real GL context: the configured
// key gives the plain pixels, and a second decode after the cache is purged gives them again
// (the loader deciphers its own copy of the file, never a buffer it keeps).

#include "app/base/app_config.h"
#include "app/codecs/tz_decrypt_image.h"

#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kEnciphered = "imgs/cipher_check.png";

class CipherTextureTest : public hltest::GLTest {
protected:
    CipherTextureTest() {
        eng::FileUtils::getInstance()->setResourceRoot(HUELINE_PACKAGED_RES);
        AppConfig::setFile("");
    }
    ~CipherTextureTest() override {
        TZDecryptImage::getInstance()->setDecryptEnabled(false, nullptr);
        eng::TextureCache::getInstance()->removeAllTextures();
        AppConfig::setFile("");
        eng::FileUtils::resetForTests();
    }

    // Draws the packaged image through the texture cache, one texel to a 10 x 10 block at the
    // frame's bottom-left corner, and reads that area back (rows top first).
    eng::Image* drawnThroughTheCache() {
        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(kEnciphered);
        EXPECT_NE(texture, nullptr);
        if (!texture) {
            return nullptr;
        }
        // Nearest sampling: every block shows its texel and nothing of its neighbours.
        texture->setAliasTexParameters();
        eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
        sprite->setAnchorPoint({0, 0});
        sprite->setScale(10.0f);
        scene()->addChild(sprite);
        stepFrame();
        eng::Image* drawn = readRect(0, 0, 80, 60);
        sprite->removeFromParent();
        return drawn;
    }
};

TEST_F(CipherTextureTest, TheConfiguredKeyGivesThePlainPixelsAgainAfterAPurge) {
    useFrame(768, 1024);
    eng::Image* plain = new eng::Image();
    ASSERT_TRUE(plain->initWithImageFile(HUELINE_PLAIN_RES "/imgs/cipher_check.png"));
    ASSERT_EQ(plain->getWidth(), 8);
    ASSERT_EQ(plain->getHeight(), 6);

    // Without the key the packaged file is no image.
    EXPECT_EQ(eng::TextureCache::getInstance()->addImage(kEnciphered), nullptr);

    const std::string key = AppConfig::imageResourceKey();
    ASSERT_EQ(key.size(), 32u);
    TZDecryptImage::getInstance()->setDecryptEnabled(true, key.c_str());
    eng::Image* first = drawnThroughTheCache();
    ASSERT_NE(first, nullptr);
    first->retain();
    eng::TextureCache::getInstance()->removeAllTextures();
    eng::Image* second = drawnThroughTheCache();
    ASSERT_NE(second, nullptr);

    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Texel (x, y), rows top first, sits at the centre of its block; the translucent
            // quarter depends on what it is drawn over, so only the opaque texels are compared.
            const eng::Color4B expected = hltest::pixelOf(plain, x, y);
            if (expected.a != 255) {
                continue;
            }
            const eng::Color4B got = hltest::pixelOf(first, x * 10 + 5, y * 10 + 5);
            EXPECT_TRUE(got.r == expected.r && got.g == expected.g && got.b == expected.b)
                << "texel " << x << "," << y << " drew " << int(got.r) << "," << int(got.g) << ","
                << int(got.b) << "; see " << saveArtefact(first, "first");
        }
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->getData()), first->getDataLen()),
              std::string(reinterpret_cast<const char*>(second->getData()), second->getDataLen()))
        << "see " << saveArtefact(second, "second");
    first->release();
    plain->release();
}

} // namespace
