// The pattern fills on the headless GL context: the prepared pattern (read once per type and
// hue, ".jpg" else ".png", the first-row alpha rule, the hue shift against a reference of the
// hue shader's formula, the stroke canvas lent to a canvas-sized pattern), the fill-texture pad,
// the recent-fill swatches and their marks, the selection dots, the clipped texture swatch read
// back at its corners, and the fill opacity slider.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "layers/coloring_canvas_drawing.h"
#include "paint/canvas/tz_canvas_render.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/lists/tz_v_scroll_layer.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/core/array.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/clipping_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using coloringtest::ColoringSceneGLTest;

using Bytes = std::vector<unsigned char>;

// Copies the raw pixel buffer so that two images compare with one vector equality. The layout
// stays as the image holds it, 3 or 4 bytes a pixel, so an RGB image has to go through opaqueRgba
// before it can equal an RGBA one.
Bytes bytesOf(const eng::Image* image) {
    return Bytes(image->getData(), image->getData() + image->getDataLen());
}

// The packaged pattern decoded as it is, RGB or RGBA.
eng::Ref<eng::Image> decoded(const std::string& file) {
    eng::Ref<eng::Image> image = eng::adopted(new eng::Image());
    EXPECT_TRUE(image->initWithImageFile(file)) << file;
    return image;
}

// The RGB bytes of an image with alpha 255 added: what the fill's RGBA conversion gives.
Bytes opaqueRgba(const eng::Image* rgb) {
    Bytes out;
    const unsigned char* p = rgb->getData();
    // The bound i + 2 keeps the three reads inside the buffer: 6 bytes give the pixels at 0 and 3,
    // and a leftover of one or two bytes would be dropped. The input must be RGB, since four-byte
    // pixels would be taken apart at the wrong places.
    for (size_t i = 0; i + 2 < rgb->getDataLen(); i += 3) {
        out.insert(out.end(), {p[i], p[i + 1], p[i + 2], 255});
    }
    return out;
}

// Compares 8-bit results of two separate calculations, which may round a channel differently, so a
// difference of one passes. A size mismatch ends this helper at once, because the loop indexes
// both vectors by the length of got.
void expectWithinOne(const Bytes& got, const Bytes& want) {
    ASSERT_EQ(got.size(), want.size());
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        // The bytes are promoted to int, so the difference can go below zero before abs: 100
        // against 101 passes, 100 against 102 fails. The counter rises for bad bytes alone, and
        // after the fifth the rest go unreported, which keeps a wholly wrong image from flooding
        // the log.
        if (std::abs(got[i] - want[i]) > 1 && ++bad <= 5) {
            ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": got " << int(got[i])
                          << " want " << int(want[i]);
        }
    }
}

class FillTextures : public ColoringSceneGLTest {
protected:
    ~FillTextures() override {
        // useOwnPatterns redirects the shared FileUtils instance, which outlives the test.
        // Restoring the root in the destructor also covers a test that an ASSERT ended early;
        // otherwise the next test would look for its images in the wrong folder.
        eng::FileUtils::getInstance()->setResourceRoot(HUELINE_PACKAGED_RES);
    }

    ColoringScene* openScene() {
        ColoringScene* scene = open();
        stepSeconds(0.5);
        return scene;
    }
    // The fill type of pattern file n.
    static int typeOf(ColoringScene* scene, int file) {
        // File 7, the lowest number the pad lists, becomes historyColorCount + 6, which is also
        // the number of the strip's texture item. The pad test applies the inverse, tag - base +
        // 1, to get back from an icon to its file.
        return file + scene->historyColorCount - 1;
    }

    static Bytes readDefaultLayer(ColoringScene* scene) {
        TZCanvas* canvas = scene->defaultCanvas;
        // The buffer needs its full size, four bytes a pixel, before the canvas writes into it.
        // The width is widened to size_t first, so the product is not computed in int.
        Bytes pixels(static_cast<size_t>(canvas->getCanvasWidth()) *
                     static_cast<size_t>(canvas->getCanvasHeight()) * 4);
        canvas->readCanvasImage(pixels.data(), false, false);
        return pixels;
    }
    // A second later, the frame as the user sees it, left under test-artefacts.
    void snapshot(const std::string& name) {
        stepSeconds(1);
        eng::Ref<eng::Image> frame = eng::retained(readFrame());
        saveArtefact(frame.get(), name);
    }

    // The open fill (or texture) strip, every item in its place.
    void openStrip(ColoringScene* scene, const char* name) {
        // Hiding comes first so that a strip already on screen is replaced, as when the dot test
        // goes from the fill strip to the texture strip. State that decides the marks, such as
        // fillType or textureNo, is set by the tests before this call.
        scene->hideBottomSubToolbar();
        scene->subToolbarName = name;
        scene->createAndShowBottomSubToolbar(name);
        stepSeconds(1.5);
    }

    // The hue shader's formula on straight colour (premultiplied by alpha again), by numpy.
    Bytes hueReference(const Bytes& rgba, float hue) {
        // The pixels travel to Python and back as headerless files of four bytes a pixel. There
        // the colour is divided by alpha, except where alpha is 0, its hue is moved and wrapped at
        // 1, and it is multiplied by alpha again. A hue of 0.8 shifted by 0.3 becomes 0.1, and a
        // stored red of 0.4 at alpha 0.5 is treated as 0.8.
        const std::string in = m_dir.file("in.raw");
        const std::string out = m_dir.file("out.raw");
        // Building the string from iterators keeps zero bytes, which are frequent in pixel data
        // and would end a C string.
        hltest::writeFile(in, std::string(rgba.begin(), rgba.end()));
        const hltest::CommandResult result = hltest::runPython(R"(
import sys, colorsys
import numpy as np
X = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(-1, 4).astype(np.float64) / 255
P = float(sys.argv[3])
R = np.zeros_like(X)
for i in range(len(X)):
    a = X[i, 3]
    s = X[i, :3] / a if a > 0 else np.zeros(3)
    h, sat, v = colorsys.rgb_to_hsv(*s)
    R[i, :3] = np.array(colorsys.hsv_to_rgb((h + P) % 1.0, sat, v)) * a
    R[i, 3] = a
np.round(np.clip(R, 0, 1) * 255).astype(np.uint8).tofile(sys.argv[2])
)",
                                                               {in, out, std::to_string(hue)});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const std::string bytes = hltest::readFile(out);
        return Bytes(bytes.begin(), bytes.end());
    }

    // A resource root of its own holding only these RGBA patterns (file number -> pixels).
    void useOwnPatterns(const std::vector<std::pair<int, eng::Image*>>& patterns) {
        std::filesystem::create_directories(m_dir.file("res/imgs/coloring/fill/big"));
        for (const auto& [number, image] : patterns) {
            char name[64];
            // The number is padded to three digits to match the packaged names, so 20 is saved as
            // 020.png. No .jpg is written, so the lookup has to fall through to the PNG.
            std::snprintf(name, sizeof(name), "res/imgs/coloring/fill/big/%03d.png", number);
            ASSERT_TRUE(image->saveToFile(m_dir.file(name)));
        }
        // The root is switched last, once the patterns are on disk. Callers open the scene
        // beforehand, because this folder holds nothing but the patterns and the scene's own
        // images could not be found in it.
        eng::FileUtils::getInstance()->setResourceRoot(m_dir.file("res"));
    }

    static eng::Ref<eng::Image> rgbaImage(int width, int height,
                                          const std::function<eng::Color4B(int, int)>& at) {
        // Pixels are appended row by row with y = 0 first, so what the callback returns for y = 0
        // becomes the first row in memory, the row that the alpha rule looks at.
        Bytes pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const eng::Color4B c = at(x, y);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        eng::Ref<eng::Image> image = eng::adopted(new eng::Image());
        EXPECT_TRUE(image->initWithRawData(pixels.data(), width, height));
        return image;
    }
};

// Prepared patterns.

TEST_F(FillTextures, TheSameTypeAndHueReadTheFileOnce) {
    ColoringScene* scene = openScene();
    // Counting starts after the scene is open, so the images it loads for itself are left out.
    int reads = 0;
    // Every image file read passes the decryption hook once.
    eng::Image::setDecryptHook([&reads](unsigned char*, unsigned long) { ++reads; });
    // The reads column is a running total. Repeating a type and hue leaves it alone, while a
    // change of either adds one. Going back to file 10 at hue 0.3 after file 11 raises it from 3
    // to 4, which shows that just the last prepared pattern is kept. File 12 exists as a PNG alone
    // and still costs a single read.
    struct Step {
        int file;
        float hue;
        int reads;
    } steps[] = {{10, 0, 1},    {10, 0, 1},    {10, 0.3f, 2}, {10, 0.3f, 2},
                 {11, 0.3f, 3}, {10, 0.3f, 4}, {12, 0, 5},    {12, 0, 5}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.file) + " " + std::to_string(step.hue));
        scene->createFillTextureImage(typeOf(scene, step.file), step.hue);
        EXPECT_EQ(reads, step.reads);
        EXPECT_TRUE(scene->fillTextureImage);
        EXPECT_EQ(scene->fillTextureImageType, typeOf(scene, step.file));
        // Two hues are kept: one describes the prepared image, the other is the current choice.
        // They agree after this call, but the pad's slider can move the choice ahead of the image,
        // as the pad test shows.
        EXPECT_FLOAT_EQ(scene->fillTextureImageHue, step.hue);
        EXPECT_FLOAT_EQ(scene->fillTextureHue, step.hue);
    }
    // The hook holds a reference to the local counter, so it has to be removed before the test
    // returns; a later image read would otherwise write to a dead variable.
    eng::Image::setDecryptHook(eng::DecryptHook());
}

TEST_F(FillTextures, AJpegBecomesOpaqueRgbaAndAPngKeepsItsTransparency) {
    ColoringScene* scene = openScene();
    scene->createFillTextureImage(typeOf(scene, 10), 0);
    ASSERT_TRUE(scene->fillTextureImage);
    // The image's own hasAlpha tells that it has a fourth channel, whereas fillTextureHasAlpha
    // tells whether the pattern has transparency. A converted JPEG has the channel with 255
    // throughout, so the two differ here.
    EXPECT_TRUE(scene->fillTextureImage->hasAlpha());
    EXPECT_FALSE(scene->fillTextureHasAlpha);
    EXPECT_EQ(bytesOf(scene->fillTextureImage.get()),
              opaqueRgba(decoded("imgs/coloring/fill/big/010.jpg").get()));

    // Pattern 12 ships as a PNG alone, its first row partly transparent.
    ASSERT_FALSE(eng::FileUtils::getInstance()->isFileExist("imgs/coloring/fill/big/012.jpg"));
    scene->createFillTextureImage(typeOf(scene, 12), 0);
    ASSERT_TRUE(scene->fillTextureImage);
    EXPECT_TRUE(scene->fillTextureHasAlpha);
    EXPECT_EQ(bytesOf(scene->fillTextureImage.get()),
              bytesOf(decoded("imgs/coloring/fill/big/012.png").get()));
}

TEST_F(FillTextures, OnlyTheFirstRowDecidesTheAlphaAndAMissingPatternPaintsNothing) {
    ColoringScene* scene = openScene();
    // 20: opaque first row, transparent below; 21: one transparent pixel at the end of the
    // first row. Neither has a ".jpg".
    const eng::Ref<eng::Image> lowerClear = rgbaImage(8, 6, [](int x, int y) {
        return eng::Color4B{static_cast<uint8_t>(30 * x), 90, 200,
                            y == 0 ? uint8_t{255} : uint8_t{0}};
    });
    const eng::Ref<eng::Image> cornerClear = rgbaImage(8, 6, [](int x, int y) {
        return eng::Color4B{200, 40, static_cast<uint8_t>(20 * y),
                            x == 7 && y == 0 ? uint8_t{0} : uint8_t{255}};
    });
    useOwnPatterns({{20, lowerClear.get()}, {21, cornerClear.get()}});
    scene->createFillTextureImage(typeOf(scene, 20), 0);
    ASSERT_TRUE(scene->fillTextureImage);
    EXPECT_FALSE(scene->fillTextureHasAlpha);
    scene->createFillTextureImage(typeOf(scene, 21), 0);
    ASSERT_TRUE(scene->fillTextureImage);
    EXPECT_TRUE(scene->fillTextureHasAlpha);

    hltest::LogCapture log;
    // Pattern 21 is still prepared at this point with its alpha flag set, so the checks also prove
    // that a failed lookup drops the previous image and flag instead of leaving them for the next
    // fill.
    scene->createFillTextureImage(typeOf(scene, 22), 0);
    EXPECT_FALSE(scene->fillTextureImage);
    EXPECT_FALSE(scene->fillTextureHasAlpha);
    EXPECT_TRUE(log.containsFragment("createFillTextureImage: no pattern for fill type"));
    // The fill then paints nothing and the default layer stays as it was.
    paintCanvas(scene, eng::Color3B{10, 20, 30});
    scene->enterFillMode(typeOf(scene, 22), 0, true);
    // The layer is read after entering fill mode, so the comparison covers the fill alone. The
    // canvas was painted first to give it content that a stray clear or fill would change, and the
    // second that follows gives a fill time to show itself.
    const Bytes before = readDefaultLayer(scene);
    scene->doFillCanvas(eng::Point(100, 100));
    stepSeconds(1);
    EXPECT_EQ(readDefaultLayer(scene), before);
}

TEST_F(FillTextures, HueZeroAndOneKeepTheColoursAndAShiftFollowsTheHueShader) {
    ColoringScene* scene = openScene();
    const Bytes original = opaqueRgba(decoded("imgs/coloring/fill/big/010.jpg").get());
    // A hue of 1 is a full turn, (h + 1) mod 1 = h, so it must give the same colours as 0.
    // Equality is exact here, without the tolerance of one that the shifted patterns get.
    for (float hue : {0.0f, 1.0f}) {
        SCOPED_TRACE(hue);
        scene->createFillTextureImage(typeOf(scene, 10), hue);
        ASSERT_TRUE(scene->fillTextureImage);
        EXPECT_EQ(bytesOf(scene->fillTextureImage.get()), original);
    }
    scene->createFillTextureImage(typeOf(scene, 10), 0.3f);
    ASSERT_TRUE(scene->fillTextureImage);
    const Bytes shifted = bytesOf(scene->fillTextureImage.get());
    // Guards the comparison below: it shows that the shift really altered the pattern, so an
    // untouched copy cannot pass as a result.
    EXPECT_NE(shifted, original);
    expectWithinOne(shifted, hueReference(original, 0.3f));

    // A pattern with transparency is shifted on its straight colour.
    scene->createFillTextureImage(typeOf(scene, 12), 0.3f);
    ASSERT_TRUE(scene->fillTextureImage);
    expectWithinOne(bytesOf(scene->fillTextureImage.get()),
                    hueReference(bytesOf(decoded("imgs/coloring/fill/big/012.png").get()), 0.3f));
}

TEST_F(FillTextures, ACanvasSizedPatternBorrowsTheStrokeCanvasAndClearsIt) {
    ColoringScene* scene = openScene();
    const int w = static_cast<int>(scene->canvasSize.width);
    const int h = static_cast<int>(scene->canvasSize.height);
    // Rows of different colours, so a flipped result shows.
    const eng::Ref<eng::Image> big = rgbaImage(w, h, [h](int x, int y) {
        // Multiplying before dividing keeps the integer ramp: the middle row gets 255 / 2 = 127,
        // whereas y / h alone would be 0 in each row. The green channel varies along x, so a
        // mirrored result would show as well.
        return eng::Color4B{static_cast<uint8_t>(255 * y / h), static_cast<uint8_t>(x % 200), 60,
                            255};
    });
    useOwnPatterns({{30, big.get()}});
    // Red serves as a marker. Had the hue shift neither drawn on nor cleared this canvas, the
    // three probes below would read opaque red instead of transparent black.
    scene->strokeCanvas->clear(1, 0, 0, 1);
    scene->createFillTextureImage(typeOf(scene, 30), 0.3f);
    ASSERT_TRUE(scene->fillTextureImage);
    EXPECT_EQ(scene->fillTextureImage->getWidth(), w);
    expectWithinOne(bytesOf(scene->fillTextureImage.get()), hueReference(bytesOf(big.get()), 0.3f));
    eng::Ref<eng::Image> lent = eng::retained(scene->strokeCanvas->getRender()->newImage(true));
    // The probes are two opposite corners and a point inside, so a clear limited to one part of
    // the canvas would be noticed.
    for (const eng::Point& p :
         {eng::Point(0, 0), eng::Point(w / 2, h / 3), eng::Point(w - 1, h - 1)}) {
        EXPECT_EQ(hltest::pixelOf(lent.get(), static_cast<int>(p.x), static_cast<int>(p.y)),
                  (eng::Color4B{0, 0, 0, 0}));
    }
}

// The fill opacity slider.

TEST_F(FillTextures, TheOpacitySliderGivesWholeFractionsOf255AndADoubleClickFullOpacity) {
    ColoringScene* scene = openScene();
    scene->enterFillMode(scene->historyColorCount + 1, 0, true);
    MySlider* slider = scene->getFillOpacitySlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->getLabelFormat(), "Opacity %d%%");
    EXPECT_EQ(slider->getMinValue(), 5);
    EXPECT_EQ(slider->getMaxValue(), 100);
    EXPECT_EQ(slider->getAnchorPoint(), eng::Point(1, 0));
    // The opacity is value * 255 / 100 with the fraction cut off: 5 gives 12.75 and so 12, 50
    // gives 127.5 and so 127, 99 gives 252.45 and so 252. Rounding to nearest would turn the first
    // two into 13 and 128.
    struct Case {
        int value;
        int opacity;
    } cases[] = {{5, 12}, {50, 127}, {99, 252}, {100, 255}};
    for (const Case& c : cases) {
        slider->setValue(static_cast<float>(c.value), true);
        EXPECT_EQ(scene->fillOpacity, c.opacity) << c.value;
    }
    // The slider is moved away from 100 so that the double click has a value to change. Earlier
    // requests are cleared as well, so the two checks for an input dialog see just what the click
    // caused.
    slider->setValue(40, true);
    keys.clearRequests();
    slider->onSliderButtonDoubleClick(slider->getSliderButton(), nullptr);
    EXPECT_EQ(scene->fillOpacity, 255);
    EXPECT_EQ(slider->getValue(), 100);
    // The value changed, so no number input was asked for.
    EXPECT_TRUE(keys.replies(TZUtils::kActionInputDialog).empty());
    EXPECT_TRUE(keys.fires(TZUtils::kActionInputDialog).empty());

    // Each showing puts the slider at the fill opacity, the same object each time.
    scene->hideFillOpacitySliderBar();
    EXPECT_FALSE(slider->isVisible());
    // 128 * 100 / 255 is about 50.2, so the slider shows 50. Writing 50 back would give 127; the
    // opacity still being 128 proves that showing the slider does not store its rounded value.
    scene->fillOpacity = 128;
    scene->showFillOpacitySliderBar();
    EXPECT_EQ(scene->getFillOpacitySlider(), slider);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->getValue(), 50);
    EXPECT_EQ(scene->fillOpacity, 128);
    // Nothing while a replay plays.
    scene->hideFillOpacitySliderBar();
    // The slider was hidden just before, so staying invisible means that the call was refused
    // because of the replay flag.
    scene->isReplaying = true;
    scene->showFillOpacitySliderBar();
    EXPECT_FALSE(slider->isVisible());
}

// The sub-toolbars' marks.

TEST_F(FillTextures, TheDotMarksTheCurrentFillAndATextureFillAGreyDotAboveTheItem) {
    ColoringScene* scene = openScene();
    openStrip(scene, "fill");
    const int base = scene->historyColorCount;
    // Pattern types have no item of their own in the strip, so base + 40 is marked on the texture
    // item, base + 6. The last case goes back to a plain item, which shows that the mark moves,
    // changes colour again and leaves no second dot behind. The strip stays open throughout, so
    // enterFillMode itself must update it.
    struct Case {
        int fillType;
        int marked;
        bool grey;
    } cases[] = {{base + 1, base + 1, false},
                 {base + 4, base + 4, true},
                 {base + 40, base + 6, true},
                 {base + 2, base + 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fillType);
        scene->enterFillMode(c.fillType, 0, true);
        for (int number = base + 1; number <= base + 6; ++number) {
            TZSprite* item = scene->getSubToolbarItem(number);
            ASSERT_NE(item, nullptr);
            auto* dot =
                dynamic_cast<eng::Sprite*>(item->getChildByTag(ColoringScene::kSelectionDotTag));
            // One comparison checks both sides: the marked item must have a dot and the other five
            // must have none.
            ASSERT_EQ(dot != nullptr, number == c.marked) << number;
            if (!dot) {
                continue;
            }
            const eng::Size size = item->getContentSize();
            EXPECT_EQ(dot->getColor(), c.grey ? (eng::Color3B{166, 166, 166}) : eng::kWhite3B);
            const bool texture = number == base + 6;
            // On the texture item the dot is half size and sits 10 points above the centre; an
            // item 80 points square would have it at (40, 50). Elsewhere it is full size and
            // centred.
            EXPECT_FLOAT_EQ(dot->getScale(), texture ? 0.5f : 1.0f);
            EXPECT_EQ(dot->getPosition(),
                      eng::Point(size.width / 2, size.height / 2 + (texture ? 10 : 0)));
        }
    }

    // The texture strip: a grey dot on the current brush alone.
    scene->textureNo = 3;
    openStrip(scene, "texture");
    const auto dotted = [scene] {
        std::vector<int> found;
        for (int number = 0; number < 22; ++number) {
            TZSprite* item = scene->getSubToolbarItem(number);
            auto* dot = item ? dynamic_cast<eng::Sprite*>(
                                   item->getChildByTag(ColoringScene::kSelectionDotTag))
                             : nullptr;
            if (dot) {
                EXPECT_EQ(dot->getColor(), (eng::Color3B{166, 166, 166}));
                found.push_back(number);
            }
        }
        return found;
    };
    EXPECT_EQ(dotted(), std::vector<int>{2});
    scene->onBottomSubToolbarClick(scene->getSubToolbarItem(5), nullptr);
    EXPECT_EQ(scene->textureNo, 6);
    EXPECT_EQ(dotted(), std::vector<int>{5});
}

TEST_F(FillTextures, RecentFillsDrawTheirSwatchesAndTheCurrentOneIsMarked) {
    ColoringScene* scene = openScene();
    const int base = scene->historyColorCount;
    // The four entries below take items 0 to 3. With a smaller count the resize would cut some of
    // them off, so the test stops here instead.
    ASSERT_GE(base, 4);
    const eng::Color3B red{220, 30, 40};
    const eng::Color3B blue{20, 60, 230};
    auto entry = [](int kind, eng::Color3B first, eng::Color3B second, int number, float hue) {
        return FillHistoryItem{kind, first, second, number, hue};
    };
    // Entry i is drawn on item i. The number field depends on the kind: for a star light it is
    // compared with starLightNo, for a texture it is the fill type. Two textures of the same type
    // but different hue are therefore different entries.
    scene->fillHistory = {entry(FillHistoryItem::kColour, eng::kWhite3B, {}, 0, 0),
                          entry(FillHistoryItem::kGradient, red, blue, 0, 0),
                          entry(FillHistoryItem::kStarLight, blue, {}, 5, 0),
                          entry(FillHistoryItem::kTexture, {}, {}, base + 40, 0.3f)};
    // Any further items have no entry.
    scene->fillHistory.resize(static_cast<size_t>(base));
    // The current fill has to be in place before the strip opens, since the first marks are
    // checked without a further refresh. Type base + 1 is the colour fill, and white matches entry
    // 0.
    scene->selectedColor = eng::kWhite3B;
    scene->fillType = base + 1;
    openStrip(scene, "fill");
    const auto look = [scene](int number) {
        return scene->getSubToolbarItem(number)->getSpriteFileName();
    };
    // A white colour fill current: its entry shows the grey mark.
    EXPECT_EQ(look(0), "imgs/coloring/color/top_selectedgray.png");
    for (int i = 1; i < base; ++i) {
        EXPECT_EQ(look(i), "imgs/coloring/color/top.png") << i;
    }
    TZSprite* colour = scene->getSubToolbarItem(0);
    ASSERT_NE(colour->getChildByTag(ColoringScene::kRecentColourChildTag), nullptr);
    EXPECT_EQ(colour->getChildByTag(ColoringScene::kRecentColourChildTag)->getColor(),
              eng::kWhite3B);
    EXPECT_NE(scene->getSubToolbarItem(1)->getChildByTag(ColoringScene::kFillSwatchGradientTag),
              nullptr);
    TZSprite* star = scene->getSubToolbarItem(2);
    ASSERT_NE(star->getChildByTag(ColoringScene::kFillSwatchStarLightTag), nullptr);
    EXPECT_EQ(star->getChildByTag(ColoringScene::kFillSwatchStarLightTag)->getColor(), blue);
    auto* sparkle =
        dynamic_cast<eng::Sprite*>(star->getChildByTag(ColoringScene::kFillSwatchSparkleTag));
    ASSERT_NE(sparkle, nullptr);
    // With both factors at one the sparkle is added to the colour beneath it, so its black parts
    // leave the blue unchanged.
    EXPECT_EQ(sparkle->getBlendFunc().src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(sparkle->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
    auto* clip = dynamic_cast<eng::ClippingNode*>(
        scene->getSubToolbarItem(3)->getChildByTag(ColoringScene::kFillSwatchTextureTag));
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0);
    // The clipping node and the icon inside it carry the same tag, so the lookup is made twice:
    // first on the item for the node, then on the node for the icon.
    auto* icon = dynamic_cast<TZSpriteShaderHueValue*>(
        clip->getChildByTag(ColoringScene::kFillSwatchTextureTag));
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->getHueValue(), 0.3f);
    for (int i = 4; i < base; ++i) {
        EXPECT_EQ(scene->getSubToolbarItem(i)->getChildren()->count(), 0u) << i;
    }

    // The texture fill of that hue current: its entry takes the mark. A white star light is
    // marked grey too.
    scene->createFillTextureImage(base + 40, 0.3f);
    scene->fillType = base + 40;
    scene->refreshFillHistoryColor();
    EXPECT_EQ(look(3), "imgs/coloring/color/top_selected.png");
    EXPECT_EQ(look(0), "imgs/coloring/color/top.png");
    scene->fillHistory[2].first = eng::kWhite3B;
    // Type base + 3 is the star light fill. The entry must also match in number, hence starLightNo
    // 5, and in its colour, which was just changed to white along with the entry.
    scene->fillType = base + 3;
    scene->starLightNo = 5;
    scene->refreshFillHistoryColor();
    EXPECT_EQ(look(2), "imgs/coloring/color/top_selectedgray.png");
    EXPECT_EQ(look(3), "imgs/coloring/color/top.png");
    // An item whose entry changes kind loses the old swatch; one that keeps it is updated.
    scene->fillHistory[0] = entry(FillHistoryItem::kTexture, {}, {}, base + 50, 0);
    scene->fillHistory[3].hue = 0.6f;
    scene->refreshFillHistoryColor();
    EXPECT_EQ(colour->getChildByTag(ColoringScene::kRecentColourChildTag), nullptr);
    EXPECT_NE(colour->getChildByTag(ColoringScene::kFillSwatchTextureTag), nullptr);
    // The same pointer as before shows that the swatch was kept and given the new hue, not built
    // again, which is why the icon fetched earlier reports 0.6.
    EXPECT_EQ(clip,
              scene->getSubToolbarItem(3)->getChildByTag(ColoringScene::kFillSwatchTextureTag));
    EXPECT_FLOAT_EQ(icon->getHueValue(), 0.6f);
}

TEST_F(FillTextures, TheTextureSwatchIsDrawnOnlyInsideItsDisc) {
    ColoringScene* scene = openScene();
    const int base = scene->historyColorCount;
    FillHistoryItem texture;
    texture.kind = FillHistoryItem::kTexture;
    texture.number = base + 40;
    // Default entries fill the list and just the first becomes a texture, so no neighbouring
    // swatch can affect the pixels that are read.
    scene->fillHistory.assign(static_cast<size_t>(base), FillHistoryItem());
    scene->fillHistory[0] = texture;
    openStrip(scene, "fill");
    TZSprite* item = scene->getSubToolbarItem(0);
    ASSERT_NE(item, nullptr);
    auto* clip =
        dynamic_cast<eng::ClippingNode*>(item->getChildByTag(ColoringScene::kFillSwatchTextureTag));
    ASSERT_NE(clip, nullptr);
    // The stencil's square in design points: its corners lie outside the disc.
    // The stencil is drawn in the clipping node's space, not as a child of it.
    const eng::Rect box = clip->getStencil()->boundingBox();
    const eng::Point corner = clip->convertToWorldSpace(box.origin);
    const eng::Point far = clip->convertToWorldSpace({box.getMaxX(), box.getMaxY()});
    // The probes move in from the corners by 8% of the width to avoid the square's very edge, yet
    // stay outside the disc. For a side of 100 and a disc of radius 50, a probe at (8, 8) is 42 *
    // 1.414 = 59.4 from the centre. Beyond about 14.6% the probes would fall inside it.
    const float inset = std::abs(far.x - corner.x) * 0.08f;
    const float left = std::min(corner.x, far.x) + inset;
    const float right = std::max(corner.x, far.x) - inset;
    const float bottom = std::min(corner.y, far.y) + inset;
    const float top = std::max(corner.y, far.y) - inset;
    const std::vector<eng::Point> corners{
        {left, bottom}, {right, bottom}, {left, top}, {right, top}};
    const eng::Point centre{(left + right) / 2, (bottom + top) / 2};

    // The pixels are read with the swatch shown and again with it hidden. Corners that stay equal
    // were not drawn on by it. The first readings are taken before snapshot, which steps a further
    // second.
    stepFrame();
    std::vector<eng::Color4B> shown;
    for (const eng::Point& p : corners) {
        shown.push_back(pixelAt(p));
    }
    const eng::Color4B shownCentre = pixelAt(centre);
    snapshot("fill-strip");
    clip->setVisible(false);
    stepFrame();
    for (size_t i = 0; i < corners.size(); ++i) {
        EXPECT_EQ(shown[i], pixelAt(corners[i])) << "corner " << i;
    }
    // The centre must change when the swatch goes; without this check a swatch that was never
    // drawn would pass the corner tests.
    EXPECT_NE(shownCentre, pixelAt(centre));
}

// The fill-texture pad.

TEST_F(FillTextures, ThePadListsTheIconsPreviewsTheHueAndKeepsItsListPlace) {
    ColoringScene* scene = openScene();
    const int base = scene->historyColorCount;
    // The pattern and hue are set before the pad is built, because its preview and slider start
    // from them.
    scene->patternFillType = typeOf(scene, 20);
    scene->fillTextureHue = 0.25f;
    scene->showColorPadFillTexture();
    ASSERT_NE(scene->colorPadFillTextureDialog, nullptr);
    TZLayer* pad = scene->colorPadFillTexture;
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(scene->colorPadFillTextureDialog->getParent(), scene->uiRenderLayer);
    EXPECT_EQ(scene->colorPadFillTextureDialog->getLocalZOrder(), 999);
    auto* list =
        dynamic_cast<TZVScrollLayer*>(pad->getChildByTag(ColoringScene::kFillTexturePadListTag));
    ASSERT_NE(list, nullptr);
    // Files 134 to 197 are 64 icons and 7 to 133 are 127, together 191. At six to a row that fills
    // 31 rows and leaves 5 icons for the last.
    ASSERT_EQ(list->getItemCount(), 32);
    // Six to a row, 134..197 first, each tagged with its fill type.
    std::vector<int> order;
    std::vector<TZSprite*> icons;
    for (int row = 0; row < list->getItemCount(); ++row) {
        eng::Array* children = list->getItem(row)->getContentNode()->getChildren();
        for (unsigned k = 0; children && k < children->count(); ++k) {
            auto* icon = dynamic_cast<TZSprite*>(children->objectAtIndex(k));
            ASSERT_NE(icon, nullptr);
            const int file = icon->getTag() - base + 1;
            order.push_back(file);
            icons.push_back(icon);
            EXPECT_FLOAT_EQ(icon->getPositionX(), 44 + 78 * static_cast<float>(k));
            EXPECT_FLOAT_EQ(icon->getScale(), file >= 134 ? 0.64f : 1.0f);
            char name[64];
            std::snprintf(name, sizeof(name), "imgs/coloring/fill/small/icon/%03d.jpg", file);
            EXPECT_EQ(icon->getSpriteFileName(), name);
        }
    }
    std::vector<int> want;
    for (int n = 134; n <= 197; ++n) {
        want.push_back(n);
    }
    for (int n = 7; n <= 133; ++n) {
        want.push_back(n);
    }
    EXPECT_EQ(order, want);
    // Only the rows in view are loaded.
    stepSeconds(1);
    // Loading follows the scroll position, so the first icon has its image while the last, some
    // thirty rows further down, has none yet.
    EXPECT_TRUE(icons.front()->isSpriteLoaded());
    EXPECT_FALSE(icons.back()->isSpriteLoaded());

    auto* preview = dynamic_cast<TZSpriteShaderHueValue*>(
        pad->getChildByTag(ColoringScene::kFillTexturePreviewTag));
    ASSERT_NE(preview, nullptr);
    EXPECT_FLOAT_EQ(preview->boundingBox().size.width, 52);
    EXPECT_FLOAT_EQ(preview->getHueValue(), 0.25f);
    auto* hue =
        dynamic_cast<MySlider*>(pad->getChildByTag(ColoringScene::kFillTextureHueSliderTag));
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(hue->getValue(), 25);
    // The slider works in whole percents and the scene in fractions, so 40 becomes 0.4. It reaches
    // the scene's hue and the preview at once, without preparing the full pattern.
    hue->setValue(40, true);
    EXPECT_FLOAT_EQ(scene->fillTextureHue, 0.4f);
    EXPECT_FLOAT_EQ(preview->getHueValue(), 0.4f);
    snapshot("pad");

    // A tap on another pattern, its row scrolled up into view: the preview takes it with hue 0;
    // a second tap on it closes the pad.
    list->setPositionY(list->getPositionY() + 78);
    stepSeconds(0.5);
    const float place = list->getPositionY();
    // Row index 4, column 1 is the 26th icon, file 159. It comes from the group drawn at scale
    // 0.64, unlike the initial file 20, so the preview's unchanged width of 52 is checked for both
    // icon scales.
    TZSprite* other = icons[6 * 4 + 1];
    // The pad and its icons go once it has closed.
    const int chosen = other->getTag();
    const auto tapIcon = [this](TZSprite* icon) {
        const eng::Size size = icon->getContentSize();
        // The position is worked out at each tap because the list has scrolled; the icon's centre
        // is converted from its own space to the space that touches use.
        const eng::Point at = icon->convertToWorldSpace({size.width / 2, size.height / 2});
        tap(at.x, at.y);
        stepFrame();
    };
    tapIcon(other);
    EXPECT_EQ(scene->patternFillType, chosen);
    EXPECT_FLOAT_EQ(scene->fillTextureHue, 0);
    EXPECT_EQ(hue->getValue(), 0);
    EXPECT_EQ(preview->getTexture(), other->getTexture());
    EXPECT_FLOAT_EQ(preview->boundingBox().size.width, 52);
    // The first tap reset the hue to 0. Giving it a new value before the second tap shows that the
    // closing tap keeps the hue: the prepared image must have 0.3, not 0.
    hue->setValue(30, true);
    // An icon scrolled out of the list's window takes no tap.
    tapIcon(icons[0]);
    EXPECT_EQ(scene->patternFillType, chosen);
    tapIcon(other);
    // Right after the tap the dialog may still exist while it closes, so either a null pointer or
    // a disabled dialog counts as closed.
    EXPECT_FALSE(scene->colorPadFillTextureDialog && scene->colorPadFillTextureDialog->isEnabled());
    EXPECT_EQ(scene->fillType, chosen);
    EXPECT_EQ(scene->fillTextureImageType, chosen);
    EXPECT_FLOAT_EQ(scene->fillTextureImageHue, 0.3f);
    EXPECT_FLOAT_EQ(scene->fillTexturePadScrollY, place);
    stepSeconds(1.5);

    // Opened again at the same place; an outside touch closes it with the pattern chosen.
    scene->showColorPadFillTexture();
    ASSERT_NE(scene->colorPadFillTexture, nullptr);
    // The list is looked up again because the earlier pointer belongs to the pad that has closed.
    // The new one must start at the saved scroll position.
    list = dynamic_cast<TZVScrollLayer*>(
        scene->colorPadFillTexture->getChildByTag(ColoringScene::kFillTexturePadListTag));
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->getPositionY(), place);
    stepSeconds(1);
    // The fill type already equals the chosen pattern after the first closing. Moving it to
    // another fill makes the last check depend on the outside touch applying the pattern again.
    scene->fillType = scene->historyColorCount + 1;
    tap(5, 5);
    stepSeconds(1);
    EXPECT_EQ(scene->colorPadFillTextureDialog, nullptr);
    EXPECT_EQ(scene->fillType, chosen);
}

} // namespace
