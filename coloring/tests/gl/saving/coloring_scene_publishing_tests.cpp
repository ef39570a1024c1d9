// Publishing from the colouring scene on the headless GL context: the gallery's rules in their
// order, the package in the temporary folder read by unzip, Python's zipfile, Pillow, djpeg and
// the replay module, the begin and ended callbacks, and one publication end to end against the
// loopback Python server standing in for the gallery.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"
#include "app/services/common.h"
#include "app/shell/loading.h"
#include "paint/tz_graphics.h"
#include "toolkit/dialogs/image_publish_node.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/io/user_default.h"
#include "engine/net/http_client.h"
#include "engine/net/tests/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The painting's number is also spelled out in store keys such as "isAvatarFrame100001" and in the
// path of 100001.plist, so changing it here means changing those strings too.
constexpr int kLineArt = 17;
constexpr int kPainting = 100001;
// The expected boxes are given as title, "|" and text, without the button part, so they can be
// compared with what textOf() returns. kM3 serves several refusals: too few actions, a blank
// painting and a contribution equal to its base.
constexpr const char* kM1 = "Info|You have already posted.\nPlease wait a few moments.\nThank you.";
constexpr const char* kM2 =
    "Info|You are used auto random fill tool, Can't post random coloring.\nThank you.";
constexpr const char* kM3 = "Info|Please draw more and try again.";
constexpr const char* kM4 = "Info|Can't post picture with custom background.";

// Tests open a picture, set the scene's counters and layers directly and then publish.
// beginPublish() goes through the interval, auto fill and action count rules first.
// doBeginPublish() goes straight to the package, so tests of the files need no paintTimes, yet it
// still refuses a blank picture.
class Publishing : public coloringtest::ColoringSceneGLTest {
protected:
    // The temporary folder is redirected into the test's own directory before a scene is opened,
    // so the package lands where tmp() looks for it.
    Publishing() {
        std::filesystem::create_directories(m_dir.file("tmp"));
        keys.setAnswer(TZUtils::kActionTemporaryFolder, m_dir.file("tmp"));
        store()->setBoolForKey("agreeuts", true);
    }
    // This body runs before the base fixture is torn down, so the ended callback is detached while
    // the scene still exists. m_scene must therefore point to a live scene or be null at this
    // point.
    ~Publishing() override {
        if (m_scene != nullptr && m_scene->publishNode != nullptr) {
            m_scene->publishNode->setOnPublishEnded(nullptr);
        }
        eng::HttpClient::destroyInstance();
    }

    std::string tmp(const std::string& name) const { return m_dir.file("tmp") + "/" + name; }

    // The static picture number has to be set before open(), which takes no argument for it. A
    // second call replaces m_scene, so pointers from the first opening should not be used
    // afterwards.
    ColoringScene* openPicture(int number) {
        ColoringScene::s_coloringNo = number;
        m_scene = open();
        EXPECT_NE(m_scene, nullptr);
        return m_scene;
    }

    // The canvas of the default layer holds `color` (premultiplied, as canvases hold it) in its
    // lower-left quarter, rows bottom first as textures hold them.
    static void paintQuarter(ColoringScene* scene, size_t index, eng::Color4B color) {
        // An ASSERT here leaves just this helper, not the calling test, which goes on with its
        // next line.
        auto* canvas = dynamic_cast<TZCanvas*>(scene->layers[index].canvas);
        ASSERT_NE(canvas, nullptr);
        const int width = static_cast<int>(scene->canvasSize.width);
        const int height = static_cast<int>(scene->canvasSize.height);
        // The buffer starts as zeros, so whatever the loops don't touch stays fully transparent.
        // The cast comes first so that the product is computed in size_t rather than int.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
        // Halves are rounded down: a 1000 x 1333 canvas gets columns 0 to 499 and rows 0 to 665,
        // which is 333000 of 1333000 pixels. About three quarters stay transparent, far above the
        // share a PNG needs.
        for (int row = 0; row < height / 2; ++row) {
            for (int col = 0; col < width / 2; ++col) {
                // Four bytes per pixel, row after row: with a width of 1000, row 2 and column 3
                // start at byte (2 * 1000 + 3) * 4 = 8012.
                unsigned char* p = &pixels[(static_cast<size_t>(row) * width + col) * 4];
                p[0] = color.r;
                p[1] = color.g;
                p[2] = color.b;
                p[3] = color.a;
            }
        }
        ASSERT_TRUE(canvas->replaceWithImage(pixels.data(), width, height));
        // The pixels went into the canvas directly rather than by a stroke, so the scene has to be
        // told that this layer changed.
        scene->setCanvasDirty(static_cast<int>(index));
    }

    // The texts of the message boxes (action 7) so far.
    std::vector<std::string> messages() const {
        // The list reaches back to the last keys.clearRequests(). A test that counts boxes, or
        // expects one to be absent after an earlier attempt, must clear the requests first.
        std::vector<std::string> texts;
        for (const apptest::PlatformRequest& request : keys.requests()) {
            if (request.code == TZUtils::kActionMessage) {
                texts.push_back(request.parameter);
            }
        }
        return texts;
    }
    // Cuts at the first "|_", so the single "|" between title and text survives: "Info|Wait.|_Y_"
    // gives "Info|Wait.". Without that mark find() returns npos and the whole parameter comes
    // back.
    static std::string textOf(const std::string& parameter) {
        // The message box's parameter carries the text first.
        return parameter.substr(0, parameter.find("|_"));
    }
    // Matches a part of the parameter, so the buttons after the text don't matter.
    bool showed(const char* text) const {
        for (const std::string& message : messages()) {
            if (message.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The painting's import picture, a blue width x height RGB image written by Pillow.
    static void writeImportPicture(int width, int height) {
        // The folder is created first because Pillow's save() does not make missing folders. The
        // picture must be written before openPicture(), since the canvas takes its size from it.
        const hltest::CommandResult made = hltest::runPython(
            "import os, sys\nfrom PIL import Image\n"
            "os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)\n"
            "Image.new('RGB', (int(sys.argv[2]), int(sys.argv[3])), (30, 90, "
            "200)).save(sys.argv[1])\n",
            {Common::getImportFileName(kPainting), std::to_string(width), std::to_string(height)});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }

    // Scripts find the temporary folder in sys.argv[1] and the source folder, needed to import the
    // replay module, in sys.argv[2].
    hltest::CommandResult python(const std::string& script) {
        return hltest::runPython(script, {m_dir.file("tmp"), hltest::sourceDir()});
    }

    // The scene opened last, kept for the destructor; it is not deleted here.
    ColoringScene* m_scene = nullptr;
};

TEST_F(Publishing, RulesInTheirOrder) {
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    // Strokes and fills are added up: 2 + 2 = 4 is one short of the default minimum, and the last
    // step's 3 + 2 = 5 reaches it.
    scene->paintTimes = 2;
    scene->fillCount = 2;
    const int now = static_cast<int>(TZUtils::getSystemSeconds());
    // Ten seconds lie within the default interval. Once pubInterval is "10", ten elapsed seconds
    // are expected to be enough.
    scene->lastPublishTime = now - 10;
    scene->autoFillUsed = true;
    // All three obstacles are present from the start and each later step removes one. The message
    // that appears next therefore proves which rule is checked next; reordering the steps would
    // lose that.
    const struct {
        const char* step;
        std::function<void()> change;
        const char* message;
    } steps[] = {
        {"interval", [] {}, kM1},
        {"interval passed", [&] { keys.values["pubInterval"] = "10"; }, kM2},
        {"auto fill cleared", [&] { scene->autoFillUsed = false; }, kM3},
        {"a fifth action", [&] { scene->paintTimes = 3; }, nullptr},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.change();
        // Without this the boxes of earlier steps would still be counted, and the check for
        // exactly one message would fail.
        keys.clearRequests();
        scene->beginPublish();
        if (step.message != nullptr) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(textOf(messages()[0]), step.message);
            EXPECT_EQ(scene->publishNode, nullptr);
        } else {
            EXPECT_NE(scene->publishNode, nullptr) << "the package was built and the node made";
        }
    }
}

TEST_F(Publishing, StickersCountAsWorkAndLimitFromTheStore) {
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    // The minimum is lowered to 2, so one stroke plus one sticker is just enough; if stickers were
    // not counted, the total of 1 would bring up kM3.
    keys.values["publishMin"] = "2";
    scene->paintTimes = 1;
    eng::Node sticker;
    scene->stickers.push_back(&sticker);
    EXPECT_EQ(scene->getTopperTotal(), 1);
    scene->beginPublish();
    // The sticker lives on the test's stack, so its pointer must leave the scene's list before the
    // node is destroyed at the end of the test.
    scene->stickers.clear();
    EXPECT_FALSE(showed(kM3));
    EXPECT_NE(scene->publishNode, nullptr);
}

TEST_F(Publishing, CustomBackgroundOfALineArtPicture) {
    ColoringScene* scene = openPicture(kLineArt);
    // Five actions meet the default minimum, so a refusal here can't come from the action count.
    scene->paintTimes = 5;
    eng::Ref<eng::Image> own = eng::adopted(TZGraphics::createNewImage(8, 6, 200));
    ASSERT_TRUE(own->saveToFile(m_dir.file("own.png")));
    ASSERT_TRUE(scene->changeColoringBackgroundFile(m_dir.file("own.png"), false, false));
    ASSERT_TRUE(scene->backgroundSprite->isVisible());
    // The refusal depends on this setting, which is read when publishing begins, after the
    // background is already in place.
    keys.values["canPubCusBg"] = "false";
    scene->beginPublish();
    EXPECT_TRUE(showed(kM4));
    EXPECT_EQ(scene->publishNode, nullptr);
}

TEST_F(Publishing, TheIntervalHoldsAfterReopeningAndNotAfterClearAll) {
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    scene->paintTimes = 5;
    scene->lastPublishTime = TZUtils::getSystemSeconds() - 10;
    // The save carries the publish time into the picture's file; the next openPicture() makes a
    // new scene that has to read it back. paintTimes is set again there so that the interval is
    // what refuses.
    ASSERT_TRUE(scene->saveColoringForce(false));
    scene = openPicture(kPainting);
    scene->paintTimes = 5;
    scene->beginPublish();
    EXPECT_TRUE(showed(kM1));
    keys.clearRequests();
    // Clearing empties the canvas as well, so the quarter and the action count are restored. That
    // leaves the forgotten publish time as the reason why kM1 no longer shows.
    scene->clearAll(true, true);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    scene->paintTimes = 5;
    scene->beginPublish();
    EXPECT_FALSE(showed(kM1));
}

TEST_F(Publishing, AWideCanvasAsksOrIsCompressed) {
    // A painting made from a 1000 x 1333 picture has that canvas.
    writeImportPicture(1000, 1333);
    ColoringScene* scene = openPicture(kPainting);
    ASSERT_EQ(scene->canvasSize.width, 1000);
    ASSERT_EQ(scene->canvasSize.height, 1333);
    paintQuarter(scene, 0, {30, 90, 200, 255});
    scene->paintTimes = 5;
    scene->beginPublish();
    // The canvas is wider than 768, so a question with three buttons is asked, and no publish node
    // exists while it is unanswered.
    const std::vector<apptest::PlatformRequest> questions =
        keys.replies(TZUtils::kActionMessage3Buttons);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].tag, ColoringScene::kTagPublishCompress);
    EXPECT_EQ(questions[0].parameter,
              "Compressing|Compress the resolution of the picture before post?|Uncompressing|"
              "Compressing|_Y_");
    EXPECT_EQ(scene->publishNode, nullptr);
    // With full size switched off the same call compresses without asking. The width goes from
    // 1000 to 768, and the height follows: 1333 * 0.768 = 1023.7, rounded to 1024.
    keys.values["pubFullSize"] = "false";
    scene->beginPublish();
    // The pattern publish.*g matches publish.png and publish.jpg but not the zip or the plist. The
    // single entry in the list also shows that just one picture was written.
    const hltest::CommandResult size =
        python("import glob, sys\nfrom PIL import Image\n"
               "print([Image.open(f).size for f in glob.glob(sys.argv[1] + '/publish.*g')])\n");
    EXPECT_EQ(size.output, "[(768, 1024)]\n") << size.output;
}

TEST_F(Publishing, A768WideCanvasPublishesWithoutAQuestion) {
    ColoringScene* scene = openPicture(kPainting);
    // Guards the premise: a default canvas wider than 768 would bring up the question, and the
    // test would fail for the wrong reason.
    ASSERT_LE(scene->canvasSize.width, 768);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    scene->paintTimes = 5;
    scene->beginPublish();
    EXPECT_TRUE(keys.replies(TZUtils::kActionMessage3Buttons).empty());
    EXPECT_NE(scene->publishNode, nullptr);
}

TEST_F(Publishing, ACollaborativeContributionThatRepeatsItsBaseIsRefused) {
    writeImportPicture(256, 342);
    // The stored server image id together with the import picture opens the painting as a
    // contribution. Both must be in place before openPicture(). Nothing is painted afterwards, so
    // the result equals its base and is refused even with five actions.
    store()->setIntegerForKey("serverImageId100001", 77);
    ColoringScene* scene = openPicture(kPainting);
    ASSERT_TRUE(scene->isPaintModeCollPaintPartake());
    scene->paintTimes = 5;
    scene->doBeginPublish(false);
    EXPECT_TRUE(showed(kM3));
    EXPECT_EQ(scene->publishNode, nullptr);
}

TEST_F(Publishing, TransparentPaintingGoesOutAsStraightAlphaPngWithItsReplay) {
    ColoringScene* scene = openPicture(kPainting);
    // Premultiplied by alpha 128, this is the straight colour (199, 40, 20): 100 * 255 / 128 =
    // 199.2, 20 * 255 / 128 = 39.8 and 10 * 255 / 128 = 19.9. The script below allows a difference
    // of 2 for rounding.
    paintQuarter(scene, 0, {100, 20, 10, 128});
    scene->paintTimes = 5;
    // The first save creates the plist that the script edits. The second one, after the edit, must
    // keep the added list, or the package would go out without its texts.
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The picture's text list, as the text filter writes it.
    const hltest::CommandResult list =
        hltest::runPython("import plistlib, sys\n"
                          "p = sys.argv[1]\n"
                          "d = plistlib.load(open(p, 'rb'))\n"
                          "d['publish'] = ['hello', 'world']\n"
                          "plistlib.dump(d, open(p, 'wb'))\n",
                          {TZUtils::getWritableFolderPath("saved") + "/100001.plist"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    ASSERT_TRUE(scene->saveColoringForce(true));
    ASSERT_TRUE(scene->allCanvasCanExportAsTransparentPng());
    scene->doBeginPublish(false);
    ASSERT_NE(scene->publishNode, nullptr);
    EXPECT_EQ(scene->publishNode->getParent(), scene->uiRenderLayer);
    EXPECT_EQ(scene->publishNode->getLocalZOrder(), 1001);
    EXPECT_TRUE(std::filesystem::exists(tmp("publish.png")));
    EXPECT_FALSE(std::filesystem::exists(tmp("publish.jpg")));
    // The replay data and the text list are expected inside the zip alone, with the loose copies
    // removed once it is packed.
    EXPECT_FALSE(std::filesystem::exists(tmp("publish_replay.data")));
    EXPECT_FALSE(std::filesystem::exists(tmp("publish.plist")));
    const hltest::CommandResult listing =
        hltest::runCommand("unzip -l " + hltest::shellQuote(tmp("publish_replay.zip")));
    EXPECT_NE(listing.output.find("publish_replay.data"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("publish.plist"), std::string::npos);
    // Checks the order of the zip's entries, that the plist holds nothing but the texts, and that
    // the replay parses. Pillow counts rows from the top, so (1, h - 2) lies in the painted
    // lower-left quarter and (w - 2, 1) in the transparent upper right.
    const hltest::CommandResult check = python(R"PY(
import io, plistlib, sys, zipfile
sys.path.insert(0, sys.argv[2] + '/coloring/tests')
import replay_format as rf
from PIL import Image
tmp = sys.argv[1]
z = zipfile.ZipFile(tmp + '/publish_replay.zip')
assert z.namelist() == ['publish_replay.data', 'publish.plist'], z.namelist()
assert plistlib.loads(z.read('publish.plist')) == {'publish': ['hello', 'world']}
open(tmp + '/r.data', 'wb').write(z.read('publish_replay.data'))
records = rf.load(tmp + '/r.data')
assert records[0][0] == 0 and any(r[0] == 6 for r in records), [r[0] for r in records]
im = Image.open(tmp + '/publish.png')
w, h = im.size
print(im.mode, w, h)
r, g, b, a = im.getpixel((1, h - 2))
print(a, all(abs(x - y) <= 2 for x, y in zip((r, g, b), (199, 40, 20))), im.getpixel((w - 2, 1)))
)PY");
    ASSERT_EQ(check.exitCode, 0) << check.output;
    const std::string size = std::to_string(static_cast<int>(scene->canvasSize.width)) + " " +
                             std::to_string(static_cast<int>(scene->canvasSize.height));
    // Straight alpha: the colour comes back un-premultiplied.
    EXPECT_EQ(check.output, "RGBA " + size + "\n128 True (0, 0, 0, 0)\n");
}

TEST_F(Publishing, AMultiplyLayerMakesItAJpegAndMaskOrHiddenDoesNot) {
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    const int layer = scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, nullptr);
    ASSERT_GT(layer, 0);
    // The blend stays multiply through all the cases; what changes is whether the layer counts.
    // Clipped, hidden or at opacity 0, it no longer stands in the way of a PNG.
    scene->layers[layer].blend = CanvasLayerBlendModeMultiply;
    const struct {
        const char* state;
        std::function<void()> set;
        bool png;
    } cases[] = {
        {"visible multiply", [] {}, false},
        {"clipping mask", [&] { scene->layers[layer].clippingMask = true; }, true},
        {"hidden",
         [&] {
             scene->layers[layer].clippingMask = false;
             scene->layers[layer].visible = false;
         },
         true},
        {"opacity 0",
         [&] {
             scene->layers[layer].visible = true;
             scene->layers[layer].opacity = 0;
         },
         true},
    };
    // The cases build on each other, so "hidden" first takes back the clipping mask. Each run must
    // also remove the picture of the run before, since the other format's file is expected to be
    // gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        c.set();
        EXPECT_EQ(scene->allCanvasCanExportAsTransparentPng(), c.png);
        scene->doBeginPublish(false);
        EXPECT_EQ(std::filesystem::exists(tmp("publish.png")), c.png);
        EXPECT_EQ(std::filesystem::exists(tmp("publish.jpg")), !c.png);
    }
    // The layer is already visible and unclipped from the last case, so restoring its opacity
    // makes it count again and brings the JPEG back. djpeg writes "P6" as the first bytes for a
    // colour JPEG.
    scene->layers[layer].opacity = 255;
    scene->doBeginPublish(false);
    const hltest::CommandResult djpeg =
        hltest::runCommand("djpeg -pnm " + hltest::shellQuote(tmp("publish.jpg")) + " | head -c 2");
    EXPECT_EQ(djpeg.output, "P6");
}

TEST_F(Publishing, AnOpaquePaintingGoesOutAsJpeg) {
    ColoringScene* scene = openPicture(kPainting);
    auto* canvas = dynamic_cast<TZCanvas*>(scene->layers[0].canvas);
    const int width = static_cast<int>(scene->canvasSize.width);
    const int height = static_cast<int>(scene->canvasSize.height);
    // 90 % covered: below the 15 % of transparency a PNG needs.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
    // Integer arithmetic, multiplied before dividing: of 1000 pixels the first 900 become opaque
    // and 100 stay transparent.
    for (size_t i = 0; i < pixels.size() / 4 * 9 / 10; ++i) {
        pixels[i * 4] = 30;
        pixels[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(canvas->replaceWithImage(pixels.data(), width, height));
    scene->setCanvasDirty(0);
    scene->doBeginPublish(false);
    EXPECT_TRUE(std::filesystem::exists(tmp("publish.jpg")));
    EXPECT_FALSE(std::filesystem::exists(tmp("publish.png")));
}

TEST_F(Publishing, ABlankPaintingIsRefused) {
    ColoringScene* scene = openPicture(kPainting);
    // Called past the action count, so the refusal comes from the empty canvas itself, and it must
    // happen before a picture is written.
    scene->doBeginPublish(false);
    EXPECT_TRUE(showed(kM3));
    EXPECT_EQ(scene->publishNode, nullptr);
    EXPECT_FALSE(std::filesystem::exists(tmp("publish.png")));
}

TEST_F(Publishing, AnAvatarFrameIsA128By150PngAndNeverBlank) {
    // The flag is stored before the painting is opened. Nothing is painted on purpose: the same
    // empty canvas that is refused for an ordinary painting has to go through as a frame.
    store()->setBoolForKey("isAvatarFrame100001", true);
    ColoringScene* scene = openPicture(kPainting);
    scene->doBeginPublish(false);
    EXPECT_FALSE(showed(kM3));
    const hltest::CommandResult check =
        python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1] + '/publish.png')\n"
               "print(im.mode, im.size)\n");
    EXPECT_EQ(check.output, "RGBA (128, 150)\n") << check.output;
}

TEST_F(Publishing, BeginCallbackTurnsThePngIntoAJpegOnWhite) {
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 128});
    scene->doBeginPublish(false);
    ASSERT_TRUE(std::filesystem::exists(tmp("publish.png")));
    std::string path = tmp("publish.png");
    // The path is passed by reference and serves as input and output: the callback may replace it
    // with the file that is really to be uploaded.
    scene->onPublishBegin(true, path);
    EXPECT_EQ(path, tmp("publish.png")) << "with the flag nothing changes";
    scene->onPublishBegin(false, path);
    EXPECT_EQ(path, tmp("publish.jpg"));
    EXPECT_FALSE(std::filesystem::exists(tmp("publish.png")));
    // The sampled pixel lies in the upper right, which was transparent in the PNG, so white there
    // shows that the picture was laid on white before alpha was dropped.
    const hltest::CommandResult check =
        python("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1] + '/publish.jpg')\n"
               "w, h = im.size\nprint(im.mode, im.getpixel((w - 2, 1)))\n");
    EXPECT_EQ(check.output, "RGB (255, 255, 255)\n") << check.output;
}

TEST_F(Publishing, TheEndedCallbackSavesAndOpensTheOwnPosts) {
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 255});
    scene->doBeginPublish(false);
    ASSERT_NE(scene->publishNode, nullptr);
    // A publication that ended without success hides the node but records no time and requests no
    // other scene, so the user may try again at once.
    scene->onPublishEnded(false);
    EXPECT_FALSE(scene->publishNode->isVisible());
    EXPECT_EQ(scene->lastPublishTime, 0);
    EXPECT_EQ(Loading::s_nextSceneNo, 0);
    scene->onPublishEnded(true);
    EXPECT_EQ(scene->lastPublishTime, TZUtils::getSystemSeconds());
    EXPECT_EQ(s_firstSceneInitTag, 2355);
    EXPECT_EQ(Loading::s_nextSceneNo, 1);
    // Read from the file rather than from the scene, to show that the callback saved the time and
    // the interval will hold after reopening.
    const hltest::CommandResult stored = hltest::runPython(
        "import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))['lastPubTime'])\n",
        {TZUtils::getWritableFolderPath("saved") + "/100001.plist"});
    EXPECT_EQ(stored.output, std::to_string(TZUtils::getSystemSeconds()) + "\n");
}

TEST_F(Publishing, DirectRouteEndToEnd) {
    nettest::LoopbackServer server(m_dir.file("server.jsonl"));
    ASSERT_TRUE(server.started());
    nettest::ServerAnswer answer = nettest::ServerAnswer::of(200, "success.");
    answer.anyQuery = true;
    server.respond("/GlimmerVelmaraTessolune/gallery_publish_upload.jsp", answer);
    // The server address and the two switches must be set before beginPublish(), so that the
    // upload goes directly to the loopback server.
    keys.values["CrtServer"] = "127.0.0.1:" + std::to_string(server.port());
    keys.values["UseAliOSS"] = "false";
    keys.values["UseAliMmdn"] = "false";
    // The publish page and the message boxes are answered automatically, since nobody is there to
    // press a button.
    keys.setReplyAnswer(ImagePublishNode::kTagPublishPage, "publishPostPic,|,user|comment|1|10|0");
    keys.setReplyAnswer(TZUtils::kActionMessage, "Y");
    ColoringScene* scene = openPicture(kPainting);
    paintQuarter(scene, 0, {200, 40, 20, 128});
    scene->paintTimes = 5;
    ASSERT_TRUE(scene->saveColoringForce(true));
    scene->beginPublish();
    // The sleep gives the network and the server time, and stepFrame() lets the scene process what
    // arrived. The loop ends when the next scene is requested or after at least 5000 * 2 ms = 10
    // seconds; the check after it tells the two apart.
    for (int i = 0; i < 5000 && Loading::s_nextSceneNo != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stepFrame();
    }
    EXPECT_EQ(Loading::s_nextSceneNo, 1);
    EXPECT_EQ(s_firstSceneInitTag, 2355);
    EXPECT_NE(scene->lastPublishTime, 0);
    const std::vector<nettest::ServedRequest> requests = server.requests();
    // Fatal on purpose, because requests[0] is read next; exactly one request also shows that the
    // upload was not repeated.
    ASSERT_EQ(requests.size(), 1u);
    std::vector<std::string> names;
    for (const nettest::ServedPart& part : requests[0].parts) {
        // File parts are written as field and file name, such as "coloringfile:publish.jpg", and
        // plain fields by name alone, so one comparison covers names, file names and order.
        names.push_back(part.name + (part.isFile ? ":" + part.fileName : ""));
    }
    // The begin callback turned the PNG into a JPEG before the upload.
    EXPECT_EQ(names, (std::vector<std::string>{"userName", "comment", "toCategory", "otherParams",
                                               "coloringfile:publish.jpg",
                                               "replaydatafile:publish_replay.zip"}));
}

} // namespace
