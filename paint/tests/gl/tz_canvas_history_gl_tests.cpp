// The shared history against real canvases: snapshots read back from GL and undo and redo
// uploads checked byte for byte. The canvases here carry the history as a second base class and
// forward its hooks to their TZCanvas members.

#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_history.h"
#include "paint/tests/gl/tz_canvas_test_support.h"

#include "engine/core/array.h"
#include "tests/gl_harness/gl_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Width and height differ, so that swapped dimensions or a wrong row stride change the bytes. A
// full canvas is 12 * 7 * 4 = 336 bytes.
constexpr int kWidth = 12;
constexpr int kHeight = 7;

using canvastest::Bytes;

Bytes pattern(int seed) {
    return canvastest::pattern(kWidth, kHeight, seed);
}

class HistoryCanvas : public TZCanvas {
public:
    // The caller owns the returned canvas, which is not autoreleased; the fixture's destructor
    // releases it.
    static HistoryCanvas* make() {
        auto* canvas = new HistoryCanvas();
        EXPECT_TRUE(canvas->init());
        canvas->setCanvasSize(kWidth, kHeight);
        return canvas;
    }

    // Records the kind and then passes the event on, so the canvas still behaves as it would
    // without the recording.
    void doEventUndoChanged(int kind) override {
        events.push_back(kind);
        TZCanvas::doEventUndoChanged(kind);
    }

    Bytes read() {
        // The filler 0xAB makes bytes that the read failed to write stand out in a comparison.
        Bytes out(kWidth * kHeight * 4, 0xAB);
        EXPECT_TRUE(readCanvasImage(out.data(), false, false, 0, 0, 0, 0));
        return out;
    }
    void show(const Bytes& pixels) {
        EXPECT_TRUE(TZCanvas::replaceWithImage(pixels.data(), kWidth, kHeight, false));
    }

    std::vector<int> events;
};

class CanvasHistoryGLTest : public hltest::GLTest {
protected:
    // Both canvases are given the same three arrays, which makes them two layers of one history.
    // The loop variable is a reference to a pointer so that make() fills the slots of the array.
    CanvasHistoryGLTest() {
        for (HistoryCanvas*& canvas : canvases) {
            canvas = HistoryCanvas::make();
            canvas->setOnCanvasTextureSwap([this](eng::Node*) { ++swaps; });
            EXPECT_TRUE(canvas->enableUndo(true, 8, undo, cache, redo));
        }
    }
    ~CanvasHistoryGLTest() override {
        // The flag is static and would carry over into later tests. Resetting it here also covers
        // a test that left early through an ASSERT.
        TZCanvasHistory::s_globalForceRecreateTextureWhenUndo = false;
        for (HistoryCanvas* canvas : canvases) {
            canvas->release();
        }
        undo->release();
        cache->release();
        redo->release();
    }

    // The member initialisers run before the constructor body, so the arrays exist when enableUndo
    // receives them. The fixture holds its own reference to each until its destructor.
    eng::Array* undo = new eng::Array();
    eng::Array* cache = new eng::Array();
    eng::Array* redo = new eng::Array();
    HistoryCanvas* canvases[2] = {};
    int swaps = 0;
};

TEST_F(CanvasHistoryGLTest, UndoThenRedoRestoresTheTextureByteForByte) {
    HistoryCanvas& canvas = *canvases[0];
    canvas.show(pattern(1));
    // The push has to come before the stroke, because it records the pixels as they are now. The
    // rectangle covers columns 2 to 6 and rows 1 to 4.
    ASSERT_TRUE(canvas.pushCurrentToUndo(2, 1, 5, 4));
    // A stroke over the recorded rectangle and beyond it.
    canvas.show(pattern(2));
    Bytes stroked = canvas.read();
    const TZCanvasBuffer* image = canvas.getUndoLastImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->rectX, 2);
    EXPECT_EQ(image->rectY, 1);

    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, true, true));
    // Undo puts back the recorded rectangle alone, so the expected picture is the stroke with 5 *
    // 4 original pixels in it. The first restored byte is (1 * 12 + 2) * 4 = 56.
    Bytes expected = stroked;
    const Bytes original = pattern(1);
    for (int y = 1; y < 5; ++y) {
        for (int x = 2; x < 7; ++x) {
            for (int c = 0; c < 4; ++c) {
                const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4 + c;
                expected[i] = original[i];
            }
        }
    }
    EXPECT_EQ(canvas.read(), expected);
    ASSERT_TRUE(canvas.redo());
    EXPECT_EQ(canvas.read(), stroked);
    EXPECT_FALSE(canvas.isRedoAble());
}

TEST_F(CanvasHistoryGLTest, WholeCanvasSnapshotsOfTwoLayers) {
    HistoryCanvas& a = *canvases[0];
    HistoryCanvas& b = *canvases[1];
    a.show(pattern(1));
    b.show(pattern(3));
    ASSERT_TRUE(a.pushUndo(nullptr, true));
    a.show(pattern(2));
    ASSERT_TRUE(b.pushUndo(nullptr, true));
    b.show(pattern(4));
    // The newest entry in the shared history belongs to b, so a may not undo past it and must keep
    // its pixels. Once b has undone, the same call on a succeeds.
    EXPECT_FALSE(a.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(a.read(), pattern(2));
    ASSERT_TRUE(b.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(b.read(), pattern(3));
    ASSERT_TRUE(a.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(a.read(), pattern(1));
    // Layer a has made three calls by now, a push, a refused undo and an undo, but just two events
    // may have arrived.
    EXPECT_EQ(a.events, (std::vector<int>{1, 2}));
    ASSERT_TRUE(a.redo());
    EXPECT_EQ(a.read(), pattern(2));
    ASSERT_TRUE(b.redo());
    EXPECT_EQ(b.read(), pattern(4));
}

TEST_F(CanvasHistoryGLTest, ForcedRecreationReplacesTheTexture) {
    HistoryCanvas& canvas = *canvases[0];
    canvas.show(pattern(1));
    ASSERT_TRUE(canvas.pushUndo(nullptr, true));
    canvas.show(pattern(2));
    // Starts the count afresh, so that swaps caused by the calls above are not taken for the one
    // made by undo.
    swaps = 0;
    TZCanvasHistory::s_globalForceRecreateTextureWhenUndo = true;
    ASSERT_TRUE(canvas.undo(true, true, nullptr, nullptr, true, false));
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(canvas.read(), pattern(1));
    // This undo was called with other flags than in the tests above, and it must leave nothing to
    // redo.
    EXPECT_FALSE(canvas.isRedoAble());
}

TEST_F(CanvasHistoryGLTest, CanvasBufferNewHoldsTheCanvas) {
    HistoryCanvas& canvas = *canvases[0];
    canvas.show(pattern(5));
    // The buffer belongs to the caller, hence the release at the end.
    TZCanvasBuffer* copy = canvas.getCanvasBufferNew(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy->pixels, copy->pixels + copy->byteLength), pattern(5));
    // The test sets the owner itself, to check that getCanvas() leads from it back to the same
    // canvas.
    copy->owner = &canvas;
    EXPECT_EQ(copy->getCanvas(), &canvas);
    copy->release();
}

} // namespace
