// Reading the canvas back, with and without a pixel buffer object, and putting images in
// place of or into its texture, with the texture-swap callback counted.

#include "paint/canvas/tz_canvas.h"
#include "paint/tests/gl/tz_canvas_test_support.h"

#include "engine/gl/gl.h"
#include "engine/image/image.h"
#include "tests/gl_harness/gl_harness.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 12;
constexpr int kHeight = 7;

using canvastest::Bytes;

Bytes pattern(int seed) {
    return canvastest::pattern(kWidth, kHeight, seed);
}

// Reverses the order of the rows and leaves each row as it is. With 12 x 7 pixels a row is 48
// bytes, so output row 0 comes from byte 6 * 48 = 288 and row 3 stays in place.
Bytes flippedRows(const Bytes& pixels, int width, int height) {
    Bytes out(pixels.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        std::memcpy(&out[y * row], &pixels[(static_cast<size_t>(height) - 1 - y) * row], row);
    }
    return out;
}

// Cuts a rectangle out of a full canvas picture; the stride is kWidth, so pixels must be that
// wide. For (2, 3, 5, 4) it starts at byte (3 * 12 + 2) * 4 = 152 and takes 20 bytes from each of
// four rows.
Bytes rect(const Bytes& pixels, int x, int y, int w, int h) {
    Bytes out;
    for (int row = y; row < y + h; ++row) {
        const auto* start = &pixels[static_cast<size_t>((row * kWidth + x) * 4)];
        out.insert(out.end(), start, start + w * 4);
    }
    return out;
}

class CanvasReadbackTest : public hltest::GLTest {
protected:
    CanvasReadbackTest() {
        canvas = TZCanvas::create();
        canvas->retain();
        canvas->setCanvasSize(kWidth, kHeight);
        canvas->setOnCanvasTextureSwap([this](eng::Node* node) {
            EXPECT_EQ(node, canvas);
            ++swaps;
        });
        EXPECT_TRUE(canvas->replaceWithImage(pattern(1).data(), kWidth, kHeight));
        // The upload above already went through the swap callback, so the count is reset and the
        // tests see their own swaps.
        swaps = 0;
    }
    ~CanvasReadbackTest() override {
        // The id stays 0 unless the test called givePixelBuffer().
        if (pbo) {
            glDeleteBuffers(1, &pbo);
        }
        canvas->release();
    }

    // A zero width or height means the full canvas extent, and the buffer is sized by the same
    // rule as the read. Untouched bytes would show up as 0xAB.
    Bytes read(bool usePixelBuffer, int x = 0, int y = 0, int w = 0, int h = 0) {
        Bytes out(static_cast<size_t>((w ? w : kWidth) * (h ? h : kHeight) * 4), 0xAB);
        EXPECT_TRUE(canvas->readCanvasImage(out.data(), false, usePixelBuffer, x, y, w, h));
        return out;
    }

    // Call this at most once per test, since a second call would overwrite the id that the
    // destructor deletes. The buffer holds the whole canvas, the largest read made here.
    void givePixelBuffer() {
        glGenBuffers(1, &pbo);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pbo);
        glBufferData(GL_PIXEL_PACK_BUFFER, kWidth * kHeight * 4, nullptr, GL_STREAM_READ);
        // The binding must go back to 0: while a pack buffer is bound, glReadPixels takes its
        // pointer argument as an offset into that buffer and does not write to client memory.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        canvas->pixelBufferObject = pbo;
    }

    TZCanvas* canvas = nullptr;
    int swaps = 0;
    GLuint pbo = 0;
};

TEST_F(CanvasReadbackTest, ZeroWidthAndHeightReadTheWholeCanvasBottomRowFirst) {
    EXPECT_EQ(read(false), pattern(1));
    EXPECT_EQ(read(false, 2, 3, 5, 4), rect(pattern(1), 2, 3, 5, 4));
}

TEST_F(CanvasReadbackTest, ThePixelBufferGivesTheSameBytes) {
    if (glesVersion() < 3) {
        GTEST_SKIP() << "pixel buffer objects need ES 3";
    }
    givePixelBuffer();
    EXPECT_EQ(read(true), pattern(1));
    // This read is smaller than the buffer, which still has the full picture from the read before,
    // so old bytes must not end up in the result.
    EXPECT_EQ(read(true, 2, 3, 5, 4), rect(pattern(1), 2, 3, 5, 4));
    // Not allowed for this read: glReadPixels, the same bytes.
    EXPECT_EQ(read(false, 2, 3, 5, 4), rect(pattern(1), 2, 3, 5, 4));
}

TEST_F(CanvasReadbackTest, ImagesComeBottomUpOrFlippedTopDown) {
    // The round without a buffer has to come first, because the canvas keeps the pixel buffer once
    // it has been given one.
    for (bool withBuffer : {false, true}) {
        if (withBuffer && glesVersion() < 3) {
            continue;
        }
        if (withBuffer) {
            givePixelBuffer();
        }
        eng::Image* bottomUp = canvas->getCanvasImageNew(false, false);
        ASSERT_NE(bottomUp, nullptr);
        EXPECT_EQ(Bytes(bottomUp->getData(), bottomUp->getData() + bottomUp->getDataLen()),
                  pattern(1));
        bottomUp->release();
        // The caller owns each returned image and releases it.
        eng::Image* topDown = canvas->getCanvasImageNew(true, true);
        ASSERT_NE(topDown, nullptr);
        EXPECT_EQ(Bytes(topDown->getData(), topDown->getData() + topDown->getDataLen()),
                  flippedRows(pattern(1), kWidth, kHeight));
        topDown->release();
    }
}

TEST_F(CanvasReadbackTest, AReadOutsideTheCanvasIsRefused) {
    hltest::LogCapture log;
    // Large enough for the full 4 x 4 request, so a read that is wrongly accepted does not also
    // overrun the vector.
    Bytes out(4 * 4 * 4);
    // Columns 10 to 13 are asked for and the last one is 11. The next call steps over the left
    // edge instead.
    EXPECT_FALSE(canvas->readCanvasImage(out.data(), false, false, kWidth - 2, 0, 4, 4));
    EXPECT_FALSE(canvas->readCanvasImage(out.data(), false, false, -1, 0, 4, 4));
    EXPECT_TRUE(log.containsFragment("outside the 12 x 7 canvas"));
}

TEST_F(CanvasReadbackTest, ReplacingTheImageRoundTripsAndCallsTheSwapOnce) {
    EXPECT_TRUE(canvas->replaceWithImage(pattern(2).data(), kWidth, kHeight));
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(read(false), pattern(2));
    // Drawing still reaches the new texture: the frame buffer was attached to it again.
    canvas->clear(0, 0, 1, 1);
    EXPECT_EQ(read(false, 0, 0, 1, 1), (Bytes{0, 0, 255, 255}));
}

TEST_F(CanvasReadbackTest, AnImageWithoutPixelsIsRefused) {
    auto* image = new eng::Image();
    hltest::LogCapture log;
    EXPECT_FALSE(canvas->replaceWithImage(image));
    EXPECT_TRUE(log.containsFragment("needs an RGBA image"));
    // A refusal has to come before anything changes: no swap is reported and the old texels are
    // still there.
    EXPECT_EQ(swaps, 0);
    EXPECT_EQ(read(false), pattern(1));
    image->release();
}

TEST_F(CanvasReadbackTest, UploadsSwapFirstOnlyWhenAskedAndPossible) {
    const Bytes block(3 * 2 * 4, 200);
    // This render cannot swap: the upload goes in, no callback.
    EXPECT_TRUE(canvas->updateWithImageData(block.data(), 1, 1, 3, 2, 1, false, 0, true, false));
    EXPECT_EQ(swaps, 0);
    EXPECT_EQ(read(false, 1, 1, 3, 2), block);

    // From here on the render is able to swap, so the next two uploads differ in whether the swap
    // is asked for.
    ASSERT_TRUE(canvas->getRender()->enableSwapTexture(true));
    eng::Texture2D* before = canvas->getRender()->getTexture();
    // A value other than that of block lets the checks tell the two uploads apart.
    const Bytes other(3 * 2 * 4, 90);
    EXPECT_TRUE(canvas->updateWithImageData(other.data(), 5, 2, 3, 2, 1, false, 0, false, false));
    EXPECT_EQ(swaps, 0);
    // Without the request, the upload goes into the existing texture even though a swap is
    // possible.
    EXPECT_EQ(canvas->getRender()->getTexture(), before);

    EXPECT_TRUE(canvas->updateWithImageData(block.data(), 8, 4, 3, 2, 1, false, 0, true, false));
    EXPECT_EQ(swaps, 1);
    EXPECT_NE(canvas->getRender()->getTexture(), before);
    // The swapped texture carries everything that was there, and the upload.
    const Bytes now = read(false);
    EXPECT_EQ(rect(now, 8, 4, 3, 2), block);
    EXPECT_EQ(rect(now, 5, 2, 3, 2), other);
    // Pixel (0, 6) lies outside all three uploads, so it must still have its value from the
    // fixture's pattern.
    EXPECT_EQ(rect(now, 0, 6, 1, 1), rect(pattern(1), 0, 6, 1, 1));
}

} // namespace
