// The stroke's read-back on the headless GL context, ES 3 and ES 2: the snapshot frame buffer
// and the pixel pack buffer, the restore of a dirty rectangle, the undo record and its write
// back, the speed test on a scripted clock, an injected map failure, a forced incomplete frame
// buffer, the GL bindings around every helper, the layer copy, and the row order that ties a
// pen's dirty rectangle to the frame-buffer rows it changed. Every test runs with the feedback
// check on and ends without a draw that samples its own target.

#include "coloring/tests/gl/canvas_setup_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "engine/core/clock.h"
#include "engine/gl/draw_feedback_check.h"
#include "engine/gl/gl_caps.h"
#include "engine/render/layer_color.h"
#include "engine/render/render_texture.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/brushes/pen_ex.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/canvas/tz_canvas_buffer.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "tests/harness/harness.h"
#include "toolkit/nodes/tz_layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using canvastest::CanvasSetUpTest;

// The size openPainting expects of every painting. rowPixel, rowsOf and countColour build it into
// their offsets and buffer sizes, so a canvas of any other size must not be passed to them.
constexpr int kWidth = 768;
constexpr int kHeight = 1024;
// Both colours are opaque and differ in red, green and blue, so an exact comparison cannot take a
// pixel written before the stroke for one written after it.
const eng::Color4B kBefore{10, 200, 30, 255};
const eng::Color4B kAfter{250, 20, 90, 255};

// Every wall-clock reading answers the next scripted value (the last one once they run out).
class ScriptedClock : public eng::ClockSource {
public:
    // The list must hold at least one reading, because wallMs takes the front of the queue without
    // testing for an empty one.
    explicit ScriptedClock(std::vector<int64_t> readings)
        : m_readings(readings.begin(), readings.end()) {}
    // The last value stays in the queue. With readings {5000, 5010} the calls answer 5000, 5010,
    // 5010 and so on, while the count of reads keeps rising, which lets a test notice a reading it
    // did not script.
    int64_t wallMs() override {
        const int64_t now = m_readings.front();
        if (m_readings.size() > 1) {
            m_readings.pop_front();
        }
        ++m_reads;
        return now;
    }
    int64_t monoMs() override { return 0; }
    int reads() const { return m_reads; }

private:
    std::deque<int64_t> m_readings;
    int m_reads = 0;
};

// The frame-buffer and pack-buffer names bound at one moment, compared before and after a helper.
// On ES 2 the read and pack fields stay 0 on both sides, so the comparison rests on the draw field
// alone.
struct Bindings {
    GLint draw = 0;
    GLint read = 0;
    GLint pack = 0;
    bool operator==(const Bindings& other) const {
        return draw == other.draw && read == other.read && pack == other.pack;
    }
};

Bindings currentBindings() {
    Bindings now;
    // ES 2 has one frame-buffer binding for reading and drawing and no pack buffer. Asking it for
    // the ES 3 names would raise a GL error, which the noGLError checks after the helpers would
    // then report.
    if (eng::GLCaps::get().isES3()) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &now.draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &now.read);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &now.pack);
    } else {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &now.draw);
    }
    return now;
}

// Rows bottom-up, as the canvases read themselves.
using Rows = std::vector<unsigned char>;

eng::Color4B rowPixel(const Rows& rows, int x, int row) {
    // Four bytes a pixel, rows packed without padding: x 5 on row 2 starts at byte (2 * 768 + 5) *
    // 4 = 6164. Neither coordinate is range-checked.
    const unsigned char* p = rows.data() + (static_cast<size_t>(row) * kWidth + x) * 4;
    return eng::Color4B{p[0], p[1], p[2], p[3]};
}

bool same(const eng::Color4B& a, const eng::Color4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The far edges are exclusive: {10, 20, 30, 40} takes in x 10 to 39 and rows 20 to 59. A rectangle
// without width or height therefore holds no pixel.
bool inside(const eng::Rect& rect, int x, int row) {
    return x >= rect.origin.x && x < rect.origin.x + rect.size.width && row >= rect.origin.y &&
           row < rect.origin.y + rect.size.height;
}

// The fixture puts global state in place in its constructor and takes it back in its destructor,
// so a test that stops early at a failed ASSERT still leaves the globals clean for the next one.
class ReadBack : public CanvasSetUpTest {
protected:
    ReadBack() : m_glVersion(OPENGL_VER) {
        const eng::GLCaps& caps = eng::GLCaps::get();
        // The global version follows the context the test really runs on for the test's lifetime:
        // major 3 and minor 2 give 3.2. The value it replaces waits in m_glVersion.
        OPENGL_VER =
            static_cast<float>(caps.majorVersion) + static_cast<float>(caps.minorVersion) / 10;
        eng::DrawFeedbackCheck::setEnabled(true);
    }
    ~ReadBack() override {
        eng::DrawFeedbackCheck::setEnabled(false);
        // This flag is static and outlives the test. NoUndoRecordWithoutSnapshotOrBuffer turns it
        // on and relies on this line to turn it off again; left on, it would make later tests'
        // undo pushes fail.
        TZCanvas::s_globalPausedPushUndo = false;
        OPENGL_VER = m_glVersion;
    }
    void TearDown() override {
        // gtest runs TearDown before the destructor, so the count is read while the check is still
        // on and before the base class takes the scene's set-up down.
        EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
        CanvasSetUpTest::TearDown();
    }

    static bool es3() { return eng::GLCaps::get().isES3(); }

    // A painting (768 x 1024) whose set-up made the frame buffer, and then, when asked (ES 3),
    // the pixel buffer (set-up's speed test would drop it on the clock that stands still).
    ColoringScene* openPainting(bool pbo = false, int dataVersion = 230) {
        ColoringScene* scene = newScene(100000, dataVersion);
        // Has to be set before runScene, since the set-up that runs there is what makes undoFbo.
        scene->useFBO = true;
        runScene(scene);
        // These are EXPECTs because gtest's ASSERT macros return without a value, which a function
        // that returns the scene cannot do. After a failure the test is marked and the scene is
        // handed on all the same.
        EXPECT_EQ(scene->canvasSize.width, kWidth);
        EXPECT_EQ(scene->canvasSize.height, kHeight);
        EXPECT_TRUE(scene->useFBO);
        EXPECT_NE(scene->undoFbo, 0u);
        if (pbo) {
            scene->usePBO = true;
            scene->initPBO();
        }
        return scene;
    }

    static void fill(TZCanvas* canvas, const eng::Color4B& color) {
        // clear takes fractions of one. The bytes survive the trip through an 8-bit target: 200
        // becomes 200 / 255, about 0.784, and is stored as 200 again, so exact comparison stays
        // possible.
        canvas->clear(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    }

    // An opaque rectangle drawn into the canvas at a rectangle of its node space.
    static void paintRect(TZCanvas* canvas, const eng::Rect& rect, const eng::Color4B& color) {
        eng::LayerColor* patch = eng::LayerColor::create(color, rect.size.width, rect.size.height);
        patch->setPosition(rect.origin);
        // The patch has no parent, so nothing else draws it. Visiting it by hand between the begin
        // and end calls sends its one draw into the canvas instead of the screen.
        canvas->beginRenderVisit();
        patch->visit();
        canvas->endRenderVisit(false);
    }

    static Rows rowsOf(TZCanvas* canvas) {
        // Room for the whole canvas, 768 * 1024 * 4 = 3145728 bytes. The read has no size argument
        // to limit it, so the canvas must not be larger than that.
        Rows rows(static_cast<size_t>(kWidth) * kHeight * 4);
        EXPECT_TRUE(canvas->readCanvasImage(rows.data(), false, false));
        return rows;
    }

    // Pixels of `rows` of that colour inside and outside the frame-buffer rectangle.
    static std::pair<int, int> countColour(const Rows& rows, const eng::Rect& rect,
                                           const eng::Color4B& color) {
        // The first count is inside the rectangle, the second outside. A result of {area, 0} means
        // that the colour fills the rectangle and appears nowhere else; pixels of other colours
        // are in neither count.
        std::pair<int, int> counts{0, 0};
        for (int row = 0; row < kHeight; ++row) {
            for (int x = 0; x < kWidth; ++x) {
                if (same(rowPixel(rows, x, row), color)) {
                    (inside(rect, x, row) ? counts.first : counts.second)++;
                }
            }
        }
        return counts;
    }

    static int area(const eng::Rect& rect) {
        // Meant for rectangles already converted to whole pixels. A fractional product would be
        // cut down, so 5.5 by 5 would give 27.
        return static_cast<int>(rect.size.width * rect.size.height);
    }

    // Maps the pixel buffer and keeps it mapped, so every later map of it fails.
    void breakPixelBufferMap(ColoringScene* scene) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, scene->undoPbo);
        // Four bytes are enough: GL refuses to map a buffer that already has any range mapped,
        // answers null and raises GL_INVALID_OPERATION. The buffer must exist, so the scene has to
        // be opened with pbo on.
        ASSERT_TRUE(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, 4, GL_MAP_READ_BIT));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    void mendPixelBufferMap(ColoringScene* scene) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, scene->undoPbo);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // The answer is dropped on purpose. The refused map left an error flag behind, and asking
        // for it clears it, so a later check does not report this provoked error.
        hltest::GLTest::noGLError();
    }

    // A custom layer added through the layer list; its index into `index` when given.
    static TZCanvas* addCustomLayer(ColoringScene* scene, int* index) {
        // Stays null unless the scene adds the layer. A negative index means the add failed; it is
        // still passed to the caller's index, while the returned canvas is null for the caller to
        // assert on.
        CanvasLayerInfo* added = nullptr;
        const int at = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, &added);
        if (index) {
            *index = at;
        }
        return at < 0 ? nullptr : static_cast<TZCanvas*>(added->canvas);
    }

    // The index of the first decorations layer in the list, or -1 when the list has none.
    static int decorationsIndex(const ColoringScene* scene) {
        for (size_t i = 0; i < scene->layers.size(); ++i) {
            if (scene->layers[i].type == CanvasLayerTypeDecorations) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The value of OPENGL_VER before this test, for the destructor to put back.
    float m_glVersion;
};

TEST_F(ReadBack, CanvasRectanglesKeepTheirRowsAndAreClippedToTheCanvas) {
    struct Case {
        eng::Rect canvas;
        // Expected rows with the same vertical direction as the canvas. Low edges round down, high
        // edges round up, then both are clipped: {-5, -6, 20, 20} ends at 15 and 14, which leaves
        // {0, 0, 15, 14}. A rectangle with nothing left becomes all zero.
        eng::Rect frameBuffer;
        // The same pixels counted from the top, so y is 1024 minus the upper edge: rows 20 to 60
        // give 1024 - 60 = 964. The fractional case reaches up to 26 and gives 998, which shows
        // that rounding comes before mirroring.
        eng::Rect history;
    } cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}, {10, 964, 30, 40}},
        {{-5, -6, 20, 20}, {0, 0, 15, 14}, {0, 1010, 15, 14}},
        {{760, 1000, 20, 40}, {760, 1000, 8, 24}, {760, 0, 8, 24}},
        // A fractional edge takes in the pixel it cuts.
        {{10.5f, 20.25f, 5, 5}, {10, 20, 6, 6}, {10, 998, 6, 6}},
        {{800, 10, 5, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {{0, 0, 0, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    ColoringScene* scene = openPainting();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvas.origin.x);
        const eng::Rect rows = scene->frameBufferRectOfCanvasRect(c.canvas);
        EXPECT_TRUE(rows.equals(c.frameBuffer)) << rows.origin.x << "," << rows.origin.y << " "
                                                << rows.size.width << "x" << rows.size.height;
        const eng::Rect history = scene->historyRectOfCanvasRect(c.canvas);
        EXPECT_TRUE(history.equals(c.history)) << history.origin.x << "," << history.origin.y << " "
                                               << history.size.width << "x" << history.size.height;
    }
}

// What a canvas rectangle addresses, by pixels: a patch painted in node space lands on the
// frame-buffer rows of its converted rectangle, and the history's partial undo given the
// mirrored form writes back exactly those pixels.
TEST_F(ReadBack, ConvertedRectanglesAddressThePixelsPaintedThere) {
    ColoringScene* scene = openPainting();
    TZCanvas* canvas = scene->defaultCanvas;
    const eng::Rect patch(100, 50, 40, 30);
    fill(canvas, kBefore);
    paintRect(canvas, patch, kAfter);
    const eng::Rect rows = scene->frameBufferRectOfCanvasRect(patch);
    EXPECT_EQ(countColour(rowsOf(canvas), rows, kAfter), std::make_pair(area(rows), 0));

    fill(canvas, kBefore);
    // The undo step has to be pushed while the canvas still holds kBefore; the fill after it then
    // gives the undo something to replace.
    ASSERT_TRUE(canvas->pushUndo(nullptr, true));
    fill(canvas, kAfter);
    const eng::Rect history = scene->historyRectOfCanvasRect(patch);
    // The partial undo works through a buffer the caller supplies, here 40 * 30 * 4 = 4800 bytes.
    std::vector<unsigned char> scratch(static_cast<size_t>(area(history)) * 4);
    ASSERT_TRUE(canvas->undo(false, false, &history, scratch.data(), true, false));
    // Rows 50 to 79 are expected back although the history rectangle starts at 1024 - 80 = 944.
    // The zero shows that the rest of the canvas kept kAfter.
    EXPECT_EQ(countColour(rowsOf(canvas), rows, kBefore), std::make_pair(area(rows), 0));
}

// The stroke's own chain: a pen stamps into the stroke canvas, its dirty rectangle (stroke
// canvas node space) selects the grid cells composited into the layer, and every pixel that
// changed in either lies inside the converted rectangle.
TEST_F(ReadBack, PenDirtyRectangleCoversWhatTheStrokeChanged) {
    ColoringScene* scene = openPainting();
    ColoringCanvasDrawing* stroke = scene->strokeCanvas;
    PenEx* pen = PenEx::createPen(1);
    ASSERT_TRUE(pen);
    pen->setPenColor(eng::Color3B{255, 0, 0});
    stroke->setPen(pen);
    // The stroke canvas starts transparent, so compositing it changes the layer just where the pen
    // left something.
    stroke->clear(0, 0, 0, 0);
    fill(scene->defaultCanvas, kBefore);
    const Rows strokeBefore = rowsOf(stroke);
    // Empties the pen's collected rectangle, so that the one read after endDraw covers this line
    // and nothing drawn earlier.
    pen->clearDrawedRect();
    stroke->beginDraw();
    stroke->drawLine(eng::Point(100, 60), eng::Point(160, 80));
    stroke->endDraw();
    eng::Rect dirty;
    ASSERT_TRUE(pen->getDrawedRect(&dirty));
    const eng::Rect rows = scene->frameBufferRectOfCanvasRect(dirty);

    scene->defaultCanvas->beginRenderVisit();
    // The grid cells are drawn into the layer between the layer's own begin and end calls. Cells
    // may be larger than the dirty rectangle, which does no harm as long as what they hold outside
    // it is transparent; strayLayer checks that.
    stroke->visitRectGridToRender(dirty);
    scene->defaultCanvas->endRenderVisit(false);

    const Rows strokeAfter = rowsOf(stroke);
    const Rows layer = rowsOf(scene->defaultCanvas);
    int changedStroke = 0;
    int changedLayer = 0;
    int strayStroke = 0;
    int strayLayer = 0;
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            const bool in = inside(rows, x, row);
            // The stroke canvas is compared with its own earlier read, while the layer below can
            // be compared with one colour because it was filled evenly.
            if (!same(rowPixel(strokeAfter, x, row), rowPixel(strokeBefore, x, row))) {
                ++changedStroke;
                strayStroke += in ? 0 : 1;
            }
            if (!same(rowPixel(layer, x, row), kBefore)) {
                ++changedLayer;
                strayLayer += in ? 0 : 1;
            }
        }
    }
    // Without these lower bounds a pen that drew nothing would pass, since both stray counts would
    // be zero as well.
    EXPECT_GT(changedStroke, 100);
    EXPECT_GT(changedLayer, 100);
    EXPECT_EQ(strayStroke, 0);
    EXPECT_EQ(strayLayer, 0);
    // The line runs near rows 60 to 80, not their mirror.
    EXPECT_LT(rows.origin.y, 80);
}

TEST_F(ReadBack, SnapshotRestoresOnlyTheRectangleOrTheWholeCanvas) {
    struct Case {
        const char* name;
        bool partial;
        bool mandala;
        bool customTarget;
        // The whole canvas is expected back when partial restore is off, and for a mandala painted
        // on the default layer. A mandala on a custom layer still restores just the rectangle.
        bool whole;
    } cases[] = {
        {"partial", true, false, false, false},
        {"fboRect off", false, false, false, true},
        {"mandala default layer", true, true, false, true},
        {"mandala custom layer", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColoringScene* scene = openPainting();
        scene->partialFboRestore = c.partial;
        scene->isMandala = c.mandala;
        if (c.customTarget) {
            // The target changes before the snapshot is taken, so that snapshot, fill and restore
            // all concern the custom layer.
            scene->targetCanvas = addCustomLayer(scene, nullptr);
            ASSERT_TRUE(scene->targetCanvas);
        }
        TZCanvas* target = scene->targetCanvas;
        fill(target, kBefore);
        scene->takeUndoSnapshot();
        EXPECT_TRUE(scene->snapshotPending);
        fill(target, kAfter);
        const eng::Rect dirty(100, 50, 40, 30);
        scene->restoreCanvasToBeforeFromFbo(false, dirty);
        const eng::Rect rows = scene->frameBufferRectOfCanvasRect(dirty);
        const std::pair<int, int> restored = countColour(rowsOf(target), rows, kBefore);
        EXPECT_EQ(restored.first, area(rows));
        // With a 40 by 30 rectangle a whole restore also brings back 786432 - 1200 = 785232 pixels
        // outside it; a partial one brings back none.
        EXPECT_EQ(restored.second, c.whole ? kWidth * kHeight - area(rows) : 0);

        // An empty rectangle restores nothing.
        fill(target, kAfter);
        // The snapshot still holds kBefore here, so a restore that ignored the zero width would
        // show. This holds for the cases that otherwise restore the whole canvas too.
        scene->restoreCanvasToBeforeFromFbo(true, eng::Rect(100, 50, 0, 30));
        EXPECT_EQ(countColour(rowsOf(target), rows, kBefore), std::make_pair(0, 0));
        releaseScene();
    }
}

TEST_F(ReadBack, UndoRecordHoldsThePreStrokePixelsOfItsRectangle) {
    struct Case {
        const char* name;
        bool partialKey;
        int dataVersion;
        bool curve;
        bool mandala;
        eng::Rect dirty;
        // A whole-canvas record is expected when any one condition rules out the partial form: the
        // key is off, the data version is below 216, curve mode is on, a mandala is on the default
        // layer, or the rectangle is empty.
        bool whole;
    } cases[] = {
        {"dirty rectangle", true, 230, false, false, {100, 50, 40, 30}, false},
        {"reaching past the edge", true, 230, false, false, {-10, 1000, 40, 30}, false},
        {"puRect off", false, 230, false, false, {100, 50, 40, 30}, true},
        {"data version 215", true, 215, false, false, {100, 50, 40, 30}, true},
        {"data version 216", true, 216, false, false, {100, 50, 40, 30}, false},
        {"curve mode", true, 230, true, false, {100, 50, 40, 30}, true},
        {"mandala default layer", true, 230, false, true, {100, 50, 40, 30}, true},
        {"empty rectangle", true, 230, false, false, {100, 50, 0, 30}, true},
    };
    for (bool pbo : {false, true}) {
        if (pbo && !es3()) {
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pbo ? " pixel buffer" : ""));
            ColoringScene* scene = openPainting(pbo, c.dataVersion);
            scene->partialUndoRect = c.partialKey;
            scene->isMandala = c.mandala;
            if (c.curve) {
                scene->strokeCanvas->setTouchDrawBezier(true, true);
            }
            TZCanvas* target = scene->targetCanvas;
            fill(target, kBefore);
            // An odd patch in one corner keeps the layer from being uniform. In a flat layer, a
            // whole-canvas record with its rows shifted or mirrored would still compare equal.
            paintRect(target, eng::Rect(0, 0, 8, 8), kAfter);
            const Rows before = rowsOf(target);
            scene->takeUndoSnapshot();
            // The layer no longer holds the old pixels when the record is made, so a record that
            // matches `before` must have taken them from the snapshot.
            fill(target, kAfter);
            const unsigned entries = scene->undoArray->count();
            hltest::LogCapture log;
            ASSERT_TRUE(scene->pushUndoFromFBOorPBO(c.dirty));
            EXPECT_FALSE(log.contains("glPRead failed."));
            EXPECT_FALSE(scene->snapshotPending);
            EXPECT_EQ(scene->undoArray->count(), entries + 1);
            TZCanvasBuffer* entry = target->getUndoLastImage();
            ASSERT_TRUE(entry);
            // For the rectangle reaching past the edge, {-10, 1000, 40, 30} clips to {0, 1000, 30,
            // 24}, and the record has to carry the clipped position and size.
            const eng::Rect expected = c.whole ? eng::Rect(0, 0, kWidth, kHeight)
                                               : scene->frameBufferRectOfCanvasRect(c.dirty);
            EXPECT_EQ(entry->rectX, expected.origin.x);
            EXPECT_EQ(entry->rectY, expected.origin.y);
            EXPECT_EQ(entry->rectWidth, expected.size.width);
            EXPECT_EQ(entry->rectHeight, expected.size.height);
            ASSERT_TRUE(entry->holdsRect());
            bool entryHoldsBefore = true;
            for (int row = 0; row < entry->rectHeight && entryHoldsBefore; ++row) {
                // The two sides have different strides: the record is packed at its own width, the
                // full read at kWidth. For the rectangle at {100, 50}, record row 2 is compared
                // from byte (52 * 768 + 100) * 4 = 160144 of `before`. The loop stops at the first
                // row that differs.
                entryHoldsBefore =
                    std::memcmp(
                        entry->pixels + static_cast<size_t>(row) * entry->rectWidth * 4,
                        before.data() +
                            (static_cast<size_t>(entry->rectY + row) * kWidth + entry->rectX) * 4,
                        static_cast<size_t>(entry->rectWidth) * 4) == 0;
            }
            EXPECT_TRUE(entryHoldsBefore);

            // The stroke only changed its rectangle: undo then gives the pre-stroke layer.
            fill(target, kBefore);
            paintRect(target, eng::Rect(0, 0, 8, 8), kAfter);
            paintRect(target, expected, kAfter);
            const Rows stroked = rowsOf(target);
            ASSERT_TRUE(target->undo(true, false, nullptr, nullptr, true, true));
            EXPECT_TRUE(rowsOf(target) == before);
            // The stroke's pixels existed in the layer alone, so redo can bring them back just if
            // undo kept them while it wrote the old ones.
            ASSERT_TRUE(target->redo());
            EXPECT_TRUE(rowsOf(target) == stroked);
            releaseScene();
        }
    }
}

TEST_F(ReadBack, NoUndoRecordWithoutSnapshotOrBuffer) {
    ColoringScene* scene = openPainting();
    const eng::Rect dirty(100, 50, 40, 30);
    // No snapshot has been taken yet, so there are no pre-stroke pixels to record and the push is
    // refused.
    EXPECT_FALSE(scene->pushUndoFromFBOorPBO(dirty));
    scene->takeUndoSnapshot();
    TZCanvas::s_globalPausedPushUndo = true;
    const unsigned entries = scene->undoArray->count();
    EXPECT_FALSE(scene->pushUndoFromFBOorPBO(dirty));
    // A push refused because undo is paused still uses up the snapshot, so it cannot serve a later
    // stroke by mistake, and the history keeps its length.
    EXPECT_FALSE(scene->snapshotPending);
    EXPECT_EQ(scene->undoArray->count(), entries);
}

TEST_F(ReadBack, FailedPixelBufferReadStillFillsTheUndoRecord) {
    if (!es3()) {
        GTEST_SKIP() << "pixel buffers need ES 3";
    }
    ColoringScene* scene = openPainting(true);
    TZCanvas* target = scene->targetCanvas;
    fill(target, kBefore);
    scene->takeUndoSnapshot();
    fill(target, kAfter);
    // Broken after the snapshot, so the failure meets the read that fills the record and not the
    // step that takes the snapshot.
    breakPixelBufferMap(scene);
    hltest::LogCapture log;
    ASSERT_TRUE(scene->pushUndoFromFBOorPBO(eng::Rect(100, 50, 40, 30)));
    mendPixelBufferMap(scene);
    EXPECT_TRUE(log.contains("glPRead failed."));
    TZCanvasBuffer* entry = target->getUndoLastImage();
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->holdsRect());
    // Every pixel has to be kBefore. The log line above shows that the pixel buffer failed, so
    // these pixels came by another read of the snapshot, not of the layer, which already holds
    // kAfter.
    for (int i = 0; i < entry->rectWidth * entry->rectHeight; ++i) {
        const unsigned char* p = entry->pixels + static_cast<size_t>(i) * 4;
        ASSERT_TRUE(same(eng::Color4B{p[0], p[1], p[2], p[3]}, kBefore)) << i;
    }
    // One failed read does not switch the pixel buffer off for the scene; the speed test, below,
    // does so when its map fails.
    EXPECT_TRUE(scene->usePBO);
}

TEST_F(ReadBack, SpeedTestKeepsThePixelBufferOnlyWhenItIsFaster) {
    if (!es3()) {
        GTEST_SKIP() << "pixel buffers need ES 3";
    }
    struct Case {
        // Scripted durations in milliseconds. They appear in the log line as glFP for the copy
        // with its read, glP for the pixel-buffer read alone and glR for the plain read.
        int64_t copyAndRead, read, plainRead;
        const char* line;
        // The buffer is kept when glP beats glR by more than 2 ms: 3 against 5 is dropped, 3
        // against 6 is kept. Canvas reads use it too just when glFP passes the same test: 4
        // against 6 fails, 1 against 6 passes.
        bool kept, canvasReads;
    } cases[] = {
        {10, 10, 1, "check, glR=1, glP=10, glFP=10,  useRead=1, usePRead=0, useFPRead=0", false,
         false},
        // Not more than 2 ms faster.
        {10, 3, 5, "check, glR=5, glP=3, glFP=10,  useRead=1, usePRead=0, useFPRead=0", false,
         false},
        {6, 3, 6, "check, glR=6, glP=3, glFP=6,  useRead=0, usePRead=1, useFPRead=0", true, false},
        {4, 1, 6, "check, glR=6, glP=1, glFP=4,  useRead=0, usePRead=1, useFPRead=0", true, false},
        {1, 0, 6, "check, glR=6, glP=0, glFP=1,  useRead=0, usePRead=1, useFPRead=1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ColoringScene* scene = openPainting(true);
        const int64_t t0 = 5000;
        const int64_t t1 = t0 + c.copyAndRead;
        const int64_t t2 = t1 + c.read;
        // A start and an end for each of the three timings, each start equal to the end before it.
        // With durations 6, 3 and 6 the readings are 5000, 5006, 5006, 5009, 5009 and 5015.
        ScriptedClock clock({t0, t1, t1, t2, t2, t2 + c.plainRead});
        eng::ClockSource* previous = eng::Clock::setSource(&clock);
        hltest::LogCapture log;
        scene->checkPBOFaster();
        // The clock is a local of this loop turn, so the earlier source must be back before it
        // goes out of scope, or the global clock would point at a dead object.
        eng::Clock::setSource(previous);
        // One reading more or less would shift the later durations, so the count guards the
        // meaning of the script.
        EXPECT_EQ(clock.reads(), 6);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(scene->usePBO, c.kept);
        EXPECT_EQ(scene->undoPbo != 0, c.kept);
        EXPECT_EQ(scene->pboForCanvasReads, c.canvasReads);
        // The canvas is given the scene's own buffer name, not a second buffer, and 0 when its
        // reads should go straight to memory.
        EXPECT_EQ(scene->defaultCanvas->pixelBufferObject, c.canvasReads ? scene->undoPbo : 0u);
        EXPECT_TRUE(hltest::GLTest::noGLError());
        releaseScene();
    }
}

TEST_F(ReadBack, SpeedTestDropsAPixelBufferThatCannotBeMapped) {
    if (!es3()) {
        GTEST_SKIP() << "pixel buffers need ES 3";
    }
    ColoringScene* scene = openPainting(true);
    breakPixelBufferMap(scene);
    hltest::LogCapture log;
    scene->checkPBOFaster();
    // Clears the error raised by the refused map. The buffer is not mended in this test, because
    // the speed test is expected to give it up, as undoPbo being 0 confirms.
    hltest::GLTest::noGLError();
    EXPECT_TRUE(log.contains("glPRead failed."));
    EXPECT_TRUE(log.contains("check, glPRead not support."));
    // No timing line may appear: the test is broken off at the failed map rather than judged on
    // meaningless durations.
    EXPECT_FALSE(log.containsFragment("check, glR="));
    EXPECT_FALSE(scene->usePBO);
    EXPECT_EQ(scene->undoPbo, 0u);
    EXPECT_FALSE(scene->pboForCanvasReads);
    EXPECT_TRUE(scene->useFBO);
    // Without the buffer a read answers false and leaves no GL error.
    eng::Ref<TZCanvasBuffer> buffer = eng::adopted(new TZCanvasBuffer(kWidth, kHeight, false, 0));
    EXPECT_FALSE(scene->readPBOToImage(buffer.get()));
    EXPECT_TRUE(hltest::GLTest::noGLError());
}

TEST_F(ReadBack, IncompleteSnapshotFrameBufferSwitchesBothBuffersOff) {
    ColoringScene* scene = openPainting(es3());
    eng::Ref<eng::Texture2D> empty = eng::adopted(new eng::Texture2D());
    std::vector<unsigned char> pixels(16 * 4, 0);
    // A proper 4 by 4 texture is made first so that the object has a GL name; its level 0 is then
    // redefined with no size.
    ASSERT_TRUE(empty->initWithData(pixels.data(), eng::Texture2D::PixelFormat::RGBA8888, 4, 4,
                                    eng::Size(4, 4)));
    // A level 0 without pixels cannot be a colour attachment.
    glBindTexture(GL_TEXTURE_2D, empty->getName());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Taken just before the attach, which has to put the bindings back on its failure path as
    // well.
    const Bindings before = currentBindings();
    hltest::LogCapture log;
    EXPECT_FALSE(scene->attachUndoFboTexture(empty.get()));
    EXPECT_TRUE(log.containsFragment("snapshot frame buffer incomplete"));
    EXPECT_TRUE(currentBindings() == before);
    EXPECT_FALSE(scene->useFBO);
    // The pixel buffer goes together with the snapshot frame buffer, although the frame buffer
    // alone was incomplete.
    EXPECT_FALSE(scene->usePBO);
    EXPECT_EQ(scene->undoFbo, 0u);
    EXPECT_EQ(scene->undoFboTexture.get(), nullptr);
    EXPECT_EQ(scene->undoPbo, 0u);

    // Strokes then take no snapshot and leave the undo record to the read-back path.
    scene->takeUndoSnapshot();
    EXPECT_FALSE(scene->snapshotPending);
    EXPECT_FALSE(scene->pushUndoFromFBOorPBO(eng::Rect(0, 0, 10, 10)));
    scene->restoreCanvasToBeforeFromFbo(false, eng::Rect(0, 0, 10, 10));
    EXPECT_TRUE(hltest::GLTest::noGLError());
}

// Frame buffers bound apart for reading and drawing (ES 3) come back from every helper; the
// pack buffer, unbound at rest as the reads into memory need it, stays unbound.
TEST_F(ReadBack, EveryHelperLeavesTheBindingsAsItFoundThem) {
    ColoringScene* scene = openPainting(es3());
    int custom = -1;
    TZCanvas* other = addCustomLayer(scene, &custom);
    ASSERT_TRUE(other);
    const GLuint otherFbo = other->getRender()->getFBO();
    // Held by a plain pointer with the reference from new, shared by several helpers and released
    // at the end of the test.
    auto* buffer = new TZCanvasBuffer(kWidth, kHeight, false, 0);
    const eng::Rect rect(10, 20, 30, 40);
    // The order matters. initFBO comes first and releaseFBO last, since the entries between use
    // undoFbo and its texture, and takeUndoSnapshot stands before the restore and the undo push,
    // which need a snapshot.
    const std::vector<std::pair<const char*, std::function<void()>>> helpers = {
        {"initFBO", [&] { scene->initFBO(); }},
        {"takeUndoSnapshot", [&] { scene->takeUndoSnapshot(); }},
        {"copyFrameBuffer",
         [&] {
             scene->copyFrameBuffer(otherFbo, scene->undoFbo, scene->undoFboTexture->getName());
         }},
        {"copyFrameBuffer rect",
         [&] {
             scene->copyFrameBuffer(scene->undoFbo, otherFbo, rect,
                                    other->getRender()->getTexture()->getName());
         }},
        {"readFrameBufferToImage", [&] { scene->readFrameBufferToImage(buffer, rect); }},
        {"restoreCanvasToBeforeFromFbo", [&] { scene->restoreCanvasToBeforeFromFbo(false, rect); }},
        {"pushUndoFromFBOorPBO", [&] { scene->pushUndoFromFBOorPBO(rect); }},
        {"copyCanvasLayerToLayer2", [&] { scene->copyCanvasLayerToLayer2(0, custom, true); }},
        {"copyCanvasLayerToLayer2 decorations",
         [&] { scene->copyCanvasLayerToLayer2(decorationsIndex(scene), custom, false); }},
        {"releaseFBO", [&] { scene->releaseFBO(); }},
    };
    std::vector<std::pair<const char*, std::function<void()>>> all = helpers;
    if (es3()) {
        // initPBO goes in directly after initFBO, so that the buffer exists for the helpers that
        // follow. The other pixel-buffer entries come after releaseFBO, and releasePBO ends the
        // list.
        all.insert(all.begin() + 1, {"initPBO", [&] { scene->initPBO(); }});
        all.push_back({"copyFrameBufferToPBO", [&] { scene->copyFrameBufferToPBO(otherFbo); }});
        all.push_back({"readPBOToImage", [&] { scene->readPBOToImage(buffer, rect); }});
        all.push_back({"checkPBOFaster", [&] { scene->checkPBOFaster(); }});
        all.push_back({"releasePBO", [&] { scene->releasePBO(); }});
    }
    for (const auto& helper : all) {
        SCOPED_TRACE(helper.first);
        // Set again on each turn because a helper may switch them off, as the speed test can do
        // with usePBO; the next helper would then return early and prove nothing.
        scene->useFBO = true;
        scene->usePBO = es3();
        if (es3()) {
            // The two points get different frame buffers. A helper that restored through
            // GL_FRAMEBUFFER, which sets both, would leave them equal and be caught.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, otherFbo);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, scene->defaultCanvas->getRender()->getFBO());
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, otherFbo);
        }
        const Bindings before = currentBindings();
        helper.second();
        EXPECT_TRUE(currentBindings() == before);
        EXPECT_TRUE(hltest::GLTest::noGLError());
    }
    // On ES 3 this target unbinds the reading and the drawing point together.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    buffer->release();
}

TEST_F(ReadBack, LayerCopyRefusesBadIndicesAndItself) {
    ColoringScene* scene = openPainting();
    int custom = -1;
    TZCanvas* destination = addCustomLayer(scene, &custom);
    ASSERT_TRUE(destination);
    fill(scene->defaultCanvas, kAfter);
    fill(destination, kBefore);
    const int count = static_cast<int>(scene->layers.size());
    // Each index is tried one below the first layer and one past the last, and a layer onto itself
    // is tried with valid indices.
    const std::pair<int, int> refused[] = {{-1, custom}, {0, -1},          {count, custom},
                                           {0, count},   {custom, custom}, {0, 0}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.first) + " onto " + std::to_string(c.second));
        for (CanvasLayerInfo& layer : scene->layers) {
            // Adding and filling layers may have marked them, so the marks are cleared; one found
            // afterwards can then be blamed on the refused copy.
            layer.dirtyForSave = false;
        }
        const unsigned entries = scene->undoArray->count();
        hltest::LogCapture log;
        EXPECT_FALSE(scene->copyCanvasLayerToLayer2(c.first, c.second, true));
        EXPECT_TRUE(log.contains("copyCanvasLayerToLayer2: cannot copy layer " +
                                 std::to_string(c.first) + " onto layer " +
                                 std::to_string(c.second) + " of " + std::to_string(count)));
        EXPECT_EQ(scene->undoArray->count(), entries);
        for (const CanvasLayerInfo& layer : scene->layers) {
            EXPECT_FALSE(layer.dirtyForSave);
        }
    }
    // Nothing lies inside an empty rectangle, so the full count of 786432 pixels appears as
    // outside.
    EXPECT_EQ(countColour(rowsOf(destination), eng::Rect(), kBefore),
              std::make_pair(0, kWidth * kHeight));
}

TEST_F(ReadBack, LayerCopyTakesPixelsAndOpacityWithAnUndoStep) {
    for (bool pushUndo : {true, false}) {
        SCOPED_TRACE(pushUndo);
        ColoringScene* scene = openPainting();
        int custom = -1;
        TZCanvas* destination = addCustomLayer(scene, &custom);
        ASSERT_TRUE(destination);
        fill(scene->defaultCanvas, kAfter);
        // A patch off the centre gives the copy a direction: on rows 900 to 939 it would land on
        // rows 84 to 123 if the copy were upside down.
        paintRect(scene->defaultCanvas, eng::Rect(20, 900, 50, 40), kBefore);
        scene->layers[0].opacity = 100;
        fill(destination, kBefore);
        const Rows original = rowsOf(destination);
        const unsigned entries = scene->undoArray->count();
        ASSERT_TRUE(scene->copyCanvasLayerToLayer2(0, custom, pushUndo));
        // The pixels have to match exactly although the source opacity is 100: the opacity travels
        // as a layer setting, checked below, and is not blended into the pixels.
        EXPECT_TRUE(rowsOf(destination) == rowsOf(scene->defaultCanvas));
        EXPECT_EQ(scene->layers[static_cast<size_t>(custom)].opacity, 100);
        EXPECT_EQ(destination->getCanvasSprite()->getOpacity(), 100);
        EXPECT_TRUE(scene->layers[static_cast<size_t>(custom)].dirtyForSave);
        EXPECT_EQ(scene->undoArray->count(), entries + (pushUndo ? 1 : 0));
        if (pushUndo) {
            ASSERT_TRUE(destination->undo(true, false, nullptr, nullptr, true, true));
            EXPECT_TRUE(rowsOf(destination) == original);
        }
        releaseScene();
    }
}

// A sticker near the top of the picture lands on the rows near the top of the layer, where the
// layer shows it: the layer textures hold the picture bottom row first, like the node space
// the decorations are drawn in.
TEST_F(ReadBack, LayerCopyDrawsTheDecorationsWhereTheyShow) {
    ColoringScene* scene = openPainting();
    int custom = -1;
    TZCanvas* destination = addCustomLayer(scene, &custom);
    ASSERT_TRUE(destination);
    const int decorations = decorationsIndex(scene);
    ASSERT_GE(decorations, 0);
    const eng::Rect sticker(20, 900, 50, 40);
    eng::LayerColor* patch =
        eng::LayerColor::create(kAfter, sticker.size.width, sticker.size.height);
    patch->setPosition(sticker.origin);
    scene->decorationLayer->addChild(patch);
    // The layer is hidden to show that the copy draws it all the same and leaves it hidden
    // afterwards.
    scene->decorationLayer->setVisible(false);
    fill(destination, eng::Color4B{0, 0, 0, 0});
    // An opacity the copy has to leave alone. Unlike a copy from a canvas layer, one from the
    // decorations does not change the destination sprite's opacity.
    destination->getCanvasSprite()->setOpacity(77);

    ASSERT_TRUE(scene->copyCanvasLayerToLayer2(decorations, custom, false));
    EXPECT_FALSE(scene->decorationLayer->isVisible());
    EXPECT_EQ(destination->getCanvasSprite()->getOpacity(), 77);
    const eng::Rect rows = scene->frameBufferRectOfCanvasRect(sticker);
    EXPECT_EQ(countColour(rowsOf(destination), rows, kAfter), std::make_pair(area(rows), 0));
    EXPECT_TRUE(scene->layers[static_cast<size_t>(custom)].dirtyForSave);
}

} // namespace

// The photo-paint default layer is copied as its photo sprite shows it: the photo's top half
// (red, brighter through the grey layer) lands on the layer's top rows.
TEST_F(ReadBack, LayerCopyOfAPhotoPaintLayerDrawsThePhotoUpright) {
    // The import type and the photo file have to be in place before newScene, because the scene
    // finds its photo through them.
    store()->setIntegerForKey("importType200000", 1);
    eng::Image* photo = TZGraphics::createNewImage(kWidth, kHeight, 0);
    unsigned char* data = photo->getData();
    for (int row = 0; row < kHeight; ++row) {
        // Image rows run from the top, canvas rows from the bottom, so photo row 0 belongs on
        // canvas row 1023.
        const bool top = row < kHeight / 2;
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = data + (static_cast<size_t>(row) * kWidth + x) * 4;
            p[0] = top ? 255 : 0;
            p[1] = 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    }
    writeImage(Common::getImportFileName(200000), photo);
    photo->release();
    ColoringScene* scene = newScene(200000);
    scene->useFBO = true;
    runScene(scene);
    ASSERT_TRUE(scene->photoSprite);
    // Nearest differs from the linear filter expected for minifying, so the last two checks can
    // tell the two settings of the photo's texture apart after the copy.
    scene->canvasMagFilter = GL_NEAREST;
    int custom = -1;
    TZCanvas* destination = addCustomLayer(scene, &custom);
    ASSERT_TRUE(destination);
    scene->layers[0].opacity = 90;

    ASSERT_TRUE(scene->copyCanvasLayerToLayer2(0, custom, false));
    const Rows rows = rowsOf(destination);
    // Sampled ten rows from each end, on rows 1014 and 10, well away from the colour change in the
    // middle.
    const eng::Color4B top = rowPixel(rows, 100, kHeight - 10);
    const eng::Color4B bottom = rowPixel(rows, 100, 10);
    EXPECT_EQ(top.a, 255);
    EXPECT_EQ(bottom.a, 255);
    // A margin in place of exact colours, since the photo is seen through another layer; an
    // upside-down copy would make the bottom the redder one.
    EXPECT_GT(top.r, bottom.r + 20);
    EXPECT_EQ(scene->layers[static_cast<size_t>(custom)].opacity, 90);
    EXPECT_EQ(scene->photoSprite->getTexture()->getMinFilter(), static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(scene->photoSprite->getTexture()->getMagFilter(), static_cast<GLenum>(GL_NEAREST));
}
