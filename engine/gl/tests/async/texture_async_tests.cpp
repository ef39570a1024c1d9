/*
 * Tests that textures requested with addImageAsync() are decoded on a loader thread and delivered
 * on the main thread, in request order, on later frames. The fixture writes small PNG files and
 * hooks into image decoding to count decodes, note their threads and, when a test asks for it,
 * hold the loader at a gate. A test then issues requests, steps frames by hand and checks which
 * callbacks came, in what order and on which frame. Cancelling, shutdown and the retain counts of
 * callback targets are checked the same way.
 */
#include "engine/core/main_thread.h"
#include "engine/core/selectors.h"
#include "engine/gl/gl_renderer.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/gl/texture_loader.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using eng::Texture2D;
using eng::TextureCache;
using eng::TextureLoader;

// Holds the loader thread inside the decryption hook until opened.
class Gate {
public:
    // Runs on the loader thread. The entry is announced before the wait, so the test knows that a
    // decode has started and is held.
    void enter() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_entered;
        m_changed.notify_all();
        // The condition is checked before sleeping, so a decode that arrives after open() passes
        // straight through.
        m_changed.wait(lock, [this] { return m_open; });
    }
    // There is no way to close the gate again: once open, it lets every later decode of that test
    // pass.
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        // Wakes all waiters, because the loader and the test thread may be sleeping on the same
        // condition variable for different reasons.
        m_changed.notify_all();
    }
    // Returns at once if a decode has already entered; otherwise it blocks without a time limit.
    void waitForEntry() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_open = false;
};

// A callback target that records what reached it.
class Receiver : public eng::Object {
public:
    std::vector<eng::Object*> received;
    void onLoaded(eng::Object* texture) { received.push_back(texture); }
};

// A lazily loaded node in the way the toolkit's lazy sprites are: it cancels its load when it
// leaves the scene, and reports its destruction.
class LazyNode : public eng::Node {
public:
    // Must point at a live flag before the node is destroyed, since the destructor writes through
    // it without a check.
    bool* destroyed = nullptr;
    int callbacks = 0;
    ~LazyNode() override { *destroyed = true; }
    void load(const std::string& path) {
        TextureCache::getInstance()->addImageAsync(path, this,
                                                   callfuncO_selector(LazyNode::onLoaded));
    }
    void onLoaded(eng::Object*) { ++callbacks; }
    void onExit() override {
        // Drops the reference that the pending request holds; otherwise the node would outlive its
        // removal from the scene.
        TextureCache::getInstance()->cancelAsync(this);
        eng::Node::onExit();
    }
};

class AsyncTextureTest : public hltest::GLTest {
protected:
    AsyncTextureTest() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
        // The cache outlives a single test, and a texture left over under the same file name would
        // satisfy a request without a decode.
        TextureCache::getInstance()->removeAllTextures();
        // Counts decodes and notes their threads; tests may hold them at the gate.
        eng::Image::setDecryptHook([this](unsigned char*, unsigned long) {
            {
                std::lock_guard<std::mutex> lock(m_hookMutex);
                ++m_decodes;
                m_decodeThreads.insert(std::this_thread::get_id());
            }
            // Checked outside the lock above: a loader held at the gate while owning m_hookMutex
            // would block decodes() on the main thread.
            if (m_gated) {
                m_gate.enter();
            }
        });
    }
    // The order matters. The gate opens first, since shutdown() waits for the loader and would
    // hang on a held decode; the hook goes only after that, because it captures this fixture and
    // the loader may still be calling it.
    ~AsyncTextureTest() override {
        m_gate.open();
        TextureLoader::getInstance()->shutdown();
        eng::Image::setDecryptHook(nullptr);
        TextureCache::getInstance()->removeAllTextures();
        eng::FileUtils::resetForTests();
    }

    // img_00.png ... in the resource root; image i is (i + 1) x 3 pixels.
    void writePngs(int count) {
        // The width tells the files apart: img_05.png is 6 x 3 pixels, so a test can check that it
        // got the right image.
        const char* script = R"(
import sys
from PIL import Image
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    Image.new("RGBA", (i + 1, 3), (i * 10 % 256, 100, 200, 255)).save("%s/img_%02d.png" % (root, i))
)";
        hltest::CommandResult result =
            hltest::runPython(script, {m_dir.path(), std::to_string(count)});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    static std::string png(int i) {
        char name[32];
        std::snprintf(name, sizeof(name), "img_%02d.png", i);
        return name;
    }

    // Steps frames until `done` holds, for at most 30 s of real time: the loader thread
    // decodes meanwhile.
    bool stepUntil(const std::function<bool()>& done) {
        // Real time, not the fixture's m_clock, which moves when a test advances it and says
        // nothing about the loader thread's progress.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met by the very last frame still counts.
        return done();
    }
    // Waits until the loader has decoded everything asked of it and queued the completions.
    static void waitForDecodes() {
        // Steps no frames, so the completions stay queued and the test decides on which frame they
        // run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TextureLoader::getInstance()->pendingDecodeCount() > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(TextureLoader::getInstance()->pendingDecodeCount(), 0u);
    }
    // Takes m_hookMutex, so it must not be called by a thread that already holds it.
    int decodes() {
        std::lock_guard<std::mutex> lock(m_hookMutex);
        return m_decodes;
    }

    Gate m_gate;
    // Atomic because the test sets it on the main thread while the hook reads it on the loader
    // thread.
    std::atomic<bool> m_gated{false};
    std::mutex m_hookMutex;
    int m_decodes = 0;
    std::set<std::thread::id> m_decodeThreads;
};

TEST_F(AsyncTextureTest, TwentyLoadsCompleteOnLaterFramesInRequestOrderOffTheMainThread) {
    writePngs(20);
    std::vector<int> order;
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 20; ++i) {
        // The index is captured by value, since the callback runs long after the loop variable has
        // moved on.
        TextureCache::getInstance()->addImageAsync(png(i), nullptr, [&, i](Texture2D* texture) {
            EXPECT_TRUE(eng::isMainThread());
            order.push_back(i);
            textures.push_back(texture);
        });
    }
    // No frame has been stepped yet, so a callback seen here would have run inside
    // addImageAsync().
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(stepUntil([&] { return order.size() == 20; }));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(order[i], i);
        ASSERT_NE(textures[i], nullptr);
        // Width i + 1 proves that callback i got the texture of file i and not just some texture.
        EXPECT_EQ(textures[i]->getPixelsWide(), i + 1);
        EXPECT_EQ(textures[i], TextureCache::getInstance()->textureForKey(png(i)));
    }
    EXPECT_EQ(decodes(), 20);
    // Needed to read the thread set, and taken only after the decodes() call above has let go of
    // the same mutex.
    std::lock_guard<std::mutex> lock(m_hookMutex);
    EXPECT_EQ(m_decodeThreads.size(), 1u);
    EXPECT_EQ(m_decodeThreads.count(std::this_thread::get_id()), 0u);
}

TEST_F(AsyncTextureTest, AMissingFileCompletesWithNullInItsPlace) {
    writePngs(1);
    std::vector<std::pair<std::string, Texture2D*>> results;
    hltest::LogCapture log;
    // The missing file is asked for first, so a loader that reported failures late, or not at all,
    // would break the expected order.
    for (const std::string& name : {std::string("missing.png"), png(0)}) {
        // The name is copied into the callback because the temporary list is gone by the time it
        // runs.
        TextureCache::getInstance()->addImageAsync(
            name, nullptr, [&, name](Texture2D* texture) { results.emplace_back(name, texture); });
    }
    ASSERT_TRUE(stepUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].first, "missing.png");
    EXPECT_EQ(results[0].second, nullptr);
    EXPECT_EQ(results[1].first, png(0));
    EXPECT_NE(results[1].second, nullptr);
    EXPECT_TRUE(log.containsFragment("missing.png"));
}

TEST_F(AsyncTextureTest, ACachedPathCompletesOnTheNextFrameNotWithinTheCall) {
    writePngs(1);
    // The synchronous load puts the texture into the cache and accounts for the single decode
    // expected at the end.
    Texture2D* cached = TextureCache::getInstance()->addImage(png(0));
    ASSERT_NE(cached, nullptr);
    std::vector<Texture2D*> results;
    TextureCache::getInstance()->addImageAsync(png(0), nullptr, [&](Texture2D* texture) {
        results.push_back(texture);
        // Asked again from the completion: the frame after, not within this one.
        TextureCache::getInstance()->addImageAsync(
            png(0), nullptr, [&](Texture2D* again) { results.push_back(again); });
    });
    EXPECT_TRUE(results.empty());
    // One frame delivers the first answer only. The request made inside that callback has to wait
    // for the next frame, or a callback that keeps asking could hold up a frame forever.
    stepFrame();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], cached);
    stepFrame();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], cached);
    EXPECT_EQ(decodes(), 1);
}

TEST_F(AsyncTextureTest, RequestsForOnePathShareOneDecodeAndEachGetsItsCallbackInOrder) {
    writePngs(2);
    std::vector<std::pair<int, Texture2D*>> results;
    // File 0 is asked for twice with file 1 in between: two decodes serve three requests, and the
    // third callback still comes after the second instead of being delivered along with the first.
    const int asked[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        TextureCache::getInstance()->addImageAsync(
            png(asked[i]), nullptr,
            [&, i](Texture2D* texture) { results.emplace_back(i, texture); });
    }
    ASSERT_TRUE(stepUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(decodes(), 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].first, i);
        EXPECT_EQ(results[i].second, TextureCache::getInstance()->textureForKey(png(asked[i])));
    }
    EXPECT_EQ(results[0].second, results[2].second);
}

TEST_F(AsyncTextureTest, TheTargetIsRetainedWhilePendingAndGetsTheSelectorCall) {
    writePngs(1);
    auto* receiver = new Receiver();
    TextureCache::getInstance()->addImageAsync(png(0), receiver,
                                               callfuncO_selector(Receiver::onLoaded));
    // One reference from new and one held by the pending request; the count falls back to 1 once
    // the callback has been made.
    EXPECT_EQ(receiver->retainCount(), 2u);
    ASSERT_TRUE(stepUntil([&] { return !receiver->received.empty(); }));
    EXPECT_EQ(receiver->received[0], TextureCache::getInstance()->textureForKey(png(0)));
    EXPECT_EQ(receiver->retainCount(), 1u);
    receiver->release();
}

TEST_F(AsyncTextureTest, ANodeDestroyedWhileItsLoadIsPendingGetsNoCallback) {
    writePngs(2);
    m_gated = true;
    bool destroyed = false;
    auto* node = new LazyNode();
    node->init();
    node->destroyed = &destroyed;
    scene()->addChild(node);
    // The scene now holds the node, and load() adds the pending request's reference to that.
    node->release();
    node->load(png(0));
    int laterCallbacks = 0;
    // This request serves as a marker: callbacks come in request order, so when it completes, the
    // turn of the cancelled one has passed.
    TextureCache::getInstance()->addImageAsync(png(1), nullptr,
                                               [&](Texture2D*) { ++laterCallbacks; });
    // The loader is now inside the decode of the node's image, so the cancellation below hits a
    // load that is already running.
    m_gate.waitForEntry();
    // Leaving the scene cancels the load, and nothing else holds the node.
    node->removeFromParent();
    EXPECT_TRUE(destroyed);
    m_gate.open();
    ASSERT_TRUE(stepUntil([&] { return laterCallbacks == 1; }));
    // One more frame gives a stray completion the chance to run. It would reach a destroyed node.
    stepFrame();
    EXPECT_EQ(TextureLoader::getInstance()->pendingRequestCount(), 0u);
}

TEST_F(AsyncTextureTest, CancellingAfterTheDecodeDropsTheQueuedCompletionOfThatTargetOnly) {
    writePngs(1);
    auto* cancelled = new Receiver();
    auto* kept = new Receiver();
    // Both receivers wait for the same file, so cancelling one must take it out of the shared load
    // without disturbing the other.
    for (Receiver* receiver : {cancelled, kept}) {
        TextureCache::getInstance()->addImageAsync(png(0), receiver,
                                                   callfuncO_selector(Receiver::onLoaded));
    }
    waitForDecodes();
    // The completion waits in the main-thread queue.
    EXPECT_GT(eng::MainThreadQueue::getInstance()->pendingCount(), 0u);
    TextureCache::getInstance()->cancelAsync(cancelled);
    // The reference is given back within cancelAsync() itself, not when the queued completion runs
    // later.
    EXPECT_EQ(cancelled->retainCount(), 1u);
    stepFrame();
    // The second frame would show a late call to the cancelled receiver or a repeated one to the
    // kept one.
    stepFrame();
    EXPECT_TRUE(cancelled->received.empty());
    ASSERT_EQ(kept->received.size(), 1u);
    EXPECT_NE(kept->received[0], nullptr);
    cancelled->release();
    kept->release();
}

TEST_F(AsyncTextureTest, UploadsStopForTheFrameOnceTheBudgetIsSpent) {
    writePngs(6);
    std::vector<unsigned long> frames;
    for (int i = 0; i < 6; ++i) {
        TextureCache::getInstance()->addImageAsync(png(i), nullptr, [&](Texture2D* texture) {
            EXPECT_NE(texture, nullptr);
            frames.push_back(director()->getTotalFrames());
            // Each completion takes 3 ms of the frame: the fourth upload would start at 9 ms.
            m_clock.advanceMs(3);
        });
    }
    // With everything decoded beforehand, only the time budget can spread the uploads over frames,
    // and the loader's speed has no influence.
    waitForDecodes();
    const unsigned long first = director()->getTotalFrames();
    stepFrame();
    stepFrame();
    stepFrame();
    // Uploads start at 0, 3 and 6 ms of a frame and none at 9 ms, so six of them split into three
    // and three. The last of the three frames has nothing left to do.
    EXPECT_EQ(frames,
              (std::vector<unsigned long>{first, first, first, first + 1, first + 1, first + 1}));
}

TEST_F(AsyncTextureTest, ShutdownDropsPendingRequestsWithoutCallbacksAndJoinsTheLoader) {
    writePngs(3);
    m_gated = true;
    std::vector<Receiver*> receivers;
    for (int i = 0; i < 3; ++i) {
        receivers.push_back(new Receiver());
        TextureCache::getInstance()->addImageAsync(png(i), receivers.back(),
                                                   callfuncO_selector(Receiver::onLoaded));
    }
    m_gate.waitForEntry();
    // The loader is inside its first decode while shutdown waits for it: the gate opens once
    // shutdown has dropped the two queued decodes, leaving only the one running.
    std::thread opener([this] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TextureLoader::getInstance()->pendingDecodeCount() > 1 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_gate.open();
    });
    TextureLoader::getInstance()->shutdown();
    opener.join();
    // Only the decode that was already running finished; the two queued files were never decoded.
    EXPECT_EQ(decodes(), 1);
    EXPECT_EQ(TextureLoader::getInstance()->pendingRequestCount(), 0u);
    stepFrame();
    stepFrame();
    for (Receiver* receiver : receivers) {
        EXPECT_TRUE(receiver->received.empty());
        // Dropped requests must give back their references even though they make no callback.
        EXPECT_EQ(receiver->retainCount(), 1u);
        receiver->release();
    }
    // The loader starts again for the next request.
    std::vector<Texture2D*> results;
    // m_gated is still set, but the gate stays open, so this decode isn't held.
    TextureCache::getInstance()->addImageAsync(
        png(2), nullptr, [&](Texture2D* texture) { results.push_back(texture); });
    ASSERT_TRUE(stepUntil([&] { return !results.empty(); }));
    EXPECT_NE(results[0], nullptr);
}

TEST_F(AsyncTextureTest, StoppingTheRendererShutsTheLoaderDown) {
    writePngs(1);
    auto* receiver = new Receiver();
    TextureCache::getInstance()->addImageAsync(png(0), receiver,
                                               callfuncO_selector(Receiver::onLoaded));
    // The loader isn't touched directly here: stopping the renderer alone must drop the request
    // and its reference.
    eng::GLRenderer::getInstance()->stop();
    EXPECT_EQ(TextureLoader::getInstance()->pendingRequestCount(), 0u);
    EXPECT_EQ(receiver->retainCount(), 1u);
    // Frames need a running renderer again, and stepping them shows that the dropped request
    // doesn't come back after a restart.
    ASSERT_TRUE(eng::GLRenderer::getInstance()->start());
    stepFrame();
    stepFrame();
    EXPECT_TRUE(receiver->received.empty());
    receiver->release();
}

} // namespace
