// The paper tile and the background picture: the four kinds with their records, the gradient
// against a numpy reference, the edit state and its end (crop or bake, the copy question), the
// copy into a layer, files that are no image, and a replay of background changes.

#include "coloring/tests/gl/layer_fixture.h"
#include "coloring/tests/gl/replay_fixture.h"

#include "coloring/saving/replay_fields.h"
#include "coloring/saving/saved_picture_files.h"
#include "paint/tz_graphics.h"
#include "toolkit/nodes/tz_layer_tile.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/render/render_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using apptest::PlatformRequest;
using coloringtest::Bytes;

// The picture number that the tests on the live scene open. The saved-background test also builds
// its file path from it, so both must stay the same number.
constexpr int kLineArtPicture = 1;
// Compared as one whole string, so a changed word, field order or separator in the request fails
// the crop test.
const char* const kCopyQuestion = "Background|Copy to a new layer?|Yes|No|_N_";

// sha256sum prints 64 hex digits and then the path. Only the digits are kept, so that two digests
// can be compared. The path is put between single quotes and must not contain one.
std::string sha256(const std::string& path) {
    const hltest::CommandResult result = hltest::runCommand("sha256sum '" + path + "'");
    return result.output.substr(0, 64);
}

// The Java side's temporary folder, inside the test's own folder.
void answerTemporaryFolder(apptest::KeyValueHost& keys, const std::string& folder) {
    // The folder has to exist before the scene writes into it. The answer ends in a slash, so that
    // a file name put straight after it gives the path bakedFile() expects.
    std::filesystem::create_directories(folder);
    keys.setAnswer(TZUtils::kActionTemporaryFolder, folder + "/");
}

// Fixture for the live scene's background tests. The temporary folder is answered in the
// constructor, before a test opens a picture; a test that wants another answer sets it again
// before opening.
class Backgrounds : public coloringtest::LayerGLTest {
protected:
    Backgrounds() { answerTemporaryFolder(keys, m_dir.file("tmp")); }

    // Where a bake has to land. Tests compare this text with the sprite's file name, so it must be
    // spelled just as the scene joins folder and name.
    std::string bakedFile() const { return m_dir.file("tmp/tempbg.jpg"); }

    // The commands recorded since `from` records were there.
    static std::vector<int> commandsSince(ColoringScene* scene, int from) {
        // Walks the linked records from the first and skips as many as `from` says: with from = 5
        // the records at 0 to 4 are passed over and the sixth is the first one returned. Take
        // `from` from getCmdCount() just before the step under test; no new record gives an empty
        // list.
        std::vector<int> found;
        int at = 0;
        for (ReplayOne* one = scene->recordReplayData->first(); one; one = one->next, ++at) {
            if (at >= from) {
                found.push_back(ReplayData::parseCommandNo(one));
            }
        }
        return found;
    }

    // The requests add up over a test, so a count that stays at 1 after a second step means that
    // step asked nothing.
    std::vector<PlatformRequest> copyQuestions() const {
        return keys.replies(TZUtils::kActionMessage3Buttons);
    }

    // The bottom toolbar comes back, which ends an edit.
    static void showToolbar(ColoringScene* scene) { scene->showOrHideBottomToolbar(true, false); }

    // A 300 x 200 picture, yellow band on top of green, at the path (format by extension).
    static void writePhoto(const std::string& path) {
        // The two bands make the picture uneven from top to bottom: rows 0 to 39 are yellow, the
        // other 160 green.
        eng::Ref<eng::Image> photo = eng::adopted(TZGraphics::createNewImage(300, 200, 255));
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 300; ++x) {
                TZGraphics::setImagePointColor(photo.get(), x, y,
                                               y < 40 ? eng::Color4B{250, 230, 20, 255}
                                                      : eng::Color4B{40, 160, 70, 255});
            }
        }
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // noted.
        ASSERT_TRUE(photo->saveToFile(path, true));
    }

    // All three signs of an edit must hold at once. A false result therefore proves only that one
    // of them is gone, which is why the crop test also checks the tag for -1.
    static bool editing(ColoringScene* scene) {
        return scene->backgroundSprite->isEnabled() && scene->backgroundSprite->getUserTag() == 1 &&
               scene->coloringLayer->isClipAreaEnabled();
    }
};

TEST_F(Backgrounds, ChoiceOneHidesBothAndBringsBackWhatShowed) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    scene->changeColoringBackground(7);
    // Choosing a picture starts an edit and hides the toolbar. Ending the edit first keeps its own
    // records out of the count taken below.
    showToolbar(scene);
    ASSERT_TRUE(scene->backgroundSprite->isVisible());
    ASSERT_FALSE(scene->paperTile->isVisible());
    const int from = scene->recordReplayData->getCmdCount();
    scene->changeColoringBackground(1);
    EXPECT_FALSE(scene->backgroundSprite->isVisible());
    EXPECT_FALSE(scene->paperTile->isVisible());
    // Kept now, because last() will point at the next record after the second choice.
    ReplayOne* hidden = scene->recordReplayData->last();
    scene->changeColoringBackground(1);
    EXPECT_TRUE(scene->backgroundSprite->isVisible());
    EXPECT_FALSE(scene->paperTile->isVisible());
    ReplayOne* shown = scene->recordReplayData->last();
    EXPECT_EQ(commandsSince(scene, from), (std::vector<int>{17, 17}));
    // The range starts after the command number and leaves out its end, so it holds bytes 1 and 2.
    // They match the visibility just checked, background first and paper second: 0, 0 when both
    // are hidden, then 1, 0.
    EXPECT_EQ(std::vector<int>(hidden->cmd + 1, hidden->cmd + 3), (std::vector<int>{0, 0}));
    EXPECT_EQ(std::vector<int>(shown->cmd + 1, shown->cmd + 3), (std::vector<int>{1, 0}));
}

TEST_F(Backgrounds, EveryNumberSetsItsBackgroundAndRecord) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    // These are the numbers with a packaged picture. The smaller ones are choices of another kind
    // and are tried after the loop.
    for (int number = 5; number <= 29; ++number) {
        SCOPED_TRACE(number);
        const int from = scene->recordReplayData->getCmdCount();
        scene->changeColoringBackground(number);
        char file[64];
        // Padded to three digits: 5 gives 005.jpg and 29 gives 029.jpg.
        std::snprintf(file, sizeof file, "imgs/coloring/bg/big/%03d.jpg", number);
        EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), file);
        EXPECT_TRUE(editing(scene));
        EXPECT_FALSE(scene->bottomToolbarShown);
        // The picture covers the canvas.
        const eng::Rect box = scene->backgroundSprite->boundingBox();
        // Half a unit of slack on each side allows for rounding in the scaled box.
        EXPECT_LE(box.origin.x, 0.5f);
        EXPECT_LE(box.origin.y, 0.5f);
        EXPECT_GE(box.origin.x + box.size.width, scene->canvasSize.width - 0.5f);
        EXPECT_GE(box.origin.y + box.size.height, scene->canvasSize.height - 0.5f);
        ASSERT_EQ(commandsSince(scene, from), (std::vector<int>{21}));
        EXPECT_EQ(scene->recordReplayData->last()->cmd[1], number);
        // The zoom limits follow the scale saved when the picture was placed, not fixed numbers: a
        // saved scale of 0.5 gives limits of 0.1 and 5.
        EXPECT_FLOAT_EQ(scene->backgroundSprite->zoomScaleMin,
                        0.2f * scene->backgroundSprite->getSavedScale());
        EXPECT_FLOAT_EQ(scene->backgroundSprite->zoomScaleMax,
                        10.0f * scene->backgroundSprite->getSavedScale());
        // Ends this number's edit, so the next pass starts with the toolbar back and its check
        // that the toolbar is hidden means something.
        showToolbar(scene);
        EXPECT_FALSE(editing(scene));
    }

    // 4: the paper alone, record 20; 3 opens the photo picker; 2 the gradient pad.
    const int from = scene->recordReplayData->getCmdCount();
    // The count taken above is used again at the end of the test: the list is still one 20 there,
    // so opening the picker, opening the pad and the numbers without a picture record nothing.
    scene->changeColoringBackground(4);
    EXPECT_FALSE(scene->backgroundSprite->isVisible());
    EXPECT_TRUE(scene->paperTile->isVisible());
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "nil.png");
    EXPECT_EQ(commandsSince(scene, from), (std::vector<int>{20}));
    scene->changeColoringBackground(3);
    const std::vector<PlatformRequest> pickers = keys.replies(TZUtils::kActionCamera);
    // Stops the test before the index below could reach into an empty list.
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0].tag, ColoringScene::kBackgroundPhotoTag);
    EXPECT_EQ(pickers[0].parameter, "|0|0|1|0|0|SELECT_BG");
    scene->changeColoringBackground(2);
    EXPECT_NE(scene->colorPadGradient, nullptr);
    // A number without a picture changes nothing.
    scene->changeColoringBackground(30);
    scene->changeColoringBackground(300);
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "nil.png");
    EXPECT_EQ(commandsSince(scene, from), (std::vector<int>{20}));
}

// The name carries both colours: the centre's before the "-" and the rim's after it.
TEST_F(Backgrounds, TheGradientIsTheRadialGradientOfItsName) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    const std::string name = "gradient:250,40,10-20,60,200";
    eng::Ref<eng::Image> image = scene->createGradientBackgroundImage(name);
    ASSERT_TRUE(image);
    const int w = image->getWidth();
    const int h = image->getHeight();
    // The image is made in canvas units divided by the retina scale, not at the full canvas size.
    EXPECT_EQ(w, static_cast<int>(scene->canvasSize.width / s_retinaScale));
    EXPECT_EQ(h, static_cast<int>(scene->canvasSize.height / s_retinaScale));
    const std::string raw = m_dir.file("gradient.raw");
    // The pixels go to Python as bare bytes, four to a pixel and without a header, so width and
    // height are passed along as arguments.
    hltest::writeFile(
        raw, std::string(reinterpret_cast<const char*>(image->getData()), image->getDataLen()));
    // The reference takes the whole-number distance from the centre, capped at r, the distance
    // from the centre to the corner. Each channel is start + t * (end - start) / r. With r = 7 and
    // t = 1, red going from 250 to 20 moves by -230 / 7: floor gives -33 and 217, cutting toward
    // zero gives -32 and 218.
    const hltest::CommandResult result = hltest::runPython(
        R"(import sys, numpy as np
w, h = int(sys.argv[2]), int(sys.argv[3])
got = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(h, w, 4).astype(int)
cx, cy = w // 2, h // 2
r = int(np.sqrt(cx * cx + cy * cy))
ys, xs = np.mgrid[0:h, 0:w]
d = np.sqrt((xs - cx) ** 2 + (ys - cy) ** 2)
t = np.minimum(d.astype(int), r)
start, end = np.array([250, 40, 10]), np.array([20, 60, 200])
want = start + (t[..., None] * (end - start)) // r
want = np.where(want < 0, want + 0, want)
diff = np.abs(got[..., :3] - want).max()
print(diff, int(got[..., 3].min()), got[cy, cx, :3].tolist(), got[0, 0, :3].tolist())
)",
        {raw, std::to_string(w), std::to_string(h)});
    // The script's output is parsed below, so a failed run must stop here and show its own
    // message.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Integer division toward zero in C++, floor in numpy: one step apart at most.
    EXPECT_EQ(result.output.substr(0, result.output.find(' ')), "1") << result.output;
    // Matches the second and third printed values: the lowest alpha in the image, which must be
    // 255, and the centre pixel, which must be exactly the first colour. The corner pixel is
    // printed only to help read a failure.
    EXPECT_NE(result.output.find(" 255 [250, 40, 10]"), std::string::npos) << result.output;

    // Set as the background: the sprite shows it, named by the gradient.
    ASSERT_TRUE(scene->changeColoringBackgroundFile(name, true, false));
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), name);
    EXPECT_EQ(scene->backgroundSprite->getTexture()->getContentSize().width, w);
    // Without a "-" the pads' colours are used.
    scene->secondColor = {1, 2, 3};
    // The two pad colours differ from each other and from the 9,9,9 in the name, so the centre
    // pixel shows which one was used: secondColor.
    scene->selectedColor = {200, 100, 50};
    eng::Ref<eng::Image> fallback = scene->createGradientBackgroundImage("gradient:9,9,9");
    // Rows times width plus column, times four bytes: in an image of 6 x 4 the centre is at (2 * 6
    // + 3) * 4 = 60.
    const unsigned char* centre = fallback->getData() + ((h / 2) * w + w / 2) * 4;
    EXPECT_EQ(std::vector<int>(centre, centre + 3), (std::vector<int>{1, 2, 3}));
}

TEST_F(Backgrounds, TheGradientPadsAnswerSetsItsGradientAndRecords18) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    const int toolMode = scene->toolMode;
    scene->changeColoringBackground(2);
    ASSERT_NE(scene->colorPadGradientDialog, nullptr);
    // Counted after the pad is open, so that only the records of its answer are compared.
    const int from = scene->recordReplayData->getCmdCount();
    // Calls the handler directly in place of a touch outside the pad, which is how the pad's
    // colours are accepted.
    scene->onColorPadGradientOutsideClick(scene->colorPadGradientDialog, nullptr);
    const std::string second = TZUtils::makeColorString(scene->secondColor);
    const std::string selected = TZUtils::makeColorString(scene->selectedColor);
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "gradient:" + second + "-" + selected);
    EXPECT_TRUE(editing(scene));
    // The pad's answer is the background's: the tool stays.
    EXPECT_EQ(scene->toolMode, toolMode);
    ASSERT_EQ(commandsSince(scene, from), (std::vector<int>{18}));
    const unsigned char* record = scene->recordReplayData->last()->cmd;
    // The record and the name hold the colours in opposite order: bytes 1 to 3 are selectedColor
    // and 4 to 6 secondColor, while the name puts secondColor first.
    EXPECT_EQ(
        std::vector<int>(record + 1, record + 7),
        (std::vector<int>{scene->selectedColor.r, scene->selectedColor.g, scene->selectedColor.b,
                          scene->secondColor.r, scene->secondColor.g, scene->secondColor.b}));
}

TEST_F(Backgrounds, AnUnmovedBuiltInPictureIsCroppedAndAskedWith17400) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    // Clears away a file left at that path, so that its absence later proves this edit baked
    // nothing. Nothing being there is fine, and the result is ignored.
    std::remove(bakedFile().c_str());
    scene->changeColoringBackground(9);
    const int from = scene->recordReplayData->getCmdCount();
    showToolbar(scene);
    EXPECT_FALSE(editing(scene));
    EXPECT_EQ(scene->backgroundSprite->getUserTag(), -1);
    // An unmoved picture ends its edit without the record 22 that a moved one leaves.
    EXPECT_TRUE(commandsSince(scene, from).empty());
    EXPECT_FALSE(TZUtils::fileExists(bakedFile()));
    const std::vector<PlatformRequest> asked = copyQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tag, ColoringScene::kCopyBackgroundTag);
    EXPECT_EQ(asked[0].parameter, kCopyQuestion);
    // A second showing of the toolbar asks nothing more.
    scene->showOrHideBottomToolbar(false, false);
    showToolbar(scene);
    EXPECT_EQ(copyQuestions().size(), 1u);
}

TEST_F(Backgrounds, AMovedBuiltInPictureIsBakedAndAskedWith17401) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    scene->changeColoringBackground(6);
    const eng::Point centre = scene->backgroundSprite->getPosition();
    // Shifted along one axis only, so the record and the baked pixels can each be checked against
    // a plain 50.
    scene->backgroundSprite->setPosition(centre.x + 50, centre.y);
    const int from = scene->recordReplayData->getCmdCount();
    showToolbar(scene);
    ASSERT_EQ(commandsSince(scene, from), (std::vector<int>{22}));
    const unsigned char* record = scene->recordReplayData->last()->cmd;
    // Record 22 keeps the position as 16-bit whole numbers, x at byte 2 and y at byte 4, so the
    // expected values are cut to int as well.
    EXPECT_EQ(getBytesInt16Value(record + 2), static_cast<int>(centre.x + 50));
    EXPECT_EQ(getBytesInt16Value(record + 4), static_cast<int>(centre.y));
    EXPECT_FLOAT_EQ(getBytesFloatValue(record + 8), 1.0f);
    EXPECT_FLOAT_EQ(getBytesFloatValue(record + 16), 0.5f);
    EXPECT_FALSE(editing(scene));
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), bakedFile());
    const std::vector<PlatformRequest> asked = copyQuestions();
    ASSERT_EQ(asked.size(), 1u);
    // The tag tells the two endings apart: a baked picture asks with the variant tag, a cropped
    // one with kCopyBackgroundTag.
    EXPECT_EQ(asked[0].tag, ColoringScene::kCopyBackgroundVariantTag);

    const int w = static_cast<int>(scene->canvasSize.width);
    const int h = static_cast<int>(scene->canvasSize.height);
    // Reads format and size from the file itself, so a bake in another format under a .jpg name
    // would fail.
    const hltest::CommandResult identify =
        hltest::runCommand("identify -format '%m %w %h' '" + bakedFile() + "'");
    EXPECT_EQ(identify.output, "JPEG " + std::to_string(w) + " " + std::to_string(h));
    // The picture moved right by 50, upright; white where it no longer covers.
    const hltest::CommandResult compared = hltest::runPython(
        R"(import sys, numpy as np
from PIL import Image
baked = np.asarray(Image.open(sys.argv[1]).convert('RGB'), dtype=float)
source = np.asarray(Image.open(sys.argv[2]).convert('RGB'), dtype=float)
moved = np.abs(baked[:, 52:] - source[:, :-52]).mean()
white = baked[:, :48].min()
print('%.1f %d' % (moved, white))
)",
        {bakedFile(), std::string(HUELINE_PACKAGED_RES) + "/imgs/coloring/bg/big/006.jpg"});
    ASSERT_EQ(compared.exitCode, 0) << compared.output;
    // stof stops at the space after the first number. The second is read from that space on, which
    // stoi skips.
    const float moved = std::stof(compared.output);
    const int white = std::stoi(compared.output.substr(compared.output.find(' ')));
    // JPEG is lossy, so the shifted picture is compared by its mean difference, and the uncovered
    // strip may fall a little short of 255.
    EXPECT_LT(moved, 3.0f) << compared.output;
    EXPECT_GE(white, 245) << compared.output;
}

TEST_F(Backgrounds, WithoutATemporaryFolderTheMovedPictureStaysAsPlaced) {
    // Replaces the fixture's answer and must come before the picture is moved and the edit ended,
    // when the folder is needed.
    keys.setAnswer(TZUtils::kActionTemporaryFolder, "");
    ColoringScene* scene = openPicture(kLineArtPicture);
    scene->changeColoringBackground(8);
    const eng::Point moved = scene->backgroundSprite->getPosition() + eng::Point(30, 0);
    // The move matters: an unmoved picture writes no baked file, so it would not need the folder
    // at all.
    scene->backgroundSprite->setPosition(moved);
    showToolbar(scene);
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), "imgs/coloring/bg/big/008.jpg");
    EXPECT_EQ(scene->backgroundSprite->getPosition(), moved);
    EXPECT_FALSE(editing(scene));
    // No file may turn up at the root of the file system either.
    EXPECT_FALSE(TZUtils::fileExists("/tempbg.jpg"));
}

TEST_F(Backgrounds, AnEditedPhotoIsBakedAsideWithoutAQuestion) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    const std::string photo = m_dir.file("album/photo.jpg");
    std::filesystem::create_directories(m_dir.file("album"));
    writePhoto(photo);
    const std::string digest = sha256(photo);
    const int from = scene->recordReplayData->getCmdCount();
    // Delivers the photo picker's answer by hand, under the same tag that choice 3 sends with its
    // request.
    scene->onActionCallback(ColoringScene::kBackgroundPhotoTag, photo.c_str());
    EXPECT_TRUE(editing(scene));
    scene->backgroundSprite->setRotation(20);
    showToolbar(scene);
    // 19 comes from taking the photo and 22 from baking its rotation. Unlike a built-in picture, a
    // photo is not followed by the copy question.
    EXPECT_EQ(commandsSince(scene, from), (std::vector<int>{19, 22}));
    EXPECT_TRUE(copyQuestions().empty());
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), bakedFile());
    // The user's own file must keep every byte; the bake goes to the temporary folder.
    EXPECT_EQ(sha256(photo), digest);

    // A text file as photo changes nothing and records nothing.
    const std::string text = m_dir.file("album/notes.jpg");
    // The extension says JPEG but the content is text, so the file can be refused only by trying
    // to read it as an image.
    hltest::writeFile(text, "not a picture\n");
    const int settled = scene->recordReplayData->getCmdCount();
    scene->onActionCallback(ColoringScene::kBackgroundPhotoTag, text.c_str());
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), bakedFile());
    EXPECT_TRUE(scene->backgroundSprite->isVisible());
    EXPECT_FALSE(editing(scene));
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), settled);
}

TEST_F(Backgrounds, TheSavedBackgroundIsNeverWrittenByAnEdit) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    const std::string photo = m_dir.file("photo.jpg");
    writePhoto(photo);
    scene->onActionCallback(ColoringScene::kBackgroundPhotoTag, photo.c_str());
    // Ends the photo's edit before saving, so what is saved is a settled background.
    showToolbar(scene);
    ASSERT_TRUE(scene->saveColoringForce(false));
    const std::string saved = SavedPictureFiles::savedPath("", kLineArtPicture, "_bg.jpg");
    ASSERT_TRUE(TZUtils::fileExists(saved)) << saved;
    const std::string digest = sha256(saved);

    scene = openPicture(kLineArtPicture);
    // This makes the test meaningful: the sprite now shows the saved file itself, so a bake
    // written back to its source would change the digest.
    ASSERT_EQ(scene->backgroundSprite->getSpriteFileName(), saved);
    // Enters the edit state by hand, since a reopened background is not being edited. Choosing a
    // picture would hide the toolbar too, so that is also done by hand below before it is shown
    // again.
    scene->backgroundSprite->setEnabled(true, false);
    scene->backgroundSprite->setUserTag(1);
    scene->backgroundSprite->setScale(scene->backgroundSprite->getScale() * 1.5f);
    scene->showOrHideBottomToolbar(false, false);
    showToolbar(scene);
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), bakedFile());
    EXPECT_EQ(sha256(saved), digest);
    EXPECT_TRUE(copyQuestions().empty());
}

TEST_F(Backgrounds, AHiddenBackgroundAsksNothing) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    scene->changeColoringBackground(11);
    // Hidden while its edit is still open. The steps are otherwise those of the crop test, which
    // does ask.
    scene->backgroundSprite->setVisible(false);
    showToolbar(scene);
    EXPECT_TRUE(copyQuestions().empty());
}

TEST_F(Backgrounds, TheCopyMakesTheBackgroundOverWhiteTheBottomLayer) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    scene->changeColoringBackground(13);
    scene->backgroundSprite->setRotation(30);
    showToolbar(scene);
    // Both counts are taken after the edit has ended, so the bake's record is not mistaken for one
    // of the copy's.
    const size_t count = scene->layers.size();
    const int from = scene->recordReplayData->getCmdCount();
    // The answer "1" agrees to the copy. It comes under the variant tag because the rotated
    // picture was baked.
    scene->onActionCallback(ColoringScene::kCopyBackgroundVariantTag, "1");
    ASSERT_EQ(scene->layers.size(), count + 1);
    EXPECT_EQ(scene->layers[0].type, CanvasLayerTypeCustom);
    EXPECT_EQ(scene->currentLayerIndex, 0);
    EXPECT_FALSE(scene->backgroundSprite->isVisible());
    // The closing 17 is the visibility record also written by choice 1; here it notes that the
    // background is hidden once its copy is a layer.
    EXPECT_EQ(commandsSince(scene, from), (std::vector<int>{23, 73, 76, 17}));
    // Opaque everywhere: the turned picture's corners are white.
    const Bytes pixels = readCanvas(canvasAt(scene, 0));
    int transparent = 0;
    // Starts at the first alpha byte and steps over whole pixels; each comparison adds 0 or 1.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        transparent += pixels[i] != 255;
    }
    EXPECT_EQ(transparent, 0);
    // The first pixel is a corner of the canvas, which the picture turned by 30 degrees leaves
    // bare.
    EXPECT_EQ(std::vector<int>(pixels.begin(), pixels.begin() + 3),
              (std::vector<int>{255, 255, 255}));

    // With no layer allowed the answer adds nothing.
    scene->changeColoringBackground(1);
    // Sets the limit to the number of custom layers already there, so there is no room for one
    // more.
    scene->maxCustomLayers = scene->getMyCanvasLayerCount();
    // Taken after choice 1, whose own record 17 would otherwise count against the refused copy.
    const int settled = scene->recordReplayData->getCmdCount();
    scene->onActionCallback(ColoringScene::kCopyBackgroundTag, "1");
    EXPECT_EQ(scene->layers.size(), count + 1);
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), settled);
}

TEST_F(Backgrounds, ThePaperTileCoversTheCanvasExactly) {
    ColoringScene* scene = openPicture(kLineArtPicture);
    scene->changeColoringBackground(4);
    const int w = static_cast<int>(scene->canvasSize.width);
    const int h = static_cast<int>(scene->canvasSize.height);
    // The paper drawn alone into a target twice the canvas, the canvas at its centre.
    eng::Ref<eng::RenderTexture> target =
        eng::retained(eng::RenderTexture::createWithoutSprite(2 * w, 2 * h));
    // Cleared to alpha 0, so any other alpha below can only come from the paper.
    target->beginWithClear(0, 0, 0, 0);
    const eng::Point position = scene->paperTile->getPosition();
    // Moves the paper by half a canvas each way, to the middle of the larger target. Paper
    // spilling over an edge then lands on pixels that can be counted instead of being clipped
    // away. The position is put back after the drawing.
    scene->paperTile->setPosition(position.x + w / 2.0f, position.y + h / 2.0f);
    scene->paperTile->visit();
    scene->paperTile->setPosition(position);
    target->end();
    eng::Ref<eng::Image> image = eng::retained(target->newImage(false));
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 2 * h; ++y) {
        for (int x = 0; x < 2 * w; ++x) {
            const bool covered = image->getData()[(y * 2 * w + x) * 4 + 3] != 0;
            // The canvas area, with its end left out: for a width of 100 the target is 200 wide
            // and columns 50 to 149 are inside.
            const bool within = x >= w / 2 && x < w / 2 + w && y >= h / 2 && y < h / 2 + h;
            inside += within && covered;
            outside += !within && covered;
        }
    }
    // Every canvas pixel must be covered; together with the zero below this rules out both a gap
    // and a spill.
    EXPECT_EQ(inside, w * h);
    EXPECT_EQ(outside, 0);
}

// The replay counterpart of the fixture above. It needs the temporary folder as well, because the
// live part of the test bakes a moved picture.
class BackgroundReplay : public coloringtest::ReplayGLTest {
protected:
    BackgroundReplay() { answerTemporaryFolder(keys, m_dir.file("tmp")); }
};

TEST_F(BackgroundReplay, ARecordedSequenceOfBackgroundsReplaysToTheSamePicture) {
    constexpr int kPicture = 1;
    ColoringScene* scene = openLive(kPicture);
    scene->selectedColor = {220, 40, 60};
    // A stroke first, so the pictures compared at the end hold drawing as well as background.
    line(scene, at(scene, 0.2f, 0.3f), at(scene, 0.7f, 0.6f), 10);
    scene->changeColoringBackground(12);
    scene->showOrHideBottomToolbar(true, false);
    // Two choices of 1 in a row hide the background and bring it back, which puts both forms of
    // record 17 into the replay.
    scene->changeColoringBackground(1);
    scene->changeColoringBackground(1);
    scene->changeColoringBackground(4);
    scene->changeColoringBackground(16);
    const eng::Point centre = scene->backgroundSprite->getPosition();
    // Position and scale both change, so showing the toolbar bakes this picture and the replay has
    // a placement to repeat.
    scene->backgroundSprite->setPosition(centre.x - 40, centre.y + 30);
    scene->backgroundSprite->setScale(scene->backgroundSprite->getScale() * 1.3f);
    scene->showOrHideBottomToolbar(true, false);
    const int w = static_cast<int>(scene->canvasSize.width);
    const int h = static_cast<int>(scene->canvasSize.height);
    // Taken before the scene is replaced, as the live scene is not used after that.
    eng::Ref<eng::Image> live = scene->getColoringImageSmall(w, h, true, false, 1.0f);
    ASSERT_TRUE(live);
    ASSERT_TRUE(scene->saveColoringForce(false));
    // Puts an empty scene in place and steps a frame, so the replay starts from the saved files
    // and not beside the live scene.
    director()->replaceScene(eng::Scene::create());
    stepFrame();

    // The replay is told its picture through this static, so it must be set before startReplay().
    ColoringScene::s_coloringNo = kPicture;
    ColoringScene* replay = startReplay("", coloringtest::Speed{1.0f, true});
    ASSERT_TRUE(playToEnd(replay));
    eng::Ref<eng::Image> replayed = replay->getColoringImageSmall(w, h, true, false, 1.0f);
    ASSERT_TRUE(replayed);
    // The loop below indexes both images by the live one's length, so unequal sizes must stop the
    // test here.
    ASSERT_EQ(replayed->getDataLen(), live->getDataLen());
    // The live picture is the baked JPEG, the replay the picture placed: close, not equal.
    double total = 0;
    for (size_t i = 0; i < live->getDataLen(); ++i) {
        // The bytes are widened to int before the subtraction, so a negative difference is kept
        // and abs() works on it.
        total += std::abs(live->getData()[i] - replayed->getData()[i]);
    }
    // The mean over all bytes, alpha included: for 100 x 100 pixels, 40000 bytes, the differences
    // must add up to less than 80000.
    EXPECT_LT(total / static_cast<double>(live->getDataLen()), 2.0);
}

} // namespace
