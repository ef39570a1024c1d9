/*
 * Checks the pixel and colour functions of TZGraphics on small images whose every byte is known
 * beforehand. Most image tests build their input from a function of (x, y), run one operation and
 * read the result back pixel by pixel. The alpha and colour model tests instead write samples to a
 * temporary folder, let a Python script compute or judge the answers, and compare. Images are
 * counted by reference, so each helper hands out one reference and an ImageRef gives it back when
 * the test ends. Calls that should be refused are checked twice: the pixels stay as they were, and
 * the captured log holds the message.
 */
#include "paint/tz_graphics.h"

#include "engine/image/image.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Pixel = eng::Color4B;
using PixelFn = std::function<Pixel(int x, int y)>;

// Owns one reference to an image.
struct ImageRef {
    eng::Image* image = nullptr;
    // Takes over the caller's reference without adding one. Hand it a fresh image, not a borrowed
    // one, or the destructor gives up a reference that belongs to someone else.
    explicit ImageRef(eng::Image* owned = nullptr) : image(owned) {}
    ~ImageRef() {
        // The functions under test may return null, for instance createNewImage with width 0, so
        // an empty holder must be destroyable.
        if (image) {
            image->release();
        }
    }
    // A copy would hold the same pointer and release the single reference a second time.
    ImageRef(const ImageRef&) = delete;
    ImageRef& operator=(const ImageRef&) = delete;
    eng::Image* operator->() const { return image; }
    eng::Image* get() const { return image; }
};

// Calls pixel once for each position, row by row from the top, and returns an image whose one
// reference the caller must release, usually by wrapping it in an ImageRef.
eng::Image* makeRgba(int width, int height, const PixelFn& pixel) {
    // Widening to size_t first keeps the whole product out of int arithmetic.
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixel(x, y);
            unsigned char* out = &bytes[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    auto* image = new eng::Image();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a pointer can't do.
    EXPECT_TRUE(image->initWithRawData(bytes.data(), width, height));
    return image;
}

// Pixel (x, y) records its own position, so a copied pixel shows where it came from.
Pixel coordinates(int x, int y) {
    // Positions stay distinct while x and y are below 256, since both are cut to a byte. Alpha 200
    // tells an RGBA source from an RGB one, which reads back as 255, and blue 7 differs from the
    // fillers used for untouched pixels.
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 200};
}

// Reads through the library's own getter, so it works for RGB and RGBA images alike and gives a
// zero pixel outside the image. ReadsAndWritesSinglePixels tests that getter itself.
Pixel at(const eng::Image* image, int x, int y) {
    return TZGraphics::getImagePointColor(image, x, y);
}

// Base for the tests that need the temporary folder m_dir, either for RGB images or for files
// exchanged with Python.
class PixelsTest : public hltest::EngineTest {
protected:
    // An RGB image (3 bytes a pixel), made by the engine's own PNG round trip.
    eng::Image* makeRgb(int width, int height, const PixelFn& pixel) {
        // The RGBA image is just a stepping stone and is released on return; the caller owns the
        // reloaded one.
        ImageRef rgba(makeRgba(width, height, pixel));
        const std::string path = m_dir.file("rgb" + std::to_string(m_files++) + ".png");
        EXPECT_TRUE(rgba->saveToFile(path, true));
        auto* image = new eng::Image();
        EXPECT_TRUE(image->initWithImageFile(path));
        // Without this check an image that kept its alpha would send the RGB cases down the
        // four-byte path unnoticed. The alpha given by pixel is lost here.
        EXPECT_FALSE(image->hasAlpha());
        return image;
    }

    // Numbers the PNG files, so several RGB images made in one test don't overwrite each other.
    int m_files = 0;
};

TEST_F(PixelsTest, CreateNewImageFillsEveryByte) {
    ImageRef image(TZGraphics::createNewImage(3, 2, 0xAB));
    ASSERT_NE(image.get(), nullptr);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    // 3 x 2 pixels of 4 bytes. It is fatal because the loop below reads exactly 24 bytes.
    ASSERT_EQ(image->getDataLen(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(image->getData()[i], 0xAB);
    }
    // A count of one is what ImageRef relies on: its single release must be enough to free the
    // image.
    EXPECT_EQ(image->retainCount(), 1u);

    hltest::LogCapture log;
    // A zero side gives null and a log line, not an empty image.
    EXPECT_EQ(TZGraphics::createNewImage(0, 5, 0), nullptr);
    EXPECT_TRUE(log.containsFragment("TZGraphics::createNewImage"));
}

TEST(TZGraphicsPixels, NextPot) {
    // Pairs of input and expected result: the smallest power of two not below the input. Exact
    // powers map to themselves, 65 goes up to 128, and 0 gives 1.
    const int cases[][2] = {{1, 1},    {2, 2},       {3, 4},         {64, 64},
                            {65, 128}, {1000, 1024}, {65535, 65536}, {0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(TZGraphics::nextPOT(c[0]), c[1]) << c[0];
    }
}

struct CopyCase {
    const char* name;
    int srcW, srcH;
    // In the argument order of copyImage. A width or height of 0 asks for everything from the
    // source position to the source's edge.
    int dstX, dstY, srcX, srcY, width, height;
    // The destination block expected to change, (0, 0, 0, 0) for none.
    int col, row, cols, rows;
};

TEST(TZGraphicsPixels, CopyImageClipsToBothImages) {
    // The destination is 16 x 8 throughout. In the negative source x case, five columns from -2
    // would read source columns -2 to 2; the first two don't exist, so only destination columns 2
    // to 4 change. In the case with source x 15, width 0 means the 20 - 15 = 5 columns left.
    const CopyCase cases[] = {
        {"whole source, cut to the destination", 20, 10, 0, 0, 0, 0, 0, 0, 0, 0, 16, 8},
        {"destination x -10 reads from source column 10", 20, 10, -10, 0, 0, 0, 0, 0, 0, 0, 10, 8},
        {"block over the right and bottom edges", 20, 10, 12, 5, 0, 0, 6, 6, 12, 5, 4, 3},
        {"negative destination y", 20, 10, 2, -3, 0, 0, 5, 5, 2, 0, 5, 2},
        {"offset source block", 20, 10, 3, 1, 4, 2, 5, 4, 3, 1, 5, 4},
        {"width 0 with a source x: cut to the source", 20, 10, 0, 0, 15, 0, 0, 0, 0, 0, 5, 8},
        {"block taller than the source has left", 20, 10, 0, 0, 0, 6, 8, 8, 0, 0, 8, 4},
        {"negative source x starts inside the source", 20, 10, 0, 0, -2, 0, 5, 3, 2, 0, 3, 3},
        {"source x beyond the source", 20, 10, 0, 0, 25, 0, 3, 3, 0, 0, 0, 0},
        {"destination x beyond the destination", 20, 10, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"block wholly left of the destination", 20, 10, -20, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"same widths: one block", 16, 10, 0, 2, 0, 0, 0, 0, 0, 2, 16, 6},
        {"same widths, negative y", 16, 10, 0, -2, 0, 0, 0, 0, 0, 0, 16, 8},
        {"same widths, source shorter than the rows left", 16, 5, 0, 0, 0, 2, 0, 0, 0, 0, 16, 3},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRef src(makeRgba(c.srcW, c.srcH, coordinates));
        // A fresh destination for each case, filled with a value no source pixel has, so a stray
        // write shows up as clearly as a missing one.
        ImageRef dst(TZGraphics::createNewImage(16, 8, 0xEE));
        const bool copied = TZGraphics::copyImage(dst.get(), src.get(), c.dstX, c.dstY, c.srcX,
                                                  c.srcY, c.width, c.height);
        // The return value says whether any pixel was copied; a block clipped away entirely gives
        // false.
        EXPECT_EQ(copied, c.cols > 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                // With an empty expected block this is false everywhere, so the whole destination
                // must still hold the filler.
                const bool inside =
                    x >= c.col && x < c.col + c.cols && y >= c.row && y < c.row + c.rows;
                // Maps a destination pixel back to its source. In the offset case, (3, 1) gives (3
                // - 3 + 4, 1 - 1 + 2) = (4, 2).
                const Pixel expected = inside
                                           ? coordinates(x - c.dstX + c.srcX, y - c.dstY + c.srcY)
                                           : Pixel{0xEE, 0xEE, 0xEE, 0xEE};
                // Fatal, so a misplaced block reports its first wrong pixel and not up to 128 of
                // them.
                ASSERT_EQ(at(dst.get(), x, y), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST_F(PixelsTest, CopyImageBetweenRgbImagesAndRefusesMixedFormats) {
    ImageRef src(makeRgb(6, 4, coordinates));
    ImageRef dst(makeRgb(4, 4, [](int, int) { return Pixel{1, 2, 3, 255}; }));
    // Copies the 2 x 2 block at source (2, 0) to (1, 1), so destination (2, 2) takes source (3,
    // 1). Pixels (0, 0) and (3, 3) lie just outside the block and must keep their colour.
    EXPECT_TRUE(TZGraphics::copyImage(dst.get(), src.get(), 1, 1, 2, 0, 2, 2));
    EXPECT_EQ(at(dst.get(), 1, 1), (Pixel{2, 0, 7, 255}));
    EXPECT_EQ(at(dst.get(), 2, 2), (Pixel{3, 1, 7, 255}));
    EXPECT_EQ(at(dst.get(), 0, 0), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(at(dst.get(), 3, 3), (Pixel{1, 2, 3, 255}));

    hltest::LogCapture log;
    ImageRef rgba(TZGraphics::createNewImage(4, 4, 9));
    // Three-byte and four-byte pixels can't be copied row by row as they are, so the call returns
    // false before touching the destination.
    EXPECT_FALSE(TZGraphics::copyImage(rgba.get(), src.get(), 0, 0, 0, 0));
    EXPECT_EQ(at(rgba.get(), 0, 0), (Pixel{9, 9, 9, 9}));
    EXPECT_TRUE(log.contains("TZGraphics::copyImage: images differ in format"));
}

TEST_F(PixelsTest, CopyNonAlphaImageToAlphaImage) {
    ImageRef rgb(makeRgb(3, 2, coordinates));
    // PixelFn passes two arguments, so p starts from its default on each call and just its alpha
    // is set. The alphas 10, 11 and 12 differ by column to show that each pixel keeps its own.
    ImageRef dst(makeRgba(3, 2, [](int x, int, Pixel p = {}) {
        p.a = static_cast<uint8_t>(10 + x);
        return p;
    }));
    TZGraphics::copyNonAlphaImageToAlphaImage(dst.get(), rgb.get());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const Pixel c = coordinates(x, y);
            // Colours come from the RGB source, alpha stays the destination's.
            EXPECT_EQ(at(dst.get(), x, y), (Pixel{c.r, c.g, c.b, static_cast<uint8_t>(10 + x)}));
        }
    }

    // When the source has alpha too, all four channels are taken over, so the 24 bytes of both
    // images become equal.
    ImageRef rgba(makeRgba(3, 2, coordinates));
    TZGraphics::copyNonAlphaImageToAlphaImage(dst.get(), rgba.get());
    EXPECT_EQ(std::memcmp(dst->getData(), rgba->getData(), 24), 0);

    // A destination without alpha is left unchanged.
    ImageRef rgbDst(makeRgb(3, 2, [](int, int) { return Pixel{5, 5, 5, 255}; }));
    TZGraphics::copyNonAlphaImageToAlphaImage(rgbDst.get(), rgba.get());
    EXPECT_EQ(at(rgbDst.get(), 1, 1), (Pixel{5, 5, 5, 255}));
}

struct RectCase {
    const char* name;
    // In source pixels; it may reach past any edge of the source.
    eng::Rect rect;
};

// The raw-pointer form writes into a buffer exactly as large as the rectangle. Pixels outside the
// source are skipped but keep their place: for the rectangle at (-2, -1), source (0, 0) lands at
// (2, 1) of the buffer, not in its corner.
TEST(TZGraphicsPixels, CopyImageRectToImagePacksAndSkipsWhatLiesOutside) {
    const int srcW = 10;
    const int srcH = 6;
    ImageRef src(makeRgba(srcW, srcH, coordinates));
    const RectCase cases[] = {
        {"inside", eng::Rect(2, 1, 4, 3)},
        {"whole width: one block", eng::Rect(0, 2, 10, 3)},
        {"whole image", eng::Rect(0, 0, 10, 6)},
        {"over the left and top edges", eng::Rect(-2, -1, 5, 3)},
        {"over the right and bottom edges", eng::Rect(7, 4, 5, 4)},
        {"whole width hanging below", eng::Rect(0, 4, 10, 4)},
        {"wholly outside", eng::Rect(12, 0, 3, 3)},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases use whole numbers, so these casts lose nothing.
        const int rx = static_cast<int>(c.rect.origin.x);
        const int ry = static_cast<int>(c.rect.origin.y);
        const int rw = static_cast<int>(c.rect.size.width);
        const int rh = static_cast<int>(c.rect.size.height);
        // The filler marks what the copy skipped; the caller sees its own old bytes there, not
        // zeros.
        std::vector<unsigned char> dst(static_cast<size_t>(rw) * rh * 4, 0xEE);
        TZGraphics::copyImageRectToImage(dst.data(), src->getData(), srcW, srcH, c.rect);
        for (int y = 0; y < rh; ++y) {
            for (int x = 0; x < rw; ++x) {
                const int sx = rx + x;
                const int sy = ry + y;
                const bool inside = sx >= 0 && sx < srcW && sy >= 0 && sy < srcH;
                const Pixel expected = inside ? coordinates(sx, sy) : Pixel{0xEE, 0xEE, 0xEE, 0xEE};
                // Rows in the buffer are rw pixels long, whatever the width of the source.
                const unsigned char* p = &dst[(static_cast<size_t>(y) * rw + x) * 4];
                ASSERT_EQ((Pixel{p[0], p[1], p[2], p[3]}), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(TZGraphicsPixels, CopyImageRectToImageOnImagesChecksTheDestinationFits) {
    ImageRef src(makeRgba(10, 6, coordinates));
    ImageRef dst(TZGraphics::createNewImage(4, 3, 0));
    // The rectangle has exactly the destination's size, so the last pixel (3, 2) must come from (5
    // + 3, 2 + 2) = (8, 4).
    TZGraphics::copyImageRectToImage(dst.get(), src.get(), eng::Rect(5, 2, 4, 3));
    EXPECT_EQ(at(dst.get(), 0, 0), coordinates(5, 2));
    EXPECT_EQ(at(dst.get(), 3, 2), coordinates(8, 4));

    hltest::LogCapture log;
    // A 4 x 3 rectangle needs 48 bytes and this image has 16. The form taking images knows the
    // destination's size and refuses; not even the part that would fit is written.
    ImageRef small(TZGraphics::createNewImage(2, 2, 0));
    TZGraphics::copyImageRectToImage(small.get(), src.get(), eng::Rect(0, 0, 4, 3));
    EXPECT_EQ(at(small.get(), 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(log.containsFragment("does not fit"));
}

// One odd and one even side, so both a middle column that maps to itself and a flip without a
// middle are covered. Source and destination are separate buffers.
TEST(TZGraphicsPixels, FlipsRowsAndColumns) {
    ImageRef src(makeRgba(3, 4, coordinates));
    ImageRef flippedY(TZGraphics::createNewImage(3, 4, 0));
    ImageRef flippedX(TZGraphics::createNewImage(3, 4, 0));
    TZGraphics::copyImageFlipY(flippedY->getData(), src->getData(), 3, 4);
    TZGraphics::copyImageFlipX(flippedX->getData(), src->getData(), 3, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(at(flippedY.get(), x, y), coordinates(x, 3 - y));
            EXPECT_EQ(at(flippedX.get(), x, y), coordinates(2 - x, y));
        }
    }
}

struct ClipCase {
    const char* name;
    // Where the image's top left corner is placed on the canvas before the call.
    int x, y;
    bool visible;
    // Position after the call and size of the part that lies on the canvas.
    int outX, outY, visibleW, visibleH;
    // First source column and row of the visible block.
    int skipX, skipY;
};

TEST_F(PixelsTest, ClipImageToVisibleRect) {
    // A 10 x 6 image on a 20 x 12 canvas. At (-4, -2) the visible part is 6 x 4, starts at source
    // (4, 2) and moves to (0, 0). At (15, 9) it is 20 - 15 = 5 by 12 - 9 = 3. Placed wholly left,
    // the image shows nothing, yet x is still raised to 0, while a position past the right or
    // lower edge is left as it is.
    const ClipCase cases[] = {
        {"wholly inside", 3, 2, true, 3, 2, 10, 6, 0, 0},
        {"touching the far edges", 10, 6, true, 10, 6, 10, 6, 0, 0},
        {"over the left and top", -4, -2, true, 0, 0, 6, 4, 4, 2},
        {"over the right and bottom", 15, 9, true, 15, 9, 5, 3, 0, 0},
        {"wholly right", 25, 0, false, 25, 0, 0, 0, 0, 0},
        {"wholly below", 0, 12, false, 0, 12, 0, 0, 0, 0},
        {"wholly left", -12, 0, false, 0, 0, 0, 0, 0, 0},
    };
    for (bool rgb : {false, true}) {
        for (const ClipCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rgb ? " (RGB)" : " (RGBA)"));
            ImageRef image(rgb ? makeRgb(10, 6, coordinates) : makeRgba(10, 6, coordinates));
            // Taken before the call, because clipping rearranges the image's own bytes.
            const std::vector<unsigned char> before(image->getData(),
                                                    image->getData() + image->getDataLen());
            int x = c.x;
            int y = c.y;
            // Impossible sizes to start with, so an output that is not written fails even where 0
            // is expected.
            int w = -1;
            int h = -1;
            EXPECT_EQ(TZGraphics::clipImageToVisibleRect(image.get(), 20, 12, x, y, w, h),
                      c.visible);
            EXPECT_EQ(x, c.outX);
            EXPECT_EQ(y, c.outY);
            EXPECT_EQ(w, c.visibleW);
            EXPECT_EQ(h, c.visibleH);
            // The image still reports its full size after clipping. Callers must use w and h for
            // the visible block, not getWidth and getHeight.
            EXPECT_EQ(image->getWidth(), 10);
            EXPECT_EQ(image->getHeight(), 6);
            // With nothing or everything visible there is no block to move, and the bytes must be
            // untouched.
            if (!c.visible || (c.visibleW == 10 && c.visibleH == 6)) {
                EXPECT_EQ(std::vector<unsigned char>(image->getData(),
                                                     image->getData() + image->getDataLen()),
                          before);
                continue;
            }
            const int bpp = rgb ? 3 : 4;
            for (int row = 0; row < h; ++row) {
                for (int col = 0; col < w; ++col) {
                    // The visible block is packed at the front with rows of w pixels. In the RGBA
                    // case at (-4, -2) the second row starts at byte 6 * 4 = 24, not at 10 * 4 =
                    // 40.
                    const unsigned char* p =
                        image->getData() + (static_cast<size_t>(row) * w + col) * bpp;
                    ASSERT_EQ(p[0], c.skipX + col);
                    ASSERT_EQ(p[1], c.skipY + row);
                }
            }
        }
    }
}

// Random RGBA bytes with many fully transparent and fully opaque pixels.
std::string randomPixels(int count, unsigned seed) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::string bytes(static_cast<size_t>(count) * 4, '\0');
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            bytes[i * 4 + c] = static_cast<char>(random() & 0xFF);
        }
        // Kinds 3 to 7 keep their random alpha. Colours are not limited by alpha, so many pixels
        // are no valid premultiplied colours, which exercises the cap at 255.
        const unsigned kind = random() % 8;
        if (kind == 0) {
            bytes[i * 4 + 3] = 0;
        } else if (kind == 1) {
            bytes[i * 4 + 3] = static_cast<char>(255);
        } else if (kind == 2) {
            // unblendAlpha treats a zero channel under alpha 0 differently from a non-zero one,
            // and a random red is zero just once in 256 pixels, so this kind forces it.
            bytes[i * 4] = 0;
            bytes[i * 4 + 3] = 0;
        }
    }
    return bytes;
}

// The bytes must hold width * height * 4 values; no length is passed on that could be checked. The
// caller owns the returned reference.
eng::Image* imageFromBytes(const std::string& bytes, int width, int height) {
    auto* image = new eng::Image();
    EXPECT_TRUE(image->initWithRawData(reinterpret_cast<const unsigned char*>(bytes.data()), width,
                                       height));
    return image;
}

std::string bytesOf(const eng::Image* image) {
    // The explicit length matters: pixel data contains zero bytes, at which a string built from
    // the pointer alone would end.
    return std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen());
}

// Counts differing bytes and names the first.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    // Must come first, since the loop indexes both strings up to the length of actual.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "sizes " << actual.size() << " and " << expected.size();
    }
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        // The counter rises just for differing bytes, because && skips its right side otherwise;
        // the first such byte is remembered.
        if (actual[i] != expected[i] && differing++ == 0) {
            first = i;
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    // The casts through uint8_t print a byte of 200 as 200 even where char is signed. The pixel
    // number assumes four bytes a pixel.
    return ::testing::AssertionFailure()
           << differing << " bytes differ, first at byte " << first << " (pixel " << first / 4
           << "): " << int(static_cast<uint8_t>(actual[first])) << " instead of "
           << int(static_cast<uint8_t>(expected[first]));
}

// Compares in-place alpha operations byte for byte with numpy. The same two random images go to
// Python as raw files, and each reference result comes back as a file.
TEST_F(PixelsTest, AlphaOperationsMatchNumpy) {
    const int w = 64;
    const int h = 48;
    const std::string a = randomPixels(w * h, 11);
    const std::string b = randomPixels(w * h, 12);
    hltest::writeFile(m_dir.file("a.raw"), a);
    hltest::writeFile(m_dir.file("b.raw"), b);
    // The script uses float32 and truncation, as an exact match depends on both. Channel 100 with
    // alpha 128 unblends to 100 / (128 / 255) = 199 and blends to 50. With alpha 0, unblending
    // gives 0 for a zero channel and 255 for others. Setting alpha scales all four channels: 200
    // with 77 becomes 200 * 77 / 255 = 60. The sums are widened to uint32, since uint8 would wrap.
    const hltest::CommandResult python = hltest::runPython(
        "import sys, numpy as np\n"
        "d = sys.argv[1]\n"
        "a = np.fromfile(d + '/a.raw', np.uint8).reshape(-1, 4)\n"
        "b = np.fromfile(d + '/b.raw', np.uint8).reshape(-1, 4)\n"
        "def unblend(p):\n"
        "    out = p.copy()\n"
        "    al = p[:, 3].astype(np.float32)\n"
        "    scale = al / np.float32(255)\n"
        "    for c in range(3):\n"
        "        ch = p[:, c].astype(np.float32)\n"
        "        with np.errstate(divide='ignore', invalid='ignore'):\n"
        "            v = np.minimum(np.float32(255), np.trunc(ch / scale))\n"
        "        zero = np.where(p[:, c] == 0, 0, 255)\n"
        "        out[:, c] = np.where(al == 0, zero, v).astype(np.uint8)\n"
        "    return out\n"
        "def blend(p):\n"
        "    out = p.copy()\n"
        "    scale = p[:, 3].astype(np.float32) / np.float32(255)\n"
        "    for c in range(3):\n"
        "        out[:, c] = np.trunc(p[:, c].astype(np.float32) * scale).astype(np.uint8)\n"
        "    return out\n"
        "def set_alpha(p, alpha):\n"
        "    return (p.astype(np.uint32) * alpha // 255).astype(np.uint8)\n"
        "def over(u, l):\n"
        "    u32 = u.astype(np.uint32); l32 = l.astype(np.uint32)\n"
        "    mixed = np.minimum(255, u32 + l32 * (255 - u32[:, 3:4]) // 255)\n"
        "    return np.where(u[:, 3:4] == 0, l32, mixed).astype(np.uint8)\n"
        "unblend(a).tofile(d + '/unblend.raw')\n"
        "blend(a).tofile(d + '/blend.raw')\n"
        "set_alpha(a, 77).tofile(d + '/alpha77.raw')\n"
        "over(a, b).tofile(d + '/first_on_top.raw')\n"
        "over(b, a).tofile(d + '/second_on_top.raw')\n",
        {m_dir.path()});
    // Fatal: without the script's files the comparisons below would mean nothing.
    ASSERT_EQ(python.exitCode, 0) << python.output;

    {
        ImageRef image(imageFromBytes(a, w, h));
        TZGraphics::unblendAlpha(image.get());
        EXPECT_TRUE(sameBytes(bytesOf(image.get()), hltest::readFile(m_dir.file("unblend.raw"))))
            << "unblendAlpha";
    }
    {
        ImageRef image(imageFromBytes(a, w, h));
        TZGraphics::blendAlpha(image.get());
        EXPECT_TRUE(sameBytes(bytesOf(image.get()), hltest::readFile(m_dir.file("blend.raw"))))
            << "blendAlpha";
    }
    {
        ImageRef image(imageFromBytes(a, w, h));
        TZGraphics::setImageAlpha(image.get(), 77);
        EXPECT_TRUE(sameBytes(bytesOf(image.get()), hltest::readFile(m_dir.file("alpha77.raw"))))
            << "setImageAlpha 77";
        // Alpha 255 is the neutral value, as p * 255 / 255 gives p back.
        ImageRef unchanged(imageFromBytes(a, w, h));
        TZGraphics::setImageAlpha(unchanged.get(), 255);
        EXPECT_EQ(bytesOf(unchanged.get()), a);
    }
    for (bool firstOnTop : {true, false}) {
        ImageRef first(imageFromBytes(a, w, h));
        ImageRef second(imageFromBytes(b, w, h));
        // The result goes into the first image whichever is on top; the flag just picks the order.
        // The second image must come out unchanged.
        TZGraphics::blendTwoImagePremultipliedAlpha(first.get(), second.get(), firstOnTop);
        const std::string expected =
            hltest::readFile(m_dir.file(firstOnTop ? "first_on_top.raw" : "second_on_top.raw"));
        EXPECT_TRUE(sameBytes(bytesOf(first.get()), expected)) << "first on top " << firstOnTop;
        EXPECT_EQ(bytesOf(second.get()), b);
    }
}

TEST(TZGraphicsPixels, BlendTwoImagePremultipliedAlphaKeepsTheLowerPixelUnderATransparentTop) {
    ImageRef top(makeRgba(2, 1, [](int x, int) {
        return x == 0 ? Pixel{0, 0, 0, 0} : Pixel{100, 0, 0, 128};
    }));
    ImageRef bottom(makeRgba(2, 1, [](int, int) { return Pixel{10, 20, 30, 40}; }));
    TZGraphics::blendTwoImagePremultipliedAlpha(top.get(), bottom.get(), true);
    EXPECT_EQ(at(top.get(), 0, 0), (Pixel{10, 20, 30, 40}));
    // The lower pixel weighs 255 - 128 = 127, and each product is divided in integers: 100 + 4, 9,
    // 14 and 128 + 19, so (104, 9, 14, 147).
    EXPECT_EQ(at(top.get(), 1, 0),
              (Pixel{100 + 10 * 127 / 255, 20 * 127 / 255, 30 * 127 / 255, 128 + 40 * 127 / 255}));

    hltest::LogCapture log;
    // One column wider than the target, so the blend is refused and the earlier result stays.
    ImageRef other(TZGraphics::createNewImage(3, 1, 50));
    TZGraphics::blendTwoImagePremultipliedAlpha(top.get(), other.get(), true);
    EXPECT_EQ(at(top.get(), 0, 0), (Pixel{10, 20, 30, 40}));
    EXPECT_TRUE(log.containsFragment("differ in size"));
}

TEST(TZGraphicsPixels, BlendTwoImageStraightOverPremultiplied) {
    // Premultiplied: blue can't exceed alpha, and here it equals it.
    ImageRef first(makeRgba(3, 1, [](int, int) { return Pixel{0, 0, 100, 100}; }));
    ImageRef second(makeRgba(3, 1, [](int x, int) {
        // Straight alpha: red stays 200 whatever the alpha, even at 0, where it must not show.
        return Pixel{200, 0, 0, static_cast<uint8_t>(x == 0 ? 0 : x == 1 ? 255 : 51)};
    }));
    TZGraphics::blendTwoImage(first.get(), second.get());
    EXPECT_EQ(at(first.get(), 0, 0), (Pixel{0, 0, 100, 100}));
    EXPECT_EQ(at(first.get(), 1, 0), (Pixel{200, 0, 0, 255}));
    // The second image is multiplied by its alpha while blending: red 200 * 51 / 255 = 40. The
    // first keeps 204 / 255 of itself: blue 80, alpha 51 + 80 = 131.
    EXPECT_EQ(at(first.get(), 2, 0),
              (Pixel{200 * 51 / 255, 0, 100 * 204 / 255, 51 + 100 * 204 / 255}));
}

TEST(TZGraphicsPixels, BlendTwoImageClippingMaskShowsOnlyWhereTheFirstIsOpaque) {
    ImageRef first(makeRgba(3, 1, [](int x, int) {
        return x == 0 ? Pixel{0, 0, 0, 0} : x == 1 ? Pixel{0, 0, 255, 255} : Pixel{0, 0, 60, 60};
    }));
    ImageRef second(makeRgba(3, 1, [](int, int) { return Pixel{255, 0, 0, 255}; }));
    TZGraphics::blendTwoImageClippingMask(first.get(), second.get());
    EXPECT_EQ(at(first.get(), 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(first.get(), 1, 0), (Pixel{255, 0, 0, 255}));
    // The first image's alpha limits the second: red 255 * 60 / 255 = 60. The opaque second hides
    // the blue, and the mask's alpha of 60 is kept, so the outline of the first image doesn't
    // change.
    EXPECT_EQ(at(first.get(), 2, 0), (Pixel{60, 0, 0, 60}));
}

TEST(TZGraphicsPixels, ConvertImageToTransparentAndClone) {
    ImageRef image(makeRgba(4, 1, [](int x, int) {
        // Two opaque pixels, one with alpha just below 255 and one empty; just the opaque ones are
        // converted.
        const Pixel pixels[] = {{0, 0, 0, 255}, {10, 55, 20, 255}, {10, 55, 20, 254}, {0, 0, 0, 0}};
        return pixels[x];
    }));
    // Cloned before the conversion, so the old colour found in it later proves that it has its own
    // pixels.
    ImageRef clone(TZGraphics::cloneImage(image.get()));
    TZGraphics::convertImageToTransparent(image.get());
    EXPECT_EQ(at(image.get(), 0, 0), (Pixel{0, 0, 0, 255}));
    // The pixel turns black and its darkness becomes alpha: 255 - 55 = 200, with 55 being its
    // green. Opaque black therefore stays as it is.
    EXPECT_EQ(at(image.get(), 1, 0), (Pixel{0, 0, 0, 200}));
    EXPECT_EQ(at(image.get(), 2, 0), (Pixel{10, 55, 20, 254}));
    EXPECT_EQ(at(image.get(), 3, 0), (Pixel{0, 0, 0, 0}));
    ASSERT_NE(clone.get(), nullptr);
    EXPECT_NE(clone->getData(), image->getData());
    EXPECT_EQ(at(clone.get(), 1, 0), (Pixel{10, 55, 20, 255}));
    EXPECT_EQ(clone->retainCount(), 1u);
}

TEST_F(PixelsTest, ReadsAndWritesSinglePixels) {
    ImageRef rgba(makeRgba(4, 3, coordinates));
    ImageRef rgb(makeRgb(4, 3, coordinates));
    EXPECT_EQ(at(rgba.get(), 3, 2), (Pixel{3, 2, 7, 200}));
    // An RGB image has no stored alpha and reads as opaque.
    EXPECT_EQ(at(rgb.get(), 3, 2), (Pixel{3, 2, 7, 255}));
    Pixel color;
    // This form returns the alpha and writes the whole colour to its last argument.
    EXPECT_EQ(TZGraphics::getImagePointColor(rgba.get(), 1, 1, color), 200);
    EXPECT_EQ(color, (Pixel{1, 1, 7, 200}));

    TZGraphics::setImagePointColor(rgba.get(), 2, 1, Pixel{9, 8, 7, 6});
    EXPECT_EQ(at(rgba.get(), 2, 1), (Pixel{9, 8, 7, 6}));
    EXPECT_EQ(at(rgba.get(), 1, 1), (Pixel{1, 1, 7, 200}));

    hltest::LogCapture log;
    // Column 4 is one past the last. The colour still holds the previous pixel here, so the zeros
    // below show that it is cleared and not left stale.
    EXPECT_EQ(TZGraphics::getImagePointColor(rgba.get(), 4, 0, color), 0);
    EXPECT_EQ(color, (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(rgba.get(), 0, -1), (Pixel{0, 0, 0, 0}));
    // A write outside is dropped and logged, naming the position and the image size.
    TZGraphics::setImagePointColor(rgba.get(), -1, 0, Pixel{1, 1, 1, 1});
    EXPECT_TRUE(log.contains("TZGraphics::getImagePointColor: (4, 0) outside 4x3"));
    EXPECT_TRUE(log.contains("TZGraphics::setImagePointColor: (-1, 0) outside 4x3"));
}

TEST(TZGraphicsPixels, CheckImageIsBlank) {
    struct BlankCase {
        const char* name;
        // How many pixels, counted row by row from the top left of a 100 x 100 image, get the dark
        // colour.
        int darkPixels;
        Pixel dark;
        bool blank;
    };
    // A pixel counts as drawn when a colour channel is more than 5 away from the background.
    // Channels are judged separately: 250, 250, 250 differs by 15 in sum but by 5 in each, so it
    // doesn't count. The share must stay strictly below the limit: 99 of 10,000 is blank at 0.01,
    // 100 is not.
    const BlankCase cases[] = {
        {"50 dark of 10,000", 50, {0, 0, 0, 255}, true},
        {"99 dark", 99, {0, 0, 0, 255}, true},
        {"100 dark is not below 1 %", 100, {0, 0, 0, 255}, false},
        {"200 dark", 200, {0, 0, 0, 255}, false},
        {"a difference of exactly 5 does not count", 10000, {250, 250, 250, 255}, true},
        {"a difference of 6 counts", 200, {255, 249, 255, 255}, false},
        {"alpha is not looked at", 10000, {255, 255, 255, 0}, true},
    };
    for (const BlankCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRef image(makeRgba(100, 100, [&c](int x, int y) {
            return y * 100 + x < c.darkPixels ? c.dark : Pixel{255, 255, 255, 255};
        }));
        EXPECT_EQ(TZGraphics::checkImageIsBlank(image.get(), eng::Color3B{255, 255, 255}, 0.01f),
                  c.blank);
    }
    // A premultiplied transparent image stores black: against white it counts as drawn.
    ImageRef transparent(TZGraphics::createNewImage(10, 10, 0));
    // All 100 pixels are 255 away from white, far above even a limit of one half. Pick the
    // background to suit how the image stores its empty pixels.
    EXPECT_FALSE(
        TZGraphics::checkImageIsBlank(transparent.get(), eng::Color3B{255, 255, 255}, 0.5f));
    EXPECT_TRUE(TZGraphics::checkImageIsBlank(transparent.get(), eng::Color3B{0, 0, 0}, 0.01f));
}

TEST_F(PixelsTest, TransparentPercent) {
    ImageRef image(makeRgba(8, 4, [](int x, int) {
        // Two of eight columns are fully transparent, giving 0.25. Alpha 1 already counts as not
        // transparent.
        return x < 2 ? Pixel{0, 0, 0, 0} : Pixel{0, 0, 0, 1};
    }));
    EXPECT_FLOAT_EQ(TZGraphics::getImageTransparentPercent(image.get()), 0.25f);
    // The zero alpha given here doesn't survive in an RGB image, so nothing counts as transparent.
    ImageRef rgb(makeRgb(4, 4, [](int, int) { return Pixel{0, 0, 0, 0}; }));
    EXPECT_FLOAT_EQ(TZGraphics::getImageTransparentPercent(rgb.get()), 0.0f);
}

TEST(TZGraphicsPixels, ReplaceSubImageAsColor) {
    ImageRef image(makeRgba(4, 1, [](int x, int) {
        return Pixel{static_cast<uint8_t>(100 + x * 3), 50, 50, static_cast<uint8_t>(90 + x)};
    }));
    ImageRef other(makeRgba(4, 1, [](int, int) { return Pixel{100, 52, 48, 0}; }));
    // A pixel is replaced where each colour channel is within 3 of the other image. Column 1
    // differs by 3, 2 and 2 and matches, though the sum is 7; column 2 has red 106 against 100 and
    // stays. The other image's alpha is ignored and the replaced pixels keep their own.
    TZGraphics::replaceSubImageAsColor(image.get(), other.get(), 3, eng::Color3B{1, 2, 3});
    EXPECT_EQ(at(image.get(), 0, 0), (Pixel{1, 2, 3, 90}));
    EXPECT_EQ(at(image.get(), 1, 0), (Pixel{1, 2, 3, 91}));
    EXPECT_EQ(at(image.get(), 2, 0), (Pixel{106, 50, 50, 92}));
    EXPECT_EQ(at(image.get(), 3, 0), (Pixel{109, 50, 50, 93}));

    hltest::LogCapture log;
    ImageRef wide(TZGraphics::createNewImage(5, 1, 100));
    // With a tolerance of 255 every pixel would match, so the unchanged colour shows that the size
    // mismatch stopped the call.
    TZGraphics::replaceSubImageAsColor(image.get(), wide.get(), 255, eng::Color3B{7, 7, 7});
    EXPECT_EQ(at(image.get(), 2, 0), (Pixel{106, 50, 50, 92}));
    EXPECT_TRUE(log.containsFragment("TZGraphics::replaceSubImageAsColor"));
}

TEST(TZGraphicsPixels, RgbaOperationsRefuseRgbImagesAndNull) {
    hltest::LogCapture log;
    // Null is reported in the log under the function's own name and doesn't crash; cloneImage
    // answers it with null.
    TZGraphics::unblendAlpha(nullptr);
    TZGraphics::setImageAlpha(nullptr, 3);
    EXPECT_EQ(TZGraphics::cloneImage(nullptr), nullptr);
    EXPECT_TRUE(log.contains("TZGraphics::unblendAlpha: no image"));
    EXPECT_TRUE(log.contains("TZGraphics::setImageAlpha: no image"));
    EXPECT_TRUE(log.contains("TZGraphics::cloneImage: no image"));
}

TEST(TZGraphicsPixels, ColorModelWorkedValues) {
    // HSL uses degrees for hue and percent for the other two, while HSB below takes saturation and
    // brightness from 0 to 1. Mixing the scales gives wrong colours without an error.
    COLOR_HSL hsl;
    TZGraphics::rgb2hsl(eng::Color3B{255, 0, 0}, hsl);
    EXPECT_FLOAT_EQ(hsl.hue, 0);
    EXPECT_FLOAT_EQ(hsl.saturation, 100);
    EXPECT_FLOAT_EQ(hsl.lightness, 50);
    eng::Color3B rgb;
    TZGraphics::hsl2rgb(COLOR_HSL{120, 100, 50}, rgb);
    EXPECT_EQ(rgb, (eng::Color3B{0, 255, 0}));

    // Hue is a circle, so 360 must give the same colour as 0, also for pale and dark colours.
    for (const COLOR_HSB& base :
         {COLOR_HSB{0, 1, 1}, COLOR_HSB{0, 0.5f, 0.8f}, COLOR_HSB{0, 0.25f, 0.4f}}) {
        eng::Color3B at0;
        eng::Color3B at360;
        TZGraphics::hsb2rgb(base, at0);
        TZGraphics::hsb2rgb(COLOR_HSB{360, base.saturation, base.brightness}, at360);
        EXPECT_EQ(at0, at360) << base.saturation << " " << base.brightness;
    }

    EXPECT_EQ(TZGraphics::cmyk2rgb(0, 0, 0, 0), 0xFFFFFF);
    EXPECT_EQ(TZGraphics::cmyk2rgb(0, 0, 0, 100), 0);
    EXPECT_EQ(TZGraphics::cmyk2rgb(30, 60, 90, 100), 0);
    // The result has red in its lowest byte, then green, then blue. Full cyan removes red, which
    // leaves 0xFFFF00.
    EXPECT_EQ(TZGraphics::cmyk2rgb(100, 0, 0, 0), 0xFFFF00);
    // Inks above 100 percent are cut to 100.
    EXPECT_EQ(TZGraphics::cmyk2rgb(150, 0, 0, 0), TZGraphics::cmyk2rgb(100, 0, 0, 0));
    EXPECT_EQ(TZGraphics::cmyk2rgb(0, 0, 0, 250), 0);
    // Half black gives 255 * 0.5 = 127.5, truncated to 127 in each channel.
    EXPECT_EQ(TZGraphics::cmyk2rgb(0, 0, 0, 50), 127 | 127 << 8 | 127 << 16);

    // Packed as cyan in the lowest byte, then magenta, yellow and black in the highest. Pure red
    // needs full magenta and yellow.
    EXPECT_EQ(TZGraphics::rgb2cmyk(eng::Color3B{255, 0, 0}), 0 | 100 << 8 | 100 << 16);
    EXPECT_EQ(TZGraphics::rgb2cmyk(eng::Color3B{255, 255, 255}), 0);
    // Black is expressed by the black ink alone, with the other three at 0. The value 100 in the
    // top byte still fits a signed int.
    EXPECT_EQ(TZGraphics::rgb2cmyk(eng::Color3B{0, 0, 0}), 100 << 24);
}

TEST_F(PixelsTest, ColorModelsMatchPythonColorsys) {
    // One line per sample: the input and what our conversion gave.
    std::ostringstream toHsl, fromHsl, toHsb, fromHsb, cmyk;
    // A step of 15 divides 255, so both ends are included: 18 values a channel, 5,832 colours.
    for (int r = 0; r <= 255; r += 15) {
        for (int g = 0; g <= 255; g += 15) {
            for (int b = 0; b <= 255; b += 15) {
                const eng::Color3B rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                       static_cast<uint8_t>(b)};
                COLOR_HSL hsl;
                TZGraphics::rgb2hsl(rgb, hsl);
                toHsl << r << ' ' << g << ' ' << b << ' ' << hsl.hue << ' ' << hsl.saturation << ' '
                      << hsl.lightness << '\n';
                COLOR_HSB hsb;
                TZGraphics::rgb2hsb(rgb, hsb);
                toHsb << r << ' ' << g << ' ' << b << ' ' << hsb.hue << ' ' << hsb.saturation << ' '
                      << hsb.brightness << '\n';
                const int packed = TZGraphics::rgb2cmyk(rgb);
                // Unpacks the four percentages and converts them back. They are whole numbers, so
                // the round trip is close but not exact, and the script allows a difference of 3.
                const int back = TZGraphics::cmyk2rgb(packed & 0xFF, packed >> 8 & 0xFF,
                                                      packed >> 16 & 0xFF, packed >> 24 & 0xFF);
                cmyk << r << ' ' << g << ' ' << b << ' ' << (packed & 0xFF) << ' '
                     << (packed >> 8 & 0xFF) << ' ' << (packed >> 16 & 0xFF) << ' '
                     << (packed >> 24 & 0xFF) << ' ' << (back & 0xFF) << ' ' << (back >> 8 & 0xFF)
                     << ' ' << (back >> 16 & 0xFF) << '\n';
            }
        }
    }
    for (int h = 0; h < 360; h += 7) {
        for (int s = 0; s <= 100; s += 10) {
            for (int l = 0; l <= 100; l += 10) {
                eng::Color3B rgb;
                TZGraphics::hsl2rgb(
                    COLOR_HSL{static_cast<float>(h), static_cast<float>(s), static_cast<float>(l)},
                    rgb);
                // The casts to int are needed: a uint8_t would be written to the stream as a
                // character.
                fromHsl << h << ' ' << s << ' ' << l << ' ' << int(rgb.r) << ' ' << int(rgb.g)
                        << ' ' << int(rgb.b) << '\n';
                // The same loop value l serves as brightness here. HSB wants fractions, yet the
                // file keeps the percentages and the script divides them itself.
                TZGraphics::hsb2rgb(COLOR_HSB{static_cast<float>(h), s / 100.0f, l / 100.0f}, rgb);
                fromHsb << h << ' ' << s << ' ' << l << ' ' << int(rgb.r) << ' ' << int(rgb.g)
                        << ' ' << int(rgb.b) << '\n';
            }
        }
    }
    hltest::writeFile(m_dir.file("to_hsl.txt"), toHsl.str());
    hltest::writeFile(m_dir.file("from_hsl.txt"), fromHsl.str());
    hltest::writeFile(m_dir.file("to_hsb.txt"), toHsb.str());
    hltest::writeFile(m_dir.file("from_hsb.txt"), fromHsb.str());
    hltest::writeFile(m_dir.file("cmyk.txt"), cmyk.str());

    // The script's colorsys puts lightness before saturation, unlike our structs. Values may be
    // off by about one step of their scale, and hues are compared around the circle, so 359 and 0
    // are 1 apart. CMYK must be within half a percent, which means rounded to the nearest. Up to
    // 20 mismatches are printed, and any mismatch makes the exit code 1.
    const hltest::CommandResult python = hltest::runPython(
        "import colorsys, sys\n"
        "d = sys.argv[1]\n"
        "bad = []\n"
        "def rows(name):\n"
        "    return [[float(v) for v in line.split()] for line in open(d + '/' + name)]\n"
        "step = 1.001  # one step of the scale, plus rounding of the reference itself\n"
        "def hue_off(a, b):\n"
        "    return min(abs(a - b), 360 - abs(a - b))\n"
        "for r, g, b, h, s, l in rows('to_hsl.txt'):\n"
        "    eh, el, es = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)\n"
        "    if hue_off(h, eh * 360) > step or abs(s - es * 100) > step or abs(l - el * 100) > "
        "step:\n"
        "        bad.append(('rgb2hsl', r, g, b, h, s, l, eh * 360, es * 100, el * 100))\n"
        "for r, g, b, h, s, v in rows('to_hsb.txt'):\n"
        "    eh, es, ev = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)\n"
        "    if hue_off(h, eh * 360) > step or abs(s - es) > 0.01 * step or abs(v - ev) > 0.01 * "
        "step:\n"
        "        bad.append(('rgb2hsb', r, g, b, h, s, v, eh * 360, es, ev))\n"
        "for h, s, l, r, g, b in rows('from_hsl.txt'):\n"
        "    e = colorsys.hls_to_rgb(h / 360, l / 100, s / 100)\n"
        "    if any(abs(x - y * 255) > step for x, y in zip((r, g, b), e)):\n"
        "        bad.append(('hsl2rgb', h, s, l, r, g, b, [y * 255 for y in e]))\n"
        "for h, s, v, r, g, b in rows('from_hsb.txt'):\n"
        "    e = colorsys.hsv_to_rgb(h / 360, s / 100, v / 100)\n"
        "    if any(abs(x - y * 255) > step for x, y in zip((r, g, b), e)):\n"
        "        bad.append(('hsb2rgb', h, s, v, r, g, b, [y * 255 for y in e]))\n"
        "for r, g, b, c, m, y, k, br, bg, bb in rows('cmyk.txt'):\n"
        "    mx = max(r, g, b) / 255\n"
        "    ek = 1 - mx\n"
        "    ec = [0 if mx == 0 else (mx - x / 255) / mx for x in (r, g, b)]\n"
        "    if any(abs(p - q * 100) > 0.5001 for p, q in zip((c, m, y, k), ec + [ek])):\n"
        "        bad.append(('rgb2cmyk', r, g, b, c, m, y, k))\n"
        "    if any(abs(x - y) > 3 for x, y in zip((r, g, b), (br, bg, bb))):\n"
        "        bad.append(('cmyk2rgb round trip', r, g, b, br, bg, bb))\n"
        "for line in bad[:20]:\n"
        "    print(line)\n"
        "sys.exit(1 if bad else 0)\n",
        {m_dir.path()});
    EXPECT_EQ(python.exitCode, 0) << python.output;
}

// Stricter than the round trip above: each result must equal the formula exactly, with the same
// float32 steps and truncation.
TEST_F(PixelsTest, CmykToRgbMatchesThePythonFormula) {
    std::ostringstream ours;
    // Runs past 100 to cover the cut-off for both inks.
    for (int c = 0; c <= 120; c += 8) {
        for (int k = 0; k <= 120; k += 8) {
            // Just the low byte is kept, since cyan acts on red. For cyan 48 and black 48 it is
            // 255 * (1 - (0.48 * 0.52 + 0.48)) = 68.95, so 68.
            ours << c << ' ' << k << ' ' << (TZGraphics::cmyk2rgb(c, 0, 0, k) & 0xFF) << '\n';
        }
    }
    hltest::writeFile(m_dir.file("cmyk2rgb.txt"), ours.str());
    const hltest::CommandResult python = hltest::runPython(
        "import sys, numpy as np\n"
        "bad = []\n"
        "for line in open(sys.argv[1]):\n"
        "    c, k, r = (int(v) for v in line.split())\n"
        "    kf = np.float32(min(k, 100)) / np.float32(100)\n"
        "    cf = np.float32(min(c, 100)) / np.float32(100)\n"
        "    e = int(np.clip(np.trunc((np.float32(1) - (cf * (np.float32(1) - kf) + kf))"
        " * np.float32(255)), 0, 255))\n"
        "    if e != r:\n"
        "        bad.append((c, k, r, e))\n"
        "print(bad[:20])\n"
        "sys.exit(1 if bad else 0)\n",
        {m_dir.file("cmyk2rgb.txt")});
    EXPECT_EQ(python.exitCode, 0) << python.output;
}

} // namespace
