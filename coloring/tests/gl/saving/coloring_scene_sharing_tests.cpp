// Sharing, the album save, the grey-scale view and the painting-to-colouring-page step on the
// headless GL context: the files read by djpeg and Pillow, the Java side's calls in order, the
// controls the flash hides, and the grey view read back by pixels.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"
#include "app/shell/loading.h"
#include "paint/gpu/tz_sprite_shader.h"
#include "toolkit/nodes/tz_sprite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPainting = 100001;

// Each test works in its own album and tmp folders under m_dir. `keys` plays the Java side: it
// answers the folder requests and records every request, so the tests check both the files and the
// calls.
class Sharing : public coloringtest::ColoringSceneGLTest {
protected:
    Sharing() {
        std::filesystem::create_directories(m_dir.file("album"));
        std::filesystem::create_directories(m_dir.file("tmp"));
        // These answers are only defaults. A test can set another one after the scene is open, as
        // the failure tests do.
        keys.setAnswer(TZUtils::kActionAlbumFolder, m_dir.file("album"));
        keys.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.file("tmp"));
    }

    // Gives each test the same two-tone picture, written straight into layer 0 without going
    // through touches or strokes.
    ColoringScene* openPainting() {
        ColoringScene::s_coloringNo = kPainting;
        ColoringScene* scene = open();
        EXPECT_NE(scene, nullptr);
        // The lower half red (premultiplied, rows bottom first), the upper half untouched.
        auto* canvas = dynamic_cast<TZCanvas*>(scene->layers[0].canvas);
        const int width = static_cast<int>(scene->canvasSize.width);
        const int height = static_cast<int>(scene->canvasSize.height);
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
        // A pixel takes 4 bytes, so size / 8 is half the pixel count. On a 4 x 4 canvas that is 64
        // / 8 = 8 pixels, the two bottom rows. The rest stays transparent black from the zero
        // fill.
        for (size_t i = 0; i < pixels.size() / 8; ++i) {
            pixels[i * 4] = 200;
            pixels[i * 4 + 3] = 255;
        }
        EXPECT_TRUE(canvas->replaceWithImage(pixels.data(), width, height));
        // The pixels went in directly through the canvas, so the scene is told here that layer 0
        // has changed.
        scene->setCanvasDirty(0);
        return scene;
    }

    // The parameters of the fires of `code`, in order.
    std::vector<std::string> fires(int code) const {
        std::vector<std::string> found;
        for (const apptest::PlatformRequest& request : keys.fires(code)) {
            found.push_back(request.parameter);
        }
        return found;
    }
    std::vector<std::string> albumFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.file("album"))) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator promises no order. After sorting, "-" comes before ".", so
        // stamp-1.png precedes stamp.jpg and stamp.png.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Looks through every request recorded since the last clearRequests(), so a test that provokes
    // several failures must clear between them. The text is matched as a fragment of the
    // parameter.
    bool showedSaveFailed() const {
        for (const apptest::PlatformRequest& request : keys.requests()) {
            if (request.code == TZUtils::kActionMessage &&
                request.parameter.find("Error|Save failed, Please try again.") !=
                    std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(Sharing, AlbumSavesByTypeWithTheirNamesAndCalls) {
    ColoringScene* scene = openPainting();
    // Three saves within one second: the two PNGs get two names.
    for (int type : {1, 2, 3}) {
        // Type 1 writes a JPEG, type 2 a PNG without alpha and type 3 a PNG that keeps it. Type 3
        // finds stamp.png already taken and gets the "-1" suffix.
        scene->cameraAndSaveToAlbum(type);
    }
    stepSeconds(0.5);
    const std::string stamp = TZUtils::getSystemYMDHMS();
    EXPECT_EQ(albumFiles(),
              (std::vector<std::string>{stamp + "-1.png", stamp + ".jpg", stamp + ".png"}));
    const std::string album = m_dir.file("album") + "/";
    // The paths are reported in the order of the saves, unlike the sorted listing above.
    EXPECT_EQ(fires(TZUtils::kActionAlbumPictureAdded),
              (std::vector<std::string>{album + stamp + ".jpg", album + stamp + ".png",
                                        album + stamp + "-1.png"}));
    EXPECT_EQ(fires(TZUtils::kActionAlbumPictureScan), fires(TZUtils::kActionAlbumPictureAdded));
    for (const apptest::PlatformRequest& request : keys.requests()) {
        if (request.code == TZUtils::kActionAlbumFolder) {
            EXPECT_EQ(request.parameter, "VelmaraTessolune");
        }
    }
    // djpeg -pnm writes a PPM, which starts with P6, for a colour image and a PGM, which starts
    // with P5, for a grey one. Two bytes therefore show that the file decodes and is in colour.
    const hltest::CommandResult djpeg = hltest::runCommand(
        "djpeg -pnm " + hltest::shellQuote(album + stamp + ".jpg") + " | head -c 2");
    EXPECT_EQ(djpeg.output, "P6");
    const hltest::CommandResult check =
        hltest::runPython("import sys\nfrom PIL import Image\n"
                          "for name in sys.argv[1:]:\n"
                          "    im = Image.open(name)\n"
                          "    w, h = im.size\n"
                          "    print(im.mode, im.getpixel((1, 1)), im.getpixel((1, h - 2)))\n",
                          {album + stamp + ".png", album + stamp + "-1.png"});
    // Pillow counts rows from the top, so (1, 1) lies in the untouched half and (1, h - 2) in the
    // red one. Type 2 puts the empty half on white, while type 3 leaves it transparent.
    EXPECT_EQ(check.output, "RGB (255, 255, 255) (200, 0, 0)\n"
                            "RGBA (0, 0, 0, 0) (200, 0, 0, 255)\n")
        << check.output;
}

TEST_F(Sharing, ShareWritesAnOpaquePngAndSharesIt) {
    ColoringScene* scene = openPainting();
    scene->share();
    stepSeconds(0.5);
    const std::string path = m_dir.file("album") + "/share.png";
    // An assertion rather than an expectation, because the next line indexes the first entry.
    ASSERT_EQ(fires(TZUtils::kActionShare).size(), 1u);
    EXPECT_NE(fires(TZUtils::kActionShare)[0].find(path), std::string::npos);
    const hltest::CommandResult check = hltest::runPython(
        "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).mode)\n", {path});
    EXPECT_EQ(check.output, "RGB\n");
}

TEST_F(Sharing, AnUnwritableOrUnknownAlbumTellsNobodyAndShowsTheError) {
    ColoringScene* scene = openPainting();
    // Two ways to fail: a folder whose parent does not exist, and an empty answer.
    for (const std::string& folder : {m_dir.file("missing/deeper"), std::string()}) {
        SCOPED_TRACE(folder);
        // Without this the second round would find the first round's error message and pass on it.
        keys.clearRequests();
        keys.setAnswer(TZUtils::kActionAlbumFolder, folder);
        hltest::LogCapture log;
        scene->cameraAndSaveToAlbum(1);
        scene->share();
        stepSeconds(1);
        EXPECT_TRUE(fires(TZUtils::kActionAlbumPictureAdded).empty());
        EXPECT_TRUE(fires(TZUtils::kActionAlbumPictureScan).empty());
        EXPECT_TRUE(fires(TZUtils::kActionShare).empty());
        EXPECT_TRUE(showedSaveFailed());
        // Only the missing folder gets as far as a failed write and its log line. The empty answer
        // shows the same message to the user but logs no write error.
        EXPECT_EQ(log.containsFragment("write picture to file error:"), !folder.empty());
    }
    // An empty folder joined with "/share.png" would name a file in the file system root.
    EXPECT_FALSE(std::filesystem::exists("/share.png"));
}

TEST_F(Sharing, TheCallbackRunsBeforeTheHiddenControlsComeBack) {
    ColoringScene* scene = openPainting();
    ASSERT_NE(scene->menuButton, nullptr);
    scene->menuButton->setVisible(true);
    std::vector<bool> seen;
    scene->getImageForCamera(
        [&](eng::Image* image) {
            // Recorded inside the callback, because by the time stepSeconds returns the controls
            // are already back.
            seen.push_back(scene->menuButton->isVisible());
            EXPECT_EQ(image->getWidth(), static_cast<int>(scene->canvasSize.width));
            image->release();
            TZUtils::releaseLastScreenShot();
        },
        true, false, true);
    // The button is hidden within the call itself, before any frame runs.
    EXPECT_FALSE(scene->menuButton->isVisible());
    stepSeconds(0.2);
    EXPECT_TRUE(seen.empty()) << "the flash is still fading";
    stepSeconds(0.3);
    // One entry means the callback ran exactly once, and false means the button was still hidden
    // then.
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    EXPECT_TRUE(scene->menuButton->isVisible());
}

TEST_F(Sharing, TheGrayViewCoversTheCanvasUntilATouchEnds) {
    ColoringScene* scene = openPainting();
    // The canvas settles at its entrance zoom first.
    stepSeconds(2);
    // Canvas y runs upwards, so a quarter of the height is the middle of the red lower half. At a
    // height of 800 that is y = 200, with red up to 400.
    const eng::Point centre = scene->coloringLayer->convertToWorldSpace(
        eng::Point(scene->canvasSize.width / 2, scene->canvasSize.height / 4));
    const eng::Color4B colour = pixelAt(centre);
    ASSERT_EQ(colour.r, 200);
    scene->showColoringLayerAsGray();
    stepSeconds(0.2);
    const eng::Color4B gray = pixelAt(centre);
    // Rec. 709 luma of (200, 0, 0), allowing for the shader's rounding.
    const int expected = static_cast<int>(0.2126 * 200 + 0.5);
    EXPECT_NEAR(gray.r, expected, 3) << int(gray.r) << " " << int(gray.g) << " " << int(gray.b);
    EXPECT_EQ(gray.r, gray.g);
    EXPECT_EQ(gray.g, gray.b);
    // The tip goes after 1.5 s; a touch then takes the grey away.
    stepSeconds(2.5);
    // About 2.7 s after the grey view appeared it is still there, so time alone does not end it.
    EXPECT_EQ(pixelAt(centre).g, gray.g);
    tap(centre.x, centre.y);
    stepFrames(2);
    EXPECT_EQ(pixelAt(centre).r, 200);
    EXPECT_EQ(pixelAt(centre).g, 0);
}

TEST_F(Sharing, APaintingBecomesAColouringPage) {
    ColoringScene* scene = openPainting();
    scene->paintingToColoringPage();
    stepSeconds(0.5);
    const std::string path = m_dir.file("tmp") + "/paintTemp.png";
    // The step hands its result on through these globals: the saved file's path, the import
    // settings and the next scene's number.
    EXPECT_EQ(s_importPhotoFileName, path);
    EXPECT_EQ(s_importPhotoServerImageType, -1);
    EXPECT_EQ(s_importPhotoBackSceneNo, 3);
    EXPECT_EQ(s_importPhotoServerImageId, -1);
    EXPECT_EQ(s_importPhotoImportType, 2);
    EXPECT_EQ(Loading::s_nextSceneNo, 4);
    const hltest::CommandResult check = hltest::runPython(
        "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).mode)\n", {path});
    EXPECT_EQ(check.output, "RGB\n");
}

TEST_F(Sharing, WithoutATemporaryFolderNoColouringPage) {
    ColoringScene* scene = openPainting();
    keys.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.file("missing"));
    scene->paintingToColoringPage();
    stepSeconds(0.5);
    // The successful step leaves 4 here, so this check relies on the value being 0 when the test
    // starts.
    EXPECT_EQ(Loading::s_nextSceneNo, 0);
    EXPECT_TRUE(showedSaveFailed());
}

} // namespace
