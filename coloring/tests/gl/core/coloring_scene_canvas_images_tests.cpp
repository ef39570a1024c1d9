// Canvas images on the headless GL context: the flattened picture against the screen and
// upright, its ground, the GPU scale-down against Pillow's area resampling, the avatar window,
// fitting images to the canvas, the line art with its thin holes closed (against the literal
// whole-mask algorithm), the paint-copy reference and the collaborative base.

#include "coloring/tests/gl/canvas_setup_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "engine/gl/draw_feedback_check.h"
#include "engine/gl/texture2d.h"
#include "layers/coloring_canvas_drawing.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "paint/canvas/tz_canvas.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using canvastest::CanvasSetUpTest;
using replaytest::commands;

// Both sides are four times those of the 192 x 256 thumbnail asked for below, so each thumbnail
// pixel stands for a whole 4 x 4 block of the canvas and no block is cut at an edge.
constexpr int kWidth = 768;
constexpr int kHeight = 1024;
constexpr const char* kLineArt = "imgs/coloring/velmara/draw/001.png";
constexpr const char* kSticker = "imgs/coloring/topper/big/001.png";

// The fill value goes into all four bytes of a pixel, alpha included: 0 gives a fully transparent
// image and 255 opaque white. The new image comes with a reference that adopted takes over, so no
// release is needed here.
eng::Ref<eng::Image> newImage(int width, int height, uint8_t fill = 0) {
    return eng::adopted(TZGraphics::createNewImage(width, height, fill));
}

// Pixels are overwritten, not blended, which is how holes are cut with a transparent colour.
// Colours are premultiplied, and right and bottom edges are exclusive. The rectangle is not
// clipped here, so callers keep it inside the image.
void paintRect(eng::Image* image, int left, int top, int width, int height,
               const eng::Color4B& color) {
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            TZGraphics::setImagePointColor(image, x, y, color);
        }
    }
}

struct Difference {
    int max = 0;
    double mean = 0;
};

Difference difference(const eng::Image* a, const eng::Image* b) {
    Difference d;
    if (a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight()) {
        // 256 is one more than two bytes can differ by, so images of different sizes fail whatever
        // tolerance a test puts on max. The mean stays 0 in that case, so max has to be checked to
        // notice it.
        d.max = 256;
        return d;
    }
    // Only the first image's length is read. Equal width and height are taken to mean equal
    // length, so both images need the same bytes per pixel and at least one pixel.
    const size_t bytes = a->getDataLen();
    long long sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const int delta = std::abs(int(a->getData()[i]) - int(b->getData()[i]));
        d.max = std::max(d.max, delta);
        sum += delta;
    }
    d.mean = static_cast<double>(sum) / static_cast<double>(bytes);
    return d;
}

// The sizes and lengths are compared first, and the short circuit keeps memcmp from reading past
// the end of the shorter buffer.
bool sameBytes(const eng::Image* a, const eng::Image* b) {
    return a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           a->getDataLen() == b->getDataLen() &&
           std::memcmp(a->getData(), b->getData(), a->getDataLen()) == 0;
}

// The line cleaning as the picture's rule states it, copying the whole mask once per region:
// the reference the bounded form must equal.
void closeHolesWholeMask(eng::Image* art, eng::Image* mask) {
    const int width = art->getWidth();
    const int height = art->getHeight();
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    // A mask alpha of 0 means that no region still standing covers the pixel. The scan and the
    // last pass both rely on this, so leftovers from an earlier use have to go first.
    std::memset(mask->getData(), 0, bytes);
    std::vector<unsigned char> backup(bytes, 0);
    TZStack<TZPoint> stack;
    std::vector<unsigned char> visited(static_cast<size_t>(width) * height);
    auto alpha = [width](const eng::Image* image, int x, int y) {
        return image->getData()[(static_cast<size_t>(y) * width + x) * 4 + 3];
    };
    // Tells whether the latest fill was too small to keep. Such a fill is undone only when the
    // next seed turns up, so a small region found last in the scan stays in the mask and remains
    // open. The bounded form has to match that too.
    bool small = false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A seed is a fully transparent pixel, not yet covered, whose right and lower
            // neighbours both have alpha below 80. A hole one pixel wide or high between opaque
            // lines therefore never starts a fill: in a 5 x 1 hole every lower neighbour is
            // opaque. The last column and row cannot seed, which also keeps x + 1 and y + 1 inside
            // the image.
            if (alpha(mask, x, y) != 0 || alpha(art, x, y) != 0 || x >= width - 1 ||
                alpha(art, x + 1, y) >= 80 || y >= height - 1 || alpha(art, x, y + 1) >= 80) {
                continue;
            }
            // After a small fill the backup still holds the mask from before it, so copying it
            // back undoes the fill and leaves the backup right for the next one. After a kept fill
            // the mask itself is the new state to save. Either way this must come before the fill
            // below.
            if (small) {
                std::memcpy(mask->getData(), backup.data(), bytes);
            } else {
                std::memcpy(backup.data(), mask->getData(), bytes);
            }
            // The fill reports the bounds of the region it covered here, and the size rule below
            // judges those bounds, not the number of pixels filled.
            eng::Rect rect;
            TZGraphics::floodFillBorderColor(art, nullptr, mask, eng::Point(float(x), float(y)),
                                             eng::Color4B{0, 0, 0, 255}, stack, visited.data(),
                                             rect);
            // A region needs at least two pixels each way and bounds of nine or more. A 2 x 2 hole
            // gives 4 and is dropped, 2 x 5 gives 10 and stays, and 3 x 3 gives exactly 9 and
            // stays.
            small = rect.size.width < 2 || rect.size.height < 2 ||
                    rect.size.width * rect.size.height < 9;
        }
    }
    // Whatever the kept regions do not cover turns opaque black, whatever its alpha was. This
    // closes the thin holes that never seeded together with the small ones that were undone.
    for (size_t i = 0; i < bytes; i += 4) {
        if (mask->getData()[i + 3] == 0) {
            const unsigned char black[4] = {0, 0, 0, 255};
            std::memcpy(art->getData() + i, black, 4);
        }
    }
}

// Both forms on copies of the line art; true when their outputs are byte for byte the same.
bool boundedEqualsWholeMask(const eng::Image* art, eng::Image** bounded = nullptr) {
    // Each form changes its image in place, so both work on clones and the caller's line art stays
    // as it was.
    eng::Ref<eng::Image> literal = eng::adopted(TZGraphics::cloneImage(art));
    eng::Ref<eng::Image> fast = eng::adopted(TZGraphics::cloneImage(art));
    eng::Ref<eng::Image> mask = newImage(art->getWidth(), art->getHeight());
    // The literal form runs first and leaves its regions in the mask that the bounded form is then
    // given. The comparison thus also covers a mask that does not start out blank, as well as an
    // empty visited buffer.
    closeHolesWholeMask(literal.get(), mask.get());
    TZStack<TZPoint> stack;
    std::vector<unsigned char> visited;
    ColoringScene::closeThinLineArtHoles(fast.get(), mask.get(), stack, visited);
    if (bounded) {
        *bounded = fast.get();
        // The local reference ends with this function, so the caller gets one of its own and has
        // to adopt it.
        fast->retain();
    }
    return sameBytes(literal.get(), fast.get());
}

// A 60 x 48 line art, opaque black but for the holes of the listed sizes and two large regions,
// one at the top left and one filling the bottom (found last in the scan).
struct Hole {
    // The top left corner and size in pixels, with y counted from the top row.
    int x, y, width, height;
    // True when the hole must still be transparent after the cleaning, false when it must have
    // become opaque black.
    bool kept;
};
// The first three holes are one pixel thin and never seed. The 2 x 2 one seeds but is too small,
// and the 3 x 3 one is the smallest square that stays. The large last region gives the scan a seed
// after the small hole, and that seed is what gets the small fill undone.
const std::vector<Hole> kHoles = {
    {20, 4, 1, 1, false}, {26, 4, 1, 5, false}, {32, 4, 5, 1, false},  {40, 4, 2, 2, false},
    {48, 4, 3, 3, true},  {2, 2, 14, 12, true}, {2, 20, 56, 26, true},
};

eng::Ref<eng::Image> holesLineArt() {
    eng::Ref<eng::Image> art = newImage(60, 48);
    paintRect(art.get(), 0, 0, 60, 48, eng::Color4B{0, 0, 0, 255});
    for (const Hole& hole : kHoles) {
        paintRect(art.get(), hole.x, hole.y, hole.width, hole.height, eng::Color4B{0, 0, 0, 0});
    }
    return art;
}

class CanvasImages : public CanvasSetUpTest {
protected:
    // The feedback check is a global switch. Turning it off here covers tests that leave it on and
    // those that a failed assertion ends early, so it does not carry over into the next test.
    ~CanvasImages() override { eng::DrawFeedbackCheck::setEnabled(false); }

    // A 768 x 1024 picture 1 whose line art is `art` (transparent when null), the canvas at
    // scale 1 over the whole frame, so that world points are canvas points.
    ColoringScene* openPicture(eng::Image* art = nullptr) {
        eng::Ref<eng::Image> blank = newImage(kWidth, kHeight);
        // The file has to be in place before the scene opens, so that the scene finds this line
        // art under the path and not an earlier one.
        writeImage(kLineArt, art ? art : blank.get());
        ColoringScene* scene = openScene(1);
        // The tests name pixels by fixed positions, which mean something only on a canvas of this
        // size. A smaller line art does not change it, as the 60 x 48 one shows.
        EXPECT_FLOAT_EQ(scene->canvasSize.width, kWidth);
        EXPECT_FLOAT_EQ(scene->canvasSize.height, kHeight);
        // Start-up's zoom to fit stops, so the layer stays where the test puts it.
        scene->coloringLayer->stopAllActions();
        scene->coloringLayer->setScale(1);
        scene->coloringLayer->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        return scene;
    }

    // The default layer takes the image (rows top first) and the compositor draws it.
    static void paintDefaultLayer(ColoringScene* scene, eng::Image* image) {
        // A failed assertion returns from this helper only and the calling test goes on, so later
        // pixel checks may fail as a consequence of it.
        ASSERT_TRUE(ColoringScene::uploadPictureToCanvas(scene->defaultCanvas, image));
        // The upload changes the canvas behind the compositor's back, so the compositor is told
        // that its layers need drawing again.
        scene->layersRenderSprite->setCanvasLayersIsDirty();
    }

    void copyPackaged(const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(m_root + name).parent_path());
        std::filesystem::copy_file(HUELINE_PACKAGED_RES "/" + name, m_root + name,
                                   std::filesystem::copy_options::overwrite_existing);
        // File lookups are cached, so an answer from before the copy is dropped and the name is
        // looked up afresh.
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }

    // Everything the flattening draws, each part asymmetric: an L of line art at the top
    // left, a paint-copy reference, a paper tile, a turned background photo off the centre, a
    // red block on the default layer at the top right and a turned sticker low on the left.
    ColoringScene* openRichPicture() {
        eng::Ref<eng::Image> art = newImage(kWidth, kHeight);
        // The bar covers x 40 to 299 and the stem below it y 40 to 399. The checks at (290, 45)
        // and (45, 300) fall on these two arms, and a picture flipped either way would miss them.
        paintRect(art.get(), 40, 40, 260, 16, eng::Color4B{0, 0, 0, 255});
        paintRect(art.get(), 40, 40, 16, 360, eng::Color4B{0, 0, 0, 255});
        eng::Ref<eng::Image> tile = newImage(64, 64);
        paintRect(tile.get(), 0, 0, 64, 8, eng::Color4B{20, 16, 10, 40});
        paintRect(tile.get(), 0, 0, 6, 30, eng::Color4B{10, 20, 30, 50});
        writeImage("imgs/coloring/paperTile.png", tile.get());
        eng::Ref<eng::Image> photo = newImage(300, 200);
        paintRect(photo.get(), 0, 0, 300, 200, eng::Color4B{40, 160, 70, 255});
        paintRect(photo.get(), 0, 0, 300, 30, eng::Color4B{250, 230, 20, 255});
        writeImage("photo.png", photo.get());
        eng::Ref<eng::Image> copy = newImage(200, 400);
        paintRect(copy.get(), 0, 0, 200, 400, eng::Color4B{0, 0, 120, 255});
        paintRect(copy.get(), 0, 0, 60, 60, eng::Color4B{220, 0, 0, 255});
        writeImage("copy.png", copy.get());
        copyPackaged(kSticker);

        ColoringScene* scene = openPicture(art.get());
        // Puts the line art just written on its own layer canvas, so that the screen and the
        // flattened picture both have it.
        scene->initCanvasLine();
        eng::Ref<eng::Image> paint = newImage(kWidth, kHeight);
        paintRect(paint.get(), 500, 50, 200, 200, eng::Color4B{230, 20, 20, 255});
        // Premultiplied half-transparent green: 64 at alpha 128 is a full colour of about 127. It
        // brings blending into the comparison, where opaque blocks alone would hide a wrong blend
        // mode.
        paintRect(paint.get(), 100, 600, 100, 100, eng::Color4B{0, 64, 0, 128});
        paintDefaultLayer(scene, paint.get());

        scene->paintCopySprite = TZSprite::create();
        scene->coloringLayer->addChild(scene->paintCopySprite, 0);
        // The sprite must exist and be in the layer before its picture is loaded. With true the
        // picture is fitted inside the canvas: 200 x 400 is scaled by the smaller of 3.84 and
        // 2.56, giving 512 x 1024.
        scene->loadPaintCopySprite2(m_root + "copy.png", true);

        eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(m_root + "photo.png");
        scene->backgroundSprite->setTexture(texture);
        scene->backgroundSprite->setTextureRect(eng::Rect(0, 0, 300, 200));
        scene->backgroundSprite->setPosition(260, 760);
        scene->backgroundSprite->setRotation(25);
        scene->backgroundSprite->setScale(0.8f);
        scene->backgroundSprite->setVisible(true);

        TZSprite* sticker = scene->createTopper(kSticker, nullptr);
        sticker->setPosition(170, 230);
        sticker->setRotation(-30);
        return scene;
    }
};

TEST_F(CanvasImages, TheFlatPictureIsTheScreenUprightAndDrawsNothingFromItsTarget) {
    ColoringScene* scene = openRichPicture();
    // The compositor hides the layers' own sprites in its first draw.
    stepFrames(2);
    // Holds a reference of its own, because another frame is drawn and read below and then
    // compared with this one.
    eng::Ref<eng::Image> screen = eng::retained(readFrame());
    ASSERT_TRUE(screen);

    // Switched on just for the flattening, so the count covers its draws and not those of the
    // frames before it.
    eng::DrawFeedbackCheck::setEnabled(true);
    eng::Ref<eng::Image> flat = scene->getColoringImageSmall(kWidth, kHeight, false, false, 0);
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
    eng::DrawFeedbackCheck::setEnabled(false);
    ASSERT_TRUE(flat);
    const Difference d = difference(flat.get(), screen.get());
    // Up to two steps of 255 may differ in a channel. A wrong size gives 256 and fails here as
    // well.
    EXPECT_LE(d.max, 2) << saveArtefact(flat.get(), "flat") << " "
                        << saveArtefact(screen.get(), "screen");

    // Row 0 at the top: the red block near the top right, the line art's L at the top left,
    // the sticker low on the left (canvas y 230 from the bottom), white where nothing is.
    EXPECT_EQ(hltest::pixelOf(flat.get(), 600, 150), (eng::Color4B{230, 20, 20, 255}));
    EXPECT_EQ(hltest::pixelOf(flat.get(), 45, 300), (eng::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(hltest::pixelOf(flat.get(), 290, 45), (eng::Color4B{0, 0, 0, 255}));
    // Row 724 is where the stem would be if the picture were upside down: rows 40 to 399 would
    // then land on 624 to 983.
    EXPECT_NE(hltest::pixelOf(flat.get(), 45, kHeight - 300), (eng::Color4B{0, 0, 0, 255}));
    // Sprites count y from the bottom and image rows from the top, so the sticker's centre at y
    // 230 is row 794.
    const eng::Color4B sticker = hltest::pixelOf(flat.get(), 170, kHeight - 230);
    EXPECT_GT(sticker.r, 150);
    EXPECT_LT(sticker.g, 120);
    // Everything drawn came back as it was.
    EXPECT_FLOAT_EQ(scene->backgroundSprite->getRotation(), 25);
    EXPECT_FLOAT_EQ(scene->decorationLayer->getScaleY(), 1);
    EXPECT_EQ(scene->backgroundSprite->getPosition(), eng::Point(260, 760));
    stepFrame();
    // No tolerance this time: the next frame must equal the one from before the flattening to the
    // byte, so a sprite left moved, hidden or turned would show.
    EXPECT_LE(difference(readFrame(), screen.get()).max, 0);
    // The stroke canvas is left empty.
    eng::Ref<eng::Image> stroke =
        eng::adopted(scene->strokeCanvas->getCanvasImageNew(false, false));
    EXPECT_TRUE(sameBytes(stroke.get(), newImage(kWidth, kHeight).get()));
    EXPECT_TRUE(hltest::GLTest::noGLError());
}

TEST_F(CanvasImages, APhotoPaintPictureShowsItsPhotoOrElseItsDefaultLayer) {
    // The import type and the photo file are both set before the scene opens, since the scene
    // builds its photo sprite while opening.
    store()->setIntegerForKey("importType200000", 1);
    eng::Ref<eng::Image> photo = newImage(kWidth, kHeight);
    paintRect(photo.get(), 0, 0, kWidth, kHeight, eng::Color4B{30, 90, 160, 255});
    paintRect(photo.get(), 0, 0, 300, 120, eng::Color4B{240, 200, 20, 255});
    writeImage(Common::getImportFileName(200000), photo.get());
    ColoringScene* scene = openScene(200000);
    ASSERT_TRUE(scene->photoSprite);
    ASSERT_FLOAT_EQ(scene->canvasSize.width, kWidth);
    // openPicture works with picture 1 only, so its steps for holding the layer at scale 1 in the
    // middle of the frame are repeated here.
    scene->coloringLayer->stopAllActions();
    scene->coloringLayer->setScale(1);
    scene->coloringLayer->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    // The default layer is the photo's mask: a mark near its top left.
    eng::Ref<eng::Image> mask = newImage(kWidth, kHeight);
    paintRect(mask.get(), 0, 0, kWidth, kHeight, eng::Color4B{127, 127, 127, 255});
    paintRect(mask.get(), 20, 20, 100, 60, eng::Color4B{255, 0, 0, 255});
    ASSERT_TRUE(ColoringScene::uploadPictureToCanvas(scene->defaultCanvas, mask.get()));
    stepFrames(2);
    eng::Image* screen = readFrame();
    eng::DrawFeedbackCheck::setEnabled(true);
    eng::Ref<eng::Image> flat = scene->getColoringImageSmall(kWidth, kHeight, true, false, 0);
    // The default layer holds a grey mask with a red mark, so a match with the screen also shows
    // that the photo was drawn and not its mask.
    EXPECT_LE(difference(flat.get(), screen).max, 2)
        << saveArtefact(flat.get(), "flat") << " " << saveArtefact(screen, "screen");

    // With the photo hidden the flattening falls back to the default layer. The mark covers rows
    // 20 to 79, so (50, 40) is red and its mirror at row 984 must be grey, which shows that this
    // path is upright too.
    scene->photoSprite->setVisible(false);
    flat = scene->getColoringImageSmall(kWidth, kHeight, true, false, 0);
    // Read after both flattenings, so the count covers the photo path and the default layer path.
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
    EXPECT_EQ(hltest::pixelOf(flat.get(), 50, 40), (eng::Color4B{255, 0, 0, 255}));
    EXPECT_EQ(hltest::pixelOf(flat.get(), 50, kHeight - 40), (eng::Color4B{127, 127, 127, 255}));
}

TEST_F(CanvasImages, TheGroundIsTransparentWithTheClearValueElseWhite) {
    ColoringScene* scene = openPicture();
    eng::Ref<eng::Image> paint = newImage(kWidth, kHeight);
    paintRect(paint.get(), 10, 20, 30, 40, eng::Color4B{0, 0, 100, 128});
    paintDefaultLayer(scene, paint.get());
    eng::Ref<eng::Image> clear = scene->getColoringImageSmall(kWidth, kHeight, true, true, 0);
    EXPECT_EQ(hltest::pixelOf(clear.get(), 400, 500), (eng::Color4B{0, 0, 0, 0}));
    // On a transparent ground the painted bytes come back exactly, still premultiplied.
    EXPECT_EQ(hltest::pixelOf(clear.get(), 15, 25), (eng::Color4B{0, 0, 100, 128}));
    eng::Ref<eng::Image> white = scene->getColoringImageSmall(kWidth, kHeight, true, false, 0);
    EXPECT_EQ(hltest::pixelOf(white.get(), 400, 500), (eng::Color4B{255, 255, 255, 255}));
    // Premultiplied (0, 0, 100, 128) over white.
    const eng::Color4B over = hltest::pixelOf(white.get(), 15, 25);
    // White shows through by 255 - 128 = 127, so red and green are 0 + 127 and blue is 100 + 127 =
    // 227. Rounding may move these by one, while the alpha, 128 + 127, must be exactly 255.
    EXPECT_NEAR(over.r, 127, 1);
    EXPECT_NEAR(over.g, 127, 1);
    EXPECT_NEAR(over.b, 227, 1);
    EXPECT_EQ(over.a, 255);
}

TEST_F(CanvasImages, ScaledDownIsCloseToAreaResamplingAndOneColourStaysExact) {
    ColoringScene* scene = openRichPicture();
    eng::DrawFeedbackCheck::setEnabled(true);
    eng::Ref<eng::Image> full = scene->getColoringImageSmall(kWidth, kHeight, true, false, 0);
    eng::Ref<eng::Image> thumb = scene->getColoringImageSmall(192, 256, true, false, 0);
    EXPECT_EQ(eng::DrawFeedbackCheck::getOffendingDraws(), 0u);
    ASSERT_TRUE(thumb);
    ASSERT_EQ(thumb->getWidth(), 192);
    ASSERT_EQ(thumb->getHeight(), 256);
    ASSERT_TRUE(full->saveToFile(m_dir.file("full.png")));
    ASSERT_TRUE(thumb->saveToFile(m_dir.file("thumb.png")));
    // Pillow's BOX filter averages each 4 x 4 block of the full picture, the result a scale-down
    // should come near. The script prints the mean absolute difference over all pixels and four
    // channels, on the 0 to 255 scale.
    const hltest::CommandResult result = hltest::runPython(
        "import sys, numpy\n"
        "from PIL import Image\n"
        "full = Image.open(sys.argv[1]).convert('RGBA').resize((192, 256), Image.BOX)\n"
        "thumb = Image.open(sys.argv[2]).convert('RGBA')\n"
        "a = numpy.asarray(full, dtype=float)\n"
        "b = numpy.asarray(thumb, dtype=float)\n"
        "print('%.3f' % numpy.abs(a - b).mean())\n",
        {m_dir.file("full.png"), m_dir.file("thumb.png")});
    // Checked before the number is parsed, because stod throws when the output is an error message
    // and not a number.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_LT(std::stod(result.output), 3.0)
        << result.output << saveArtefact(thumb.get(), "thumb") << saveArtefact(full.get(), "full");

    // A request beyond the canvas gives the canvas size, unscaled.
    eng::Ref<eng::Image> large = scene->getColoringImageSmall(2000, 3000, true, false, 0);
    ASSERT_TRUE(large);
    EXPECT_TRUE(sameBytes(large.get(), full.get()));

    // The first scene is let go before a second one opens. The images taken from it have their own
    // references and stay valid.
    releaseScene();
    scene = openPicture();
    eng::Ref<eng::Image> solid = newImage(kWidth, kHeight);
    paintRect(solid.get(), 0, 0, kWidth, kHeight, eng::Color4B{200, 40, 90, 255});
    paintDefaultLayer(scene, solid.get());
    // Averaging equal pixels must give the same value back, so a one-colour picture allows no
    // rounding drift at all. It is opaque, so neither ground may show through and both must give
    // the same bytes.
    for (bool transparent : {false, true}) {
        eng::Ref<eng::Image> small = scene->getColoringImageSmall(192, 256, true, transparent, 0);
        eng::Ref<eng::Image> expected = newImage(192, 256);
        paintRect(expected.get(), 0, 0, 192, 256, eng::Color4B{200, 40, 90, 255});
        EXPECT_TRUE(sameBytes(small.get(), expected.get())) << saveArtefact(small.get(), "solid");
    }
}

TEST_F(CanvasImages, TheAvatarFrameIsTheCentredWindow) {
    ColoringScene* scene = openRichPicture();
    eng::Ref<eng::Image> full = scene->getColoringImageSmall(kWidth, kHeight, true, true, 0);
    eng::Ref<eng::Image> window = scene->getColoringImageAvatarFrame(true, 128, 150);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->getWidth(), 128);
    ASSERT_EQ(window->getHeight(), 150);
    eng::Ref<eng::Image> expected = newImage(128, 150);
    // The window's corner is ((768 - 128) / 2, (1024 - 150) / 2) = (320, 437). Equal bytes mean
    // that the window is cut from the full picture at scale 1, not scaled to fit.
    TZGraphics::copyImage(expected.get(), full.get(), 0, 0, (kWidth - 128) / 2, (kHeight - 150) / 2,
                          128, 150);
    EXPECT_TRUE(sameBytes(window.get(), expected.get()));
}

// The fitted image as the rule gives it, pixel by pixel.
eng::Color4B fittedPixel(const eng::Image* source, int canvasWidth, int canvasHeight, int frame,
                         const eng::Color4B& surround, int x, int y) {
    // Negative when the image is larger than the canvas, and the division drops the fraction
    // towards zero. A width of 55 on 40 gives -7, so canvas column 0 shows source column 7. A
    // width of 21 gives 9, leaving 9 columns on the left and 10 on the right.
    const int left = (canvasWidth - source->getWidth()) / 2;
    const int top = (canvasHeight - source->getHeight()) / 2;
    // The visible part is the image clipped to the canvas. The frame follows this part and not the
    // image's own edges, so an image larger than the canvas still gets its frame along the canvas
    // border.
    const int visibleLeft = std::max(left, 0);
    const int visibleTop = std::max(top, 0);
    const int visibleRight = std::min(left + source->getWidth(), canvasWidth);
    const int visibleBottom = std::min(top + source->getHeight(), canvasHeight);
    if (x < visibleLeft || x >= visibleRight || y < visibleTop || y >= visibleBottom) {
        return surround;
    }
    // The frame is drawn inside the visible part, over the image's outermost pixels, and does not
    // widen it.
    if (x < visibleLeft + frame || x >= visibleRight - frame || y < visibleTop + frame ||
        y >= visibleBottom - frame) {
        return eng::Color4B{0, 0, 0, 255};
    }
    return hltest::pixelOf(source, x - left, y - top);
}

TEST_F(CanvasImages, FittingCentresFramesAndClips) {
    struct Case {
        const char* name;
        int width, height;
        uint8_t fill, alpha;
        bool hd;
    } cases[] = {
        {"smaller, transparent surround", 20, 10, 0, 0, false},
        {"smaller, white surround", 21, 11, 255, 255, false},
        {"smaller, clear white surround", 20, 10, 255, 0, false},
        {"smaller on an HD canvas", 20, 12, 0, 0, true},
        {"larger both ways", 50, 37, 0, 0, false},
        {"wider, lower", 55, 10, 9, 200, false},
        {"larger on an HD canvas", 44, 33, 0, 0, true},
    };
    ColoringScene* scene = newScene(1);
    // The fitting goes by this size, so a scene that has not been opened is enough and a small
    // canvas keeps the pixel by pixel check quick.
    scene->canvasSize = eng::Size(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_isRetinaCanvas = c.hd;
        eng::Ref<eng::Image> source = newImage(c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Red changes with x and green with y, so a shift by one pixel shows up. The
                // largest case, 55 x 37, reaches 216, 180 and 154, so no channel wraps round.
                TZGraphics::setImagePointColor(
                    source.get(), x, y,
                    eng::Color4B{uint8_t(x * 4), uint8_t(y * 5), uint8_t(100 + x), 255});
            }
        }
        // The fitting can put a new image into the reference it is given. The second reference
        // keeps the source for working out the expected pixels.
        eng::Ref<eng::Image> image = source;
        scene->fixImageToPadSize(image, c.fill, c.alpha);
        ASSERT_EQ(image->getWidth(), 40);
        ASSERT_EQ(image->getHeight(), 30);
        const eng::Color4B surround{c.fill, c.fill, c.fill, c.alpha};
        int wrong = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // Each mismatch adds one, so a misplaced image gives one failure with a count and
                // not up to 1200 separate ones. The frame is 4 pixels wide on an HD canvas and 2
                // otherwise.
                wrong += hltest::pixelOf(image.get(), x, y) !=
                         fittedPixel(source.get(), 40, 30, c.hd ? 4 : 2, surround, x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    s_isRetinaCanvas = false;

    eng::Ref<eng::Image> exact = newImage(40, 30, 7);
    eng::Image* before = exact.get();
    // An image already at the canvas size is left alone: the same object comes back, and its
    // corner keeps the value 7 where a frame would have made it black.
    scene->fixImageToPadSize(exact, 0, 0);
    EXPECT_EQ(exact.get(), before);
    EXPECT_EQ(hltest::pixelOf(exact.get(), 0, 0), (eng::Color4B{7, 7, 7, 7}));
}

TEST_F(CanvasImages, ThinHolesCloseAndTheBoundedFormEqualsTheWholeMaskOne) {
    eng::Ref<eng::Image> art = holesLineArt();
    eng::Image* cleaned = nullptr;
    EXPECT_TRUE(boundedEqualsWholeMask(art.get(), &cleaned));
    // Takes over the extra reference that the comparison added for its caller.
    eng::Ref<eng::Image> result = eng::adopted(cleaned);
    for (const Hole& hole : kHoles) {
        SCOPED_TRACE(std::to_string(hole.width) + " x " + std::to_string(hole.height));
        for (int y = hole.y; y < hole.y + hole.height; ++y) {
            for (int x = hole.x; x < hole.x + hole.width; ++x) {
                EXPECT_EQ(hltest::pixelOf(result.get(), x, y).a, hole.kept ? 0 : 255);
            }
        }
    }

    // Seeded random line art: blocks of lines, soft edges and open ground.
    for (unsigned seed : {1u, 7u, 42u, 1234u, 99991u}) {
        SCOPED_TRACE(seed);
        // The C++ standard fixes this generator's sequence and the values are reduced with a plain
        // remainder, so a seed gives the same line art with every library.
        std::mt19937 random(seed);
        eng::Ref<eng::Image> noise = newImage(97, 61);
        for (int y = 0; y < 61; ++y) {
            for (int x = 0; x < 97; ++x) {
                const unsigned roll = random() % 100;
                // Out of 100 rolls, 0 to 54 are transparent, 55 to 69 get a random alpha and the
                // rest are opaque. The random alphas fall on both sides of the seed rule's limit
                // of 80. The second number is drawn only for the soft pixels.
                const uint8_t alpha = roll < 55 ? 0 : roll < 70 ? uint8_t(random() % 256) : 255;
                TZGraphics::setImagePointColor(noise.get(), x, y, eng::Color4B{0, 0, 0, alpha});
            }
        }
        for (int lines = 0; lines < 30; ++lines) {
            // Both coordinates are drawn in each round although a line uses just one of them, and
            // changing that would change the art that each seed stands for.
            const int x = int(random() % 97);
            const int y = int(random() % 61);
            if (random() % 2) {
                paintRect(noise.get(), 0, y, 97, 1, eng::Color4B{0, 0, 0, 255});
            } else {
                paintRect(noise.get(), x, 0, 1, 61, eng::Color4B{0, 0, 0, 255});
            }
        }
        EXPECT_TRUE(boundedEqualsWholeMask(noise.get()));
    }
}

TEST_F(CanvasImages, TheLineArtLayerByModeKeyAndConversion) {
    // A smaller line art with holes: centred and framed on the canvas.
    eng::Ref<eng::Image> art = holesLineArt();
    eng::Ref<eng::Image> fitted = art;
    struct Case {
        const char* name;
        int mode;
        const char* platformKey;
        bool cleaned;
    } cases[] = {
        {"mode 1", 1, nullptr, true},
        {"mode 3", 3, nullptr, false},
        {"OptiNonHdLines off", 1, "false", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store()->setIntegerForKey("optiLineCase1", c.mode);
        // The mode, the reset and the platform answer all come before the scene opens, so that an
        // answer remembered from an earlier case cannot decide this one.
        TZUtils::resetPlatformForTests();
        if (c.platformKey) {
            host.setAnswer(TZUtils::kActionGetPlatformKeyValue, c.platformKey);
        }
        ColoringScene* scene = openPicture(art.get());
        eng::Ref<eng::Image> expected = eng::adopted(TZGraphics::cloneImage(art.get()));
        // The expected image is built in the scene's order: first fitted and framed at the canvas
        // size, then cleaned. The cleaning thus sees the wide transparent surround as a region of
        // its own and keeps it.
        scene->fixImageToPadSize(expected, 0, 0);
        if (c.cleaned) {
            TZStack<TZPoint> stack;
            std::vector<unsigned char> visited;
            eng::Ref<eng::Image> mask = newImage(kWidth, kHeight);
            ColoringScene::closeThinLineArtHoles(expected.get(), mask.get(), stack, visited);
        }
        scene->initCanvasLine();
        eng::Ref<eng::Image> layer =
            eng::adopted(scene->lineArtLayerCanvas->getCanvasImageNew(true, false));
        EXPECT_TRUE(sameBytes(layer.get(), expected.get()));
        // The 2 x 2 hole at (40, 4) of the art sits at the art's offset on the canvas.
        const int left = (kWidth - 60) / 2;
        const int top = (kHeight - 48) / 2;
        EXPECT_EQ(hltest::pixelOf(layer.get(), left + 40, top + 4).a, c.cleaned ? 255 : 0);
        // The middle of the 3 x 3 hole, which stays open with or without the cleaning. The two
        // checks after it are the transparent surround just left of the art and the black frame at
        // its corner.
        EXPECT_EQ(hltest::pixelOf(layer.get(), left + 49, top + 5).a, 0);
        EXPECT_EQ(hltest::pixelOf(layer.get(), left - 1, top).a, 0);
        EXPECT_EQ(hltest::pixelOf(layer.get(), left, top), (eng::Color4B{0, 0, 0, 255}));
        releaseScene();
        host.setAnswer(TZUtils::kActionGetPlatformKeyValue, "");
    }
    store()->setIntegerForKey("optiLineCase1", 1);

    // A converted line art: the loaded one laid over the converted image.
    eng::Ref<eng::Image> soft = newImage(kWidth, kHeight);
    paintRect(soft.get(), 100, 100, 50, 50, eng::Color4B{0, 0, 0, 128});
    ColoringScene* scene = openPicture(soft.get());
    eng::Ref<eng::Image> converted = newImage(kWidth, kHeight);
    paintRect(converted.get(), 120, 120, 100, 100, eng::Color4B{0, 0, 255, 255});
    // The converted image and its flag are set before initCanvasLine, which reads them while it
    // builds the layer.
    scene->lineArtImage = converted;
    scene->lineArtConverted = true;
    scene->initCanvasLine();
    eng::Ref<eng::Image> layer =
        eng::adopted(scene->lineArtLayerCanvas->getCanvasImageNew(true, false));
    eng::Ref<eng::Image> expected = eng::adopted(TZGraphics::cloneImage(soft.get()));
    TZGraphics::blendTwoImagePremultipliedAlpha(expected.get(), converted.get(), true);
    EXPECT_TRUE(sameBytes(layer.get(), expected.get()));
    // This point lies in both squares. Black at alpha 128 lets 127 of 255 through, so blue 255
    // becomes 127 and the alpha is full again.
    EXPECT_EQ(hltest::pixelOf(layer.get(), 130, 130), (eng::Color4B{0, 0, 127, 255}));
}

TEST_F(CanvasImages, ThePaintCopyReferenceFitsOrCovers) {
    eng::Ref<eng::Image> copy = newImage(384, 256, 255);
    writeImage("copy.png", copy.get());
    ColoringScene* scene = openPicture();
    scene->paintCopySprite = TZSprite::create();
    scene->coloringLayer->addChild(scene->paintCopySprite, 0);

    scene->loadPaintCopySprite2(m_root + "copy.png", true);
    TZSprite* sprite = scene->paintCopySprite;
    EXPECT_EQ(sprite->getOpacity(), 77);
    // Fitting takes the smaller ratio: 768 / 384 = 2 against 1024 / 256 = 4, so the whole picture
    // is visible and its texture rectangle is uncropped.
    EXPECT_FLOAT_EQ(sprite->getScale(), 2);
    EXPECT_EQ(sprite->getPosition(), eng::Point(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_EQ(sprite->getTextureRect(), eng::Rect(0, 0, 384, 256));

    store()->setIntegerForKey("paintCopyOpacity1", 200);
    scene->loadPaintCopySprite2(m_root + "copy.png", false);
    EXPECT_EQ(sprite->getOpacity(), 200);
    // Covering takes the larger ratio, 4, and what overflows is cut from the texture rectangle,
    // not hidden by clipping.
    EXPECT_FLOAT_EQ(sprite->getScale(), 4);
    // 1536 x 1024 scaled: 96 texels of each side fall outside the canvas.
    EXPECT_EQ(sprite->getTextureRect(), eng::Rect(96, 0, 192, 256));
    store()->setIntegerForKey("paintCopyOpacity1", 77);

    // A sprite overflowing one side only keeps the other side's own extent.
    sprite->setTextureRect(eng::Rect(0, 0, 384, 256));
    sprite->setScale(3);
    scene->cropSpriteRectToPadSize(sprite);
    // At scale 3 the sprite is 1152 x 768. It is 384 too wide, so 192 on each side, or 64 texels,
    // are cut and 256 remain. The height fits within 1024 and keeps its 256 texels.
    EXPECT_EQ(sprite->getTextureRect(), eng::Rect(64, 0, 256, 256));

    // A picture that cannot be loaded leaves the reference as it was.
    hltest::LogCapture log;
    scene->loadPaintCopySprite2(m_root + "missing.png", true);
    EXPECT_FLOAT_EQ(sprite->getScale(), 3);
    EXPECT_EQ(sprite->getTextureRect(), eng::Rect(64, 0, 256, 256));
    EXPECT_TRUE(log.containsFragment("missing.png gives no picture"));
}

TEST_F(CanvasImages, TheCollaborativeBaseGoesOnTheDefaultLayerOnlyAtTheCanvasSize) {
    const std::string baseFile = Common::getImportFileName(1);
    struct Case {
        const char* name;
        int width, height;
        bool used;
        const char* logged;
    } cases[] = {
        {"no base", 0, 0, false, nullptr},
        {"canvas size", kWidth, kHeight, true, nullptr},
        {"another size", 400, 300, false, "does not fit the 768 x 1024 canvas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous case's base, and does no harm when there is none. Without it the
        // case with no base could find an old file.
        std::filesystem::remove(baseFile);
        eng::Ref<eng::Image> base;
        if (c.width > 0) {
            base = newImage(c.width, c.height);
            // Just the top quarter is painted, so a base put on the layer upside down would not
            // match.
            paintRect(base.get(), 0, 0, c.width, c.height / 4, eng::Color4B{10, 200, 30, 255});
            writeImage(baseFile, base.get());
        }
        ColoringScene* scene = openPicture();
        scene->isCollaborative = true;
        scene->initRecordReplayData();
        // Taken after the recording is set up, so the later comparison shows only what
        // initCollPaintCanvas adds.
        const std::vector<int> before = commands(*scene->recordReplayData);
        // The layer as it is before the base goes on, which is what it must still be when there is
        // no base or its size is wrong.
        eng::Ref<eng::Image> empty =
            eng::adopted(scene->defaultCanvas->getCanvasImageNew(true, false));
        hltest::LogCapture log;
        scene->initCollPaintCanvas();
        eng::Ref<eng::Image> layer =
            eng::adopted(scene->defaultCanvas->getCanvasImageNew(true, false));
        const CanvasLayerInfo& defaultLayer = scene->layers[0];
        std::vector<int> expected = before;
        if (c.used) {
            // A base that is used is recorded as one more command at the end. A base that is
            // missing or of another size must leave the recording as it was.
            expected.push_back(31);
        }
        EXPECT_EQ(commands(*scene->recordReplayData), expected);
        // The base is null in the first case, so it is looked at only when the case says it is
        // used.
        EXPECT_TRUE(sameBytes(layer.get(), c.used ? base.get() : empty.get()));
        // The layer needs saving only when the base really changed it, and both save flags follow
        // that.
        EXPECT_EQ(defaultLayer.dirtyForSave, c.used);
        EXPECT_EQ(defaultLayer.dirtyForTempSave, c.used);
        if (c.logged) {
            EXPECT_TRUE(log.containsFragment(c.logged));
        }
        releaseScene();
    }

    // Not collaborative, or replaying: the base is not read, or nothing is recorded.
    ColoringScene* scene = openPicture();
    scene->initRecordReplayData();
    EXPECT_FALSE(scene->getCollPaintBaseImage());
    scene->isCollaborative = true;
    // The file on disk is still the 400 x 300 base of the last case, and it is returned all the
    // same: reading does not check the size, which is left to initCollPaintCanvas.
    EXPECT_TRUE(scene->getCollPaintBaseImage());
    scene->isReplaying = true;
    const std::vector<int> before = commands(*scene->recordReplayData);
    scene->initCollPaintCanvas();
    EXPECT_EQ(commands(*scene->recordReplayData), before);
    std::filesystem::remove(baseFile);
}

} // namespace
