/*
 * Checks the undo history of a canvas without a GPU: a fake canvas keeps its texture in a vector,
 * and the history's virtual calls to read, upload or replace pixels land there. Tests paint solid
 * values, push images, step back and forth, then compare the texture, the logged uploads and the
 * events. Canvases in one test usually share three reference-counted arrays, so images of several
 * layers lie interleaved in one undo, one cache and one redo array. An image has to be filled
 * before the paint it is meant to undo.
 */
#include "paint/canvas/tz_canvas_history.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

// One logged updateWithImageData call, with y counted from the bottom row. The partial undo cases
// reuse it for their expected result but compare just the rectangle, so unit and swapFirst are not
// checked there.
struct Upload {
    int x, y, w, h;
    GLuint unit;
    bool swapFirst;
};

// A canvas on the CPU: the history reads from and uploads into `texture`, rows bottom-up.
class FakeCanvas : public TZCanvasHistory {
public:
    // The texture starts as zeros, so a 4 x 4 canvas begins equal to Pixels(64, 0), the state
    // several tests expect an undo to bring back.
    FakeCanvas(int width, int height)
        : m_width(width), m_height(height), texture(static_cast<size_t>(width) * height * 4) {}

    using TZCanvasHistory::readCanvasImage;
    using TZCanvasHistory::replaceWithImage;

    int getCanvasWidth() const override { return m_width; }
    int getCanvasHeight() const override { return m_height; }
    // Packs the rectangle tightly: row r starts at r * w * 4 whatever the canvas width. Declaring
    // this overload would hide the base class's overload that takes a TZCanvasBuffer, hence the
    // using declaration above.
    bool readCanvasImage(unsigned char* pixels, bool, bool usePixelBuffer, int x, int y, int w,
                         int h) override {
        // A failed read leaves the caller's block untouched, so the history has to act on the
        // return value.
        if (failReads) {
            return false;
        }
        EXPECT_TRUE(usePixelBuffer);
        for (int row = 0; row < h; ++row) {
            std::copy_n(&texture[offset(x, y + row)], w * 4, pixels + row * w * 4);
        }
        return true;
    }
    // Logs the rectangle as well as copying it, so tests can tell a small upload from a whole one
    // even where the texture would end up the same.
    bool updateWithImageData(const unsigned char* pixels, int x, int y, int w, int h, GLuint unit,
                             bool, GLuint pixelBuffer, bool swapFirst, bool) override {
        EXPECT_NE(pixels, nullptr);
        EXPECT_EQ(pixelBuffer, 0u);
        uploads.push_back({x, y, w, h, unit, swapFirst});
        for (int row = 0; row < h; ++row) {
            std::copy_n(pixels + row * w * 4, w * 4, &texture[offset(x, y + row)]);
        }
        return true;
    }
    // Counts in replaces and not in uploads, which lets SwapTextureUndo see which of the two
    // routes an undo took.
    bool replaceWithImage(const unsigned char* pixels, int width, int height, bool) override {
        ++replaces;
        texture.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
        return true;
    }
    // Kinds seen in these tests: 1 after a push or a redo, 2 after an undo, 0 after a clear.
    void doEventUndoChanged(int kind) override { events.push_back(kind); }
    bool getUseOldUndoRedoLogic() const override { return oldLogic; }

    // A stroke: the rectangle takes the value in every byte.
    void paint(uint8_t value, int x, int y, int w, int h) {
        // The rectangle must lie inside the canvas, as the rows are not clipped.
        for (int row = 0; row < h; ++row) {
            std::fill_n(&texture[offset(x, y + row)], w * 4, value);
        }
    }
    void paint(uint8_t value) { paint(value, 0, 0, m_width, m_height); }
    // A stroke as the colouring scene records it: the whole canvas into the history first.
    void stroke(uint8_t value) {
        // The null pointer makes the history read the canvas itself, and true empties the redo
        // array. The push must precede the paint, or the image would hold the new value.
        // ASSERT_TRUE returns from stroke alone, so after a failed push the calling test runs on.
        ASSERT_TRUE(pushUndo(nullptr, true));
        paint(value);
    }

    // Byte index of a pixel. On an 8-wide canvas (2, 1) gives (1 * 8 + 2) * 4 = 40.
    size_t offset(int x, int y) const { return (static_cast<size_t>(y) * m_width + x) * 4; }

    int m_width, m_height;
    Pixels texture;
    bool oldLogic = false;
    bool failReads = false;
    std::vector<int> events;
    std::vector<Upload> uploads;
    int replaces = 0;
};

// Three shared arrays, the way the colouring scene hands them to its layer canvases.
class TZCanvasHistoryTest : public ::testing::Test {
protected:
    // Runs after the canvases local to the test body are gone, so the arrays outlive their users.
    // The two flags are static and would otherwise carry a test's setting into the next one.
    ~TZCanvasHistoryTest() override {
        TZCanvasHistory::s_globalPausedPushUndo = false;
        TZCanvasHistory::s_globalForceRecreateTextureWhenUndo = false;
        m_undo->release();
        m_cache->release();
        m_redo->release();
    }

    // Canvases given the same arrays form one history, in which the newest image may belong to
    // another layer. A canvas takes its own reference to the arrays; the fixture keeps the one
    // from new.
    void share(FakeCanvas& canvas, unsigned undoMax = 10) {
        ASSERT_TRUE(canvas.enableUndo(true, undoMax, m_undo, m_cache, m_redo));
    }

    eng::Array* m_undo = new eng::Array();
    eng::Array* m_cache = new eng::Array();
    eng::Array* m_redo = new eng::Array();
};

// A block is reused if the new size fits and is at most 524288 bytes smaller. 1024 x 896 needs
// 3670016 bytes, exactly 524288 below 4194304, and keeps it; 917503 x 1 needs 3670012, four bytes
// less, and gets a new block.
TEST(TZCanvasBufferTest, ResizeKeepsTheBlockWithinTheSlack) {
    struct Case {
        int w, h;
        bool keeps;
    };
    // From a 1024 x 1024 block (4 MiB).
    const Case cases[] = {
        {1024, 1024, true},  // equal
        {1024, 896, true},   // exactly 524288 bytes less
        {917503, 1, false},  // 524292 bytes less
        {1, 1, false},       // far smaller
        {1025, 1024, false}, // larger
        {1024 * 1024 + 1, 1, false},
    };
    for (const Case& c : cases) {
        TZCanvasBuffer buffer(1024, 1024, true, 7);
        ASSERT_EQ(buffer.byteLength, 4194304);
        ASSERT_TRUE(buffer.resizeBuffer(c.w, c.h, true, 9)) << c.w << " x " << c.h;
        const int32_t wanted = c.w * c.h * 4;
        // On a kept block the allocated size and the rectangle part ways: byteLength, allocWidth
        // and allocHeight stay as they were while the rectangle takes the new size. So byteLength
        // is no measure of the pixels in use.
        EXPECT_EQ(buffer.byteLength, c.keeps ? 4194304 : wanted) << c.w << " x " << c.h;
        EXPECT_EQ(buffer.allocWidth, c.keeps ? 1024 : c.w);
        EXPECT_EQ(buffer.allocHeight, c.keeps ? 1024 : c.h);
        EXPECT_EQ(buffer.pixels[0], c.keeps ? 7 : 9) << "a kept block is not filled again";
        EXPECT_EQ(buffer.rectX, 0);
        EXPECT_EQ(buffer.rectY, 0);
        EXPECT_EQ(buffer.rectWidth, c.w);
        EXPECT_EQ(buffer.rectHeight, c.h);
    }
}

// Refuses negative sizes and byte counts beyond 32 bits. In 32-bit arithmetic 65536 x 65536 x 4
// would wrap to 0, and 46341 x 46341 x 4 = 8589953124 to 18532, sizes that would look valid.
TEST(TZCanvasBufferTest, ImpossibleSizesAreRefused) {
    TZCanvasBuffer buffer(4, 4, false, 0);
    buffer.setRect(1, 2, 3, 1);
    hltest::LogCapture log;
    for (const auto& size : {std::pair<int, int>{-1, 4}, {4, -1}, {65536, 65536}, {46341, 46341}}) {
        EXPECT_FALSE(buffer.resizeBuffer(size.first, size.second, false, 0));
    }
    EXPECT_TRUE(log.containsFragment("cannot hold"));
    EXPECT_EQ(buffer.byteLength, 64);
    EXPECT_EQ(buffer.rectWidth, 3) << "a refused resize changes nothing";
}

// Recycling frees the pixels while the image object lives on with its rectangle, so holdsRect
// tells whether the pixels can be used. The 3 x 2 rectangle needs 24 bytes; after recycling there
// are 0.
TEST(TZCanvasBufferTest, RecycleKeepsTheRectangle) {
    TZCanvasBuffer buffer(3, 2, true, 5);
    EXPECT_FALSE(buffer.countsAgainstBudget);
    buffer.setRect(4, 5, 3, 2);
    EXPECT_TRUE(buffer.holdsRect());
    buffer.recycleBuffer();
    EXPECT_EQ(buffer.pixels, nullptr);
    EXPECT_EQ(buffer.byteLength, 0);
    EXPECT_EQ(buffer.allocWidth, 0);
    EXPECT_EQ(buffer.rectX, 4);
    EXPECT_EQ(buffer.rectHeight, 2);
    EXPECT_FALSE(buffer.holdsRect());
    // No canvas carries this history, so the canvas view of the owner is null.
    FakeCanvas canvas(2, 2);
    buffer.owner = &canvas;
    EXPECT_EQ(buffer.getCanvas(), nullptr);
}

TEST(TZCanvasHistoryBudgetTest, BudgetIsSixtyFourBit) {
    struct Case {
        int w, h;
        unsigned undoMax;
        int64_t budget;
    };
    // The budget is width * height * 4 * (undoMax + 1): 1024 * 1024 * 4 * 4 = 16777216. With 127
    // the 2048 x 2048 canvas reaches 2147483648, one more than a signed 32-bit value holds; with
    // 255 it reaches 4294967296, which would wrap to 0 in unsigned 32 bits. undoMax 0 still leaves
    // room for one image.
    const Case cases[] = {
        {1024, 1024, 3, 16777216},
        {2048, 2048, 127, 2147483648LL},
        {2048, 2048, 255, 4294967296LL},
        {100, 50, 0, 20000},
    };
    for (const Case& c : cases) {
        FakeCanvas canvas(c.w, c.h);
        ASSERT_TRUE(canvas.enableUndo(true, c.undoMax, nullptr, nullptr, nullptr));
        EXPECT_EQ(canvas.getUndoMemoryBudget(), c.budget) << c.w << " " << c.undoMax;
        EXPECT_EQ(canvas.getUndoMax(), c.undoMax);
    }
}

// Array contents before and after a fifth full-canvas image on a 1024 x 1024 canvas with
// undoMax 3 (budget 16 MiB). Names: U undo, C cache, R redo, B another canvas's image, N the
// new image; "-" marks a freed block.
struct TrimCase {
    const char* name;
    // Listed oldest first, as the arrays hold them. The first letter also decides the owner: B
    // belongs to the other canvas.
    std::vector<std::string> undo, cache, redo;
    std::string after; // "undo | cache | redo"
};

class TZCanvasHistoryTrimTest : public TZCanvasHistoryTest,
                                public ::testing::WithParamInterface<TrimCase> {};

// Fills the arrays by hand, makes a single push and compares the result as text. Images are
// tracked by address, so a reused cache image keeps its C label while a new one shows up as N.
TEST_P(TZCanvasHistoryTrimTest, TrimsCacheThenOldestUndoNeverNewestNorRedo) {
    const TrimCase& c = GetParam();
    FakeCanvas canvas(1024, 1024);
    FakeCanvas other(1024, 1024);
    share(canvas, 3);
    share(other, 3);
    ASSERT_EQ(canvas.getUndoMemoryBudget(), 16777216);
    std::map<const TZCanvasBuffer*, std::string> names;
    auto fill = [&](eng::Array* array, const std::vector<std::string>& labels) {
        for (const std::string& label : labels) {
            const bool freed = label.back() == '-';
            auto* buffer = new TZCanvasBuffer(freed ? 0 : 1024, freed ? 0 : 1024, false, 0);
            // Set by hand because a buffer built directly starts uncounted.
            buffer->countsAgainstBudget = true;
            buffer->owner = label[0] == 'B' ? static_cast<TZCanvasHistory*>(&other) : &canvas;
            // The mark is cut off because describe adds it again from the current byteLength: a
            // C2- that gets a block back must read C2.
            names[buffer] = freed ? label.substr(0, label.size() - 1) : label;
            array->addObject(buffer);
            // The array holds its own reference, so this drops the one from new and leaves the
            // array as the owner.
            buffer->release();
        }
    };
    fill(m_undo, c.undo);
    fill(m_cache, c.cache);
    fill(m_redo, c.redo);

    // False keeps the redo array, so the R images are still there to count against the budget.
    ASSERT_TRUE(canvas.pushUndo(nullptr, false));

    auto describe = [&](eng::Array* array) {
        std::string text;
        for (eng::Object* object : array->items()) {
            auto* buffer = static_cast<TZCanvasBuffer*>(object);
            const auto found = names.find(buffer);
            text += (text.empty() ? "" : " ") + (found == names.end() ? "N" : found->second) +
                    (buffer->byteLength == 0 ? "-" : "");
            EXPECT_TRUE(buffer->byteLength == 0 || buffer->byteLength == 4194304);
        }
        return text;
    };
    EXPECT_EQ(describe(m_undo) + " | " + describe(m_cache) + " | " + describe(m_redo), c.after);
    const auto* newest = static_cast<TZCanvasBuffer*>(m_undo->lastObject());
    EXPECT_EQ(newest->owner, &canvas);
    EXPECT_EQ(newest->byteLength, 4194304);
    // Images that began in the cache are skipped, since fill gave them an owner and trimming them
    // there need not clear it. U and B images must lose theirs when they are trimmed into the
    // cache.
    for (eng::Object* object : m_cache->items()) {
        auto* buffer = static_cast<TZCanvasBuffer*>(object);
        if (buffer->byteLength == 0 && names[buffer][0] != 'C') {
            EXPECT_EQ(buffer->owner, nullptr) << names[buffer] << ": trimmed images lose owner";
        }
    }
}

// The budget holds four blocks, and redo images count towards it though they are not trimmed. In
// CacheFirst the push gives C2 a block again, which makes seven; freeing C1, U1 and U2 leaves U3,
// U4, C2 and R1. In ReusedBlockNoTrim C1 already has a fitting block, so nothing is allocated and
// five blocks stay. The lambda makes name the test's name, so names must be unique and without
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TZCanvasHistoryTrimTest,
    ::testing::Values(
        TrimCase{"FourUndo", {"U1", "U2", "U3", "U4"}, {}, {}, "U2 U3 U4 N | U1- | "},
        TrimCase{"CacheFirst",
                 {"U1", "U2", "U3", "U4"},
                 {"C1", "C2-"},
                 {"R1"},
                 "U3 U4 C2 | C1- U1- U2- | R1"},
        TrimCase{"CacheAloneEnough", {"U1", "U2"}, {"C1", "C2", "C3-"}, {}, "U1 U2 C3 | C1- C2 | "},
        TrimCase{"OtherCanvasOldest", {"B1", "U2", "U3", "U4"}, {}, {}, "U2 U3 U4 N | B1- | "},
        TrimCase{"RedoNeverTrimmedOverBudget",
                 {"U1"},
                 {},
                 {"R1", "R2", "R3", "R4", "R5"},
                 "N | U1- | R1 R2 R3 R4 R5"},
        TrimCase{
            "ReusedBlockNoTrim", {"U1", "U2", "U3", "U4"}, {"C1"}, {}, "U1 U2 U3 U4 C1 |  | "}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

TEST_F(TZCanvasHistoryTest, DistinctArraysKeepTheirRoles) {
    FakeCanvas canvas(4, 4);
    share(canvas);
    canvas.stroke(10);
    EXPECT_EQ(m_undo->count(), 1u);
    EXPECT_EQ(m_redo->count(), 0u);
    EXPECT_EQ(m_cache->count(), 0u);
    // The arguments, in order: take the image off the undo array, swap the texture, a partial
    // rectangle, its scratch block, upload the pixels, record a redo image.
    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(m_undo->count(), 0u);
    // One stroke ends in two images: the undone one still holds the pixels to upload, so it is not
    // reused for the redo image.
    EXPECT_EQ(m_redo->count(), 1u) << "the redo image goes into the redo array";
    EXPECT_EQ(m_cache->count(), 1u) << "the undone image goes into the cache";
    EXPECT_EQ(canvas.getUndoArray(), m_undo);
    EXPECT_EQ(canvas.getCacheArray(), m_cache);
    EXPECT_EQ(canvas.getRedoArray(), m_redo);
}

TEST_F(TZCanvasHistoryTest, UndoArrayWithoutTheOthersIsRefused) {
    FakeCanvas canvas(4, 4);
    hltest::LogCapture log;
    // The arrays come as a set: with an undo array given, a null cache or redo array turns the
    // call down. The refused calls must leave no reference behind, which the retain count of 1 at
    // the end checks.
    EXPECT_FALSE(canvas.enableUndo(true, 3, m_undo, nullptr, m_redo));
    EXPECT_FALSE(canvas.enableUndo(true, 3, m_undo, m_cache, nullptr));
    EXPECT_TRUE(log.containsFragment("undo stays off"));
    EXPECT_EQ(canvas.getUndoArray(), nullptr);
    EXPECT_FALSE(canvas.pushUndo(nullptr, true));
    EXPECT_TRUE(canvas.events.empty());
    EXPECT_EQ(m_undo->retainCount(), 1u);
}

TEST_F(TZCanvasHistoryTest, OwnArraysAreCreatedAndReleased) {
    FakeCanvas canvas(4, 4);
    // With three nulls the canvas makes separate arrays of its own. Switching undo off gives them
    // up, after which a push fails again.
    ASSERT_TRUE(canvas.enableUndo(true, 5, nullptr, nullptr, nullptr));
    ASSERT_NE(canvas.getUndoArray(), nullptr);
    EXPECT_NE(canvas.getCacheArray(), canvas.getUndoArray());
    EXPECT_NE(canvas.getRedoArray(), canvas.getCacheArray());
    canvas.stroke(3);
    EXPECT_EQ(canvas.getUndoArray()->count(), 1u);
    ASSERT_TRUE(canvas.enableUndo(false, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(canvas.getUndoArray(), nullptr);
    EXPECT_FALSE(canvas.pushUndo(nullptr, true));
}

// The undo array holds a's image, then b's, so a.undo is refused rather than reaching past b's
// stroke. Once both have undone, the redo array holds b's image, then a's, and now a is the one
// that can redo.
TEST_F(TZCanvasHistoryTest, LayerUndoesOnlyWhenTheNewestImageIsItsOwn) {
    FakeCanvas a(4, 4), b(4, 4);
    share(a);
    share(b);
    a.stroke(1);
    b.stroke(2);
    EXPECT_FALSE(a.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_TRUE(a.uploads.empty());
    EXPECT_EQ(m_undo->count(), 2u);
    EXPECT_TRUE(b.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(b.texture, Pixels(64, 0));
    EXPECT_TRUE(b.isRedoAble());
    EXPECT_FALSE(a.isRedoAble());
    EXPECT_FALSE(a.redo());
    EXPECT_TRUE(a.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(a.texture, Pixels(64, 0));
    EXPECT_EQ(a.getUndoLastImage(), nullptr);
    EXPECT_TRUE(a.isRedoAble());
    EXPECT_FALSE(b.isRedoAble()) << "A's redo image is the newest now";
}

TEST_F(TZCanvasHistoryTest, UndoThenRedoRestoresTheSameRectangle) {
    FakeCanvas canvas(8, 6);
    share(canvas);
    canvas.paint(20);
    const Pixels before = canvas.texture;
    // The colouring scene fills the image itself with the stroke's dirty rectangle.
    TZCanvasBuffer* image = canvas.pushUndoWaitWrite(true);
    ASSERT_NE(image, nullptr);
    // Must come before the paint: pushUndoWaitWrite has put the image into the undo array but
    // leaves its pixels to the caller. This overload also stores the rectangle in the image, where
    // the undo finds its position.
    ASSERT_TRUE(canvas.readCanvasImage(image, false, true, 2, 1, 3, 4));
    canvas.paint(99, 2, 1, 3, 4);
    const Pixels after = canvas.texture;

    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(canvas.texture, before);
    ASSERT_EQ(canvas.uploads.size(), 1u);
    EXPECT_EQ(canvas.uploads[0].x, 2);
    EXPECT_EQ(canvas.uploads[0].y, 1);
    EXPECT_EQ(canvas.uploads[0].w, 3);
    EXPECT_EQ(canvas.uploads[0].h, 4);
    EXPECT_EQ(canvas.uploads[0].unit, 1u);
    EXPECT_FALSE(canvas.uploads[0].swapFirst);
    // The redo image covers the same 3 x 4 rectangle and holds what the undo overwrote, which is
    // all that redo needs to restore the later state.
    const TZCanvasBuffer* redoImage = canvas.findMyLastImageFromArray(m_redo);
    ASSERT_NE(redoImage, nullptr);
    EXPECT_EQ(redoImage->rectX, 2);
    EXPECT_EQ(redoImage->rectHeight, 4);

    ASSERT_TRUE(canvas.redo());
    EXPECT_EQ(canvas.texture, after);
    EXPECT_EQ(canvas.uploads.back().x, 2);
    EXPECT_EQ(canvas.uploads.back().w, 3);
    EXPECT_FALSE(canvas.isRedoAble());
    EXPECT_NE(canvas.getUndoLastImage(), nullptr) << "the redone state is an undo image again";
    EXPECT_EQ(canvas.events, (std::vector<int>{1, 2, 1}));

    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(canvas.texture, before);
}

TEST_F(TZCanvasHistoryTest, UndoWithoutApplyStillMovesTheHistory) {
    FakeCanvas canvas(4, 4);
    share(canvas);
    canvas.stroke(5);
    canvas.events.clear();
    // With the upload flag off the canvas keeps its 5, yet the image leaves the undo array, a redo
    // image is taken and the event fires.
    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, false, true));
    EXPECT_EQ(canvas.events, std::vector<int>{2});
    EXPECT_TRUE(canvas.uploads.empty());
    EXPECT_EQ(canvas.texture, Pixels(64, 5));
    EXPECT_EQ(m_undo->count(), 0u);
    EXPECT_TRUE(canvas.isRedoAble());
}

TEST_F(TZCanvasHistoryTest, UndoWithoutMoveOnlyUploads) {
    FakeCanvas canvas(4, 4);
    share(canvas);
    canvas.stroke(5);
    canvas.events.clear();
    // With the move and redo flags off the pixels go up while arrays and events stay as they were,
    // so the image is still there for a later undo.
    ASSERT_TRUE(canvas.undo(false, false, nullptr, nullptr, true, false));
    EXPECT_EQ(canvas.texture, Pixels(64, 0));
    EXPECT_TRUE(canvas.events.empty());
    EXPECT_EQ(m_undo->count(), 1u);
    EXPECT_EQ(m_redo->count(), 0u);
}

TEST_F(TZCanvasHistoryTest, ClearUndoMovesEveryLayersImagesAndFiresOnce) {
    FakeCanvas a(4, 4), b(4, 4);
    share(a);
    share(b);
    a.stroke(1);
    b.stroke(2);
    a.stroke(3);
    ASSERT_TRUE(a.undo(true, false, nullptr, nullptr, true, true));
    a.events.clear();
    b.events.clear();
    a.clearUndo(true);
    EXPECT_EQ(m_undo->count(), 0u);
    EXPECT_EQ(m_redo->count(), 0u);
    // Four images: two left in the undo array, the one a undid, already cached, and its redo
    // image. Clearing moves the objects and drops none.
    EXPECT_EQ(m_cache->count(), 4u);
    for (eng::Object* object : m_cache->items()) {
        EXPECT_EQ(static_cast<TZCanvasBuffer*>(object)->owner, nullptr);
    }
    // The arrays are shared, so b's image goes too, but the event reaches just the canvas the call
    // was made on.
    EXPECT_EQ(a.events, std::vector<int>{0});
    EXPECT_TRUE(b.events.empty());
}

TEST_F(TZCanvasHistoryTest, NewSnapshotWithClearRedoEmptiesRedoOfEveryLayer) {
    FakeCanvas a(4, 4), b(4, 4);
    share(a);
    share(b);
    a.stroke(1);
    b.stroke(2);
    ASSERT_TRUE(b.undo(true, false, nullptr, nullptr, true, true));
    ASSERT_TRUE(a.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(m_redo->count(), 2u);
    ASSERT_TRUE(b.pushUndo(nullptr, false));
    EXPECT_EQ(m_redo->count(), 2u) << "without clear-redo the redo images stay";
    // stroke pushes with clear-redo on, which empties the whole shared array, a's redo image
    // included.
    b.stroke(7);
    EXPECT_EQ(m_redo->count(), 0u);
    EXPECT_FALSE(a.isRedoAble());
    EXPECT_FALSE(b.isRedoAble());
}

TEST_F(TZCanvasHistoryTest, PausedPushTakesNoImage) {
    FakeCanvas canvas(4, 4);
    share(canvas);
    // The flag is static, so it holds for all canvases at once. While it is set, callers of
    // pushUndoWaitWrite must expect null.
    TZCanvasHistory::s_globalPausedPushUndo = true;
    EXPECT_EQ(canvas.pushUndoWaitWrite(false), nullptr);
    EXPECT_FALSE(canvas.pushUndo(nullptr, false));
    EXPECT_EQ(m_undo->count(), 0u);
    EXPECT_TRUE(canvas.events.empty());
    TZCanvasHistory::s_globalPausedPushUndo = false;
    EXPECT_TRUE(canvas.pushUndo(nullptr, false));
}

TEST_F(TZCanvasHistoryTest, SwapTextureUndo) {
    struct Case {
        bool force;
        bool wholeCanvas;
        int replaces;
        bool swapUpload;
    };
    // The texture is replaced in one piece when the flag is set and the image covers the canvas. A
    // 2 x 2 image cannot fill a 4 x 4 texture, so even with the flag set it is uploaded with
    // swapFirst.
    const Case cases[] = {
        {true, true, 1, false},
        {true, false, 0, true},
        {false, true, 0, true},
        {false, false, 0, true},
    };
    for (const Case& c : cases) {
        eng::Array* undo = new eng::Array();
        eng::Array* cache = new eng::Array();
        eng::Array* redo = new eng::Array();
        FakeCanvas canvas(4, 4);
        ASSERT_TRUE(canvas.enableUndo(true, 4, undo, cache, redo));
        TZCanvasHistory::s_globalForceRecreateTextureWhenUndo = c.force;
        if (c.wholeCanvas) {
            canvas.stroke(9);
        } else {
            ASSERT_TRUE(canvas.pushCurrentToUndo(1, 1, 2, 2));
            canvas.paint(9, 1, 1, 2, 2);
        }
        ASSERT_TRUE(canvas.undo(true, true, nullptr, nullptr, true, false));
        EXPECT_EQ(canvas.texture, Pixels(64, 0));
        EXPECT_EQ(canvas.replaces, c.replaces) << c.force << c.wholeCanvas;
        EXPECT_EQ(canvas.uploads.size(), c.swapUpload ? 1u : 0u);
        if (c.swapUpload && !canvas.uploads.empty()) {
            EXPECT_TRUE(canvas.uploads[0].swapFirst);
        }
        EXPECT_EQ(redo->count(), 0u) << "no redo image without pushRedo";
        canvas.releaseAllUndoImages();
        // These drop the test's references. The canvas holds its own until it goes at the end of
        // the pass, so the arrays are still there for its destructor.
        undo->release();
        cache->release();
        redo->release();
    }
}

struct PartialCase {
    const char* name;
    eng::Rect rect;  // origin top-left
    Upload expected; // w 0: nothing uploaded
};

class TZCanvasHistoryPartialTest : public TZCanvasHistoryTest,
                                   public ::testing::WithParamInterface<PartialCase> {};

TEST_P(TZCanvasHistoryPartialTest, RectangleIsMirroredAndClipped) {
    const PartialCase& c = GetParam();
    FakeCanvas canvas(8, 6);
    share(canvas);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Gives each pixel its own value from 0 to 47, so a shifted or flipped row is noticed.
            // The 200 painted later lies outside that range.
            canvas.paint(static_cast<uint8_t>(y * 8 + x), x, y, 1, 1);
        }
    }
    const Pixels before = canvas.texture;
    ASSERT_TRUE(canvas.pushUndo(nullptr, true));
    canvas.paint(200);
    // Sized for the rectangle before clipping, which covers whatever part remains. Inside takes 3
    // * 2 * 4 = 24 bytes.
    Pixels scratch(static_cast<size_t>(c.rect.size.width * c.rect.size.height * 4), 0);
    ASSERT_TRUE(canvas.undo(true, false, &c.rect, scratch.data(), true, true));
    // Checked ahead of the early return: the image leaves the undo array even when the rectangle
    // misses the canvas.
    EXPECT_FALSE(canvas.getUndoLastImage());
    if (c.expected.w == 0) {
        EXPECT_TRUE(canvas.uploads.empty());
        return;
    }
    ASSERT_EQ(canvas.uploads.size(), 1u);
    const Upload& up = canvas.uploads[0];
    EXPECT_EQ(up.x, c.expected.x);
    EXPECT_EQ(up.y, c.expected.y);
    EXPECT_EQ(up.w, c.expected.w);
    EXPECT_EQ(up.h, c.expected.h);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= up.x && x < up.x + up.w && y >= up.y && y < up.y + up.h;
            // One byte per pixel is enough to compare, as paint writes the same value to all four.
            EXPECT_EQ(canvas.texture[canvas.offset(x, y)],
                      inside ? before[canvas.offset(x, y)] : 200)
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TZCanvasHistoryPartialTest,
    ::testing::Values(
        // Top-left (1, 1, 3, 2) is rows 3..4 from the bottom of a 6-row canvas.
        PartialCase{"Inside", eng::Rect(1, 1, 3, 2), {1, 3, 3, 2, 1, false}},
        PartialCase{"SameSizeAsImage", eng::Rect(0, 0, 8, 6), {0, 0, 8, 6, 1, false}},
        PartialCase{"ClippedAtTheCorner", eng::Rect(6, -2, 4, 4), {6, 4, 2, 2, 1, false}},
        PartialCase{"CoversAllAfterClipping", eng::Rect(-1, -1, 10, 8), {0, 0, 8, 6, 1, false}},
        PartialCase{"Outside", eng::Rect(20, 0, 3, 3), {0, 0, 0, 0, 1, false}}),
    [](const ::testing::TestParamInfo<PartialCase>& info) { return std::string(info.param.name); });

TEST_F(TZCanvasHistoryTest, PartialUndoWithoutScratchIsRefused) {
    FakeCanvas canvas(8, 6);
    share(canvas);
    canvas.stroke(4);
    const eng::Rect rect(1, 1, 2, 2);
    hltest::LogCapture log;
    // Restoring part of an image needs the scratch block. Without it the call is refused before
    // anything is uploaded or moved, so the history stays as it was.
    EXPECT_FALSE(canvas.undo(true, false, &rect, nullptr, true, true));
    EXPECT_TRUE(log.containsFragment("scratch"));
    EXPECT_EQ(m_undo->count(), 1u);
    EXPECT_EQ(m_redo->count(), 0u);
    EXPECT_TRUE(canvas.uploads.empty());
}

TEST_F(TZCanvasHistoryTest, OldLogicStepsBackAndForthExactly) {
    // One 16 x 16 image takes 1024 bytes, so the budgets have room for eleven images, two and one.
    for (unsigned undoMax : {10u, 1u, 0u}) {
        eng::Array* undo = new eng::Array();
        eng::Array* cache = new eng::Array();
        eng::Array* redo = new eng::Array();
        {
            FakeCanvas canvas(16, 16);
            canvas.oldLogic = true;
            ASSERT_TRUE(canvas.enableUndo(true, undoMax, undo, cache, redo));
            canvas.paint(1);
            const Pixels s0 = canvas.texture;
            canvas.stroke(2);
            const Pixels s1 = canvas.texture;
            canvas.stroke(3);
            const Pixels s2 = canvas.texture;
            // Each step either moves one state back or forward or, with the history trimmed,
            // is refused and keeps the state.
            const Pixels* states[] = {&s0, &s1, &s2};
            int current = 2;
            int done = 0;
            // Two undos, then two redos. current follows the steps that succeeded, so a refused
            // step is also checked for leaving the texture alone.
            for (int step = 0; step < 4; ++step) {
                const bool isUndo = step < 2;
                const bool moved =
                    isUndo ? canvas.undo(true, false, nullptr, nullptr, true, true) : canvas.redo();
                if (moved) {
                    current += isUndo ? -1 : 1;
                    ++done;
                }
                EXPECT_EQ(canvas.texture, *states[current])
                    << "undoMax " << undoMax << " step " << step;
            }
            if (undoMax == 10) {
                EXPECT_EQ(done, 4);
            }
            // The second stroke's image pushes out the first's, so one undo and one redo succeed
            // and the other two steps are refused.
            if (undoMax == 0) {
                EXPECT_EQ(done, 2) << "the trim dropped the oldest image";
            }
            EXPECT_GE(done, 2) << "undoMax " << undoMax;
        }
        undo->release();
        cache->release();
        redo->release();
    }
}

TEST_F(TZCanvasHistoryTest, RecycledImagesAreNeverUploaded) {
    FakeCanvas canvas(4, 4);
    canvas.oldLogic = true;
    share(canvas);
    canvas.stroke(1);
    canvas.stroke(2);
    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, true, true));
    canvas.uploads.clear();
    canvas.events.clear();
    hltest::LogCapture log;

    // The budget freed the block of the image about to be redone.
    auto* redoImage = static_cast<TZCanvasBuffer*>(m_redo->lastObject());
    redoImage->recycleBuffer();
    // isRedoAble still says yes for an image without pixels, so true does not promise that redo
    // succeeds.
    EXPECT_TRUE(canvas.isRedoAble());
    EXPECT_FALSE(canvas.redo());
    EXPECT_EQ(m_redo->lastObject(), redoImage) << "the history does not move";

    // And of the image about to be undone, or a block too small for its rectangle.
    auto* undoImage = canvas.getUndoLastImage();
    ASSERT_NE(undoImage, nullptr);
    undoImage->recycleBuffer();
    EXPECT_FALSE(canvas.undo(true, false, nullptr, nullptr, true, true));
    // The 2 x 2 block holds 16 bytes while the rectangle set next needs 64. The order matters,
    // because resizeBuffer sets the rectangle to the new size.
    ASSERT_TRUE(undoImage->resizeBuffer(2, 2, false, 0));
    undoImage->setRect(0, 0, 4, 4);
    EXPECT_FALSE(canvas.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(canvas.getUndoLastImage(), undoImage);

    EXPECT_TRUE(canvas.uploads.empty());
    EXPECT_TRUE(canvas.events.empty());
    EXPECT_TRUE(log.containsFragment("has no pixels"));
}

TEST_F(TZCanvasHistoryTest, FailedReadPutsTheImageBack) {
    FakeCanvas canvas(4, 4);
    share(canvas);
    canvas.failReads = true;
    hltest::LogCapture log;
    EXPECT_FALSE(canvas.pushUndo(nullptr, true));
    EXPECT_EQ(m_undo->count(), 0u);
    // The image had already been taken for the push when the read failed. It ends in the cache, so
    // no undo can meet its unread pixels.
    EXPECT_EQ(m_cache->count(), 1u);
    EXPECT_EQ(canvas.getCanvasBufferNew(false), nullptr);
    EXPECT_TRUE(log.containsFragment("could not be taken"));
}

TEST_F(TZCanvasHistoryTest, PushGivenPixelsCopiesTheWholeCanvas) {
    FakeCanvas canvas(3, 2);
    share(canvas);
    Pixels given(24);
    for (size_t i = 0; i < given.size(); ++i) {
        given[i] = static_cast<uint8_t>(i + 1);
    }
    // The texture is all zeros while given runs from 1 to 24, so finding those values in the image
    // shows that the passed pixels were used in place of the canvas.
    ASSERT_TRUE(canvas.pushUndo(given.data(), true));
    const TZCanvasBuffer* image = canvas.getUndoLastImage();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->countsAgainstBudget);
    EXPECT_EQ(Pixels(image->pixels, image->pixels + 24), given);
    EXPECT_EQ(image->rectWidth, 3);
    EXPECT_EQ(image->rectHeight, 2);
    ASSERT_TRUE(canvas.undo(true, false, nullptr, nullptr, true, true));
    EXPECT_EQ(canvas.texture, given);
}

TEST_F(TZCanvasHistoryTest, CanvasBufferNewIsTheCallersAndUncounted) {
    FakeCanvas canvas(3, 2);
    canvas.paint(42);
    // Works without enableUndo. The copy belongs to no history, so the caller holds the one
    // reference and must release it.
    TZCanvasBuffer* copy = canvas.getCanvasBufferNew(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->countsAgainstBudget);
    EXPECT_EQ(copy->owner, nullptr);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(Pixels(copy->pixels, copy->pixels + 24), canvas.texture);
    copy->release();
}

TEST_F(TZCanvasHistoryTest, ClearMyUndoAndReleaseLeaveOtherLayersInOrder) {
    FakeCanvas a(4, 4);
    // Held by pointer so that b can be destroyed while a and the arrays live on.
    auto b = std::make_unique<FakeCanvas>(4, 4);
    share(a);
    share(*b);
    a.stroke(1);
    b->stroke(2);
    a.stroke(3);
    b->stroke(4);
    ASSERT_TRUE(b->undo(true, false, nullptr, nullptr, true, true));
    // b's undo has taken away the newest of four images, which leaves a, b, a: index 2 is a's
    // second image.
    const auto* a1 = static_cast<TZCanvasBuffer*>(m_undo->objectAtIndex(0));
    const auto* a3 = static_cast<TZCanvasBuffer*>(m_undo->objectAtIndex(2));
    b->clearMyUndo(true);
    EXPECT_EQ(b->events.back(), 0);
    ASSERT_EQ(m_undo->count(), 2u);
    EXPECT_EQ(m_undo->objectAtIndex(0), a1);
    EXPECT_EQ(m_undo->objectAtIndex(1), a3);
    EXPECT_EQ(m_redo->count(), 0u);

    b->stroke(5);
    // The owner of b's images must be cleared as b goes, or the cache would keep pointers to a
    // canvas that no longer exists.
    b.reset();
    EXPECT_EQ(m_undo->count(), 2u) << "a canvas that goes hands its images to the cache";
    EXPECT_EQ(a.findMyLastImageFromArray(m_undo), a3);
    for (eng::Object* object : m_cache->items()) {
        EXPECT_EQ(static_cast<TZCanvasBuffer*>(object)->owner, nullptr);
    }
    EXPECT_EQ(m_undo->retainCount(), 2u) << "the test and A";
}

TEST_F(TZCanvasHistoryTest, ClearingKeepsOrReleases) {
    FakeCanvas canvas(4, 4);
    share(canvas);
    for (uint8_t value = 1; value <= 4; ++value) {
        canvas.stroke(value);
    }
    auto* third = m_undo->objectAtIndex(2);
    auto* fourth = m_undo->objectAtIndex(3);
    // The 3 is the number of images that stay, despite All in the name, so one of the four goes to
    // the cache.
    canvas.moveImageArrayAllToCache(m_undo, 3);
    EXPECT_EQ(m_undo->count(), 3u);
    EXPECT_EQ(m_cache->count(), 1u);
    // Keeps the two newest undo images. The others are released, not cached, and the cache itself
    // is emptied.
    canvas.clearUndoAndReleaseCacheKeepLast2();
    ASSERT_EQ(m_undo->count(), 2u);
    EXPECT_EQ(m_undo->objectAtIndex(0), third);
    EXPECT_EQ(m_undo->objectAtIndex(1), fourth);
    EXPECT_EQ(m_cache->count(), 0u);
    canvas.events.clear();
    // False clears without firing an event.
    canvas.clearUndoAndReleaseCache(false);
    EXPECT_EQ(m_undo->count(), 0u);
    EXPECT_EQ(m_cache->count(), 0u);
    EXPECT_TRUE(canvas.events.empty());
}

} // namespace
