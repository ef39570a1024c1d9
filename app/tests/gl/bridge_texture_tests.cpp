// Reply tag 15 on a real GL context: the textures only the cache holds go, the rest stay.

#include "app/tests/scripted_platform_host.h"
#include "app/utils/tz_utils.h"

#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fires an action that waits for tag 15, queues the matching reply and steps frames, then looks at
// what the texture cache still holds. The fixture resets the bridge around the test, since its
// state is static. The receiver records the replies it gets, so an empty list shows that the purge
// reply was not passed on.
class Receiver : public eng::Object {
public:
    void onReply(int tag, const char* value) { calls.push_back(std::to_string(tag) + value); }
    std::vector<std::string> calls;
};

class BridgeTextureTest : public hltest::GLTest {
protected:
    BridgeTextureTest() { TZUtils::resetBridgeForTests(); }
    ~BridgeTextureTest() override {
        TZUtils::resetBridgeForTests();
        eng::TextureCache::getInstance()->removeAllTextures();
        receiver->release();
    }

    // The returned pointer is borrowed: the creator's image reference is dropped here, and the
    // caller must retain the texture if it has to outlive a purge.
    static eng::Texture2D* addTexture(const std::string& key) {
        eng::Image* image = new eng::Image();
        EXPECT_TRUE(image->initWithSize(2, 2));
        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(image, key);
        image->release();
        return texture;
    }

    apptest::ScriptedPlatformHost host;
    Receiver* receiver = new Receiver();
};

TEST_F(BridgeTextureTest, Tag15PurgesUnusedTexturesAndReachesNoReceiver) {
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    addTexture("unused");
    eng::Texture2D* used = addTexture("used");
    ASSERT_NE(used, nullptr);
    // This second reference is what separates the two textures: "unused" has the cache as its sole
    // holder.
    used->retain();
    ASSERT_EQ(cache->getTextureCount(), 2u);

    TZUtils::callaction_void_callback(1002, 15, "", receiver,
                                      actioncallback_selector(Receiver::onReply));
    apptest::ScriptedPlatformHost::queueReply(15, "", 1002);
    stepFrames(2);

    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(cache->textureForKey("used"), used);
    EXPECT_EQ(cache->textureForKey("unused"), nullptr);
    EXPECT_TRUE(receiver->calls.empty());
    used->release();
}

} // namespace
