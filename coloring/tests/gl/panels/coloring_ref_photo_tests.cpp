// Reference photos by taps on the dialog and the scripted Java side's photo picker: the library
// read back by cmp, ImageMagick's identify and plistlib, deleting with the last entry moved into
// the hole, the default photo, index entries outside the library, a picked file that is no
// picture; the floating photo by touches (its first width, the kept width, the lock with the
// pan inside and the snap back, the double click) and the photo under the canvas of a paint
// copy of the second kind.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/services/common.h"
#include "coloring/panels/coloring_ref_photo.h"
#include "coloring/panels/coloring_ref_photo_dialog.h"
#include "toolkit/lists/tz_scroll_layer.h"
#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/widgets/my_switch.h"

#include "engine/scene/director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

namespace {

using apptest::PlatformRequest;
using coloringtest::ColoringSceneGLTest;

// The tests open a coloring scene on a temporary directory, work the dialog by taps with the
// picker's answer scripted beforehand, and check the outcome in the library's files, in the index
// as an independent reader sees it, and on the scene. An added photo passes from the picker's
// reply to a copy, a thumbnail and an index entry, and the dialog's selection decides what
// scene->refPhoto shows. Touches meant for the floating photo are sent after the dialog is closed.
// The painting's number also stands inside literal file names and store keys below, which have to
// change with it.
constexpr int kPainting = 150000;

class RefPhotos : public ColoringSceneGLTest {
protected:
    // The number is static and read while the scene opens, so it is set first. It outlives the
    // scene, which is why each call sets it again.
    ColoringScene* openReady(int number = 1) {
        ColoringScene::s_coloringNo = number;
        ColoringScene* scene = open();
        stepSeconds(0.5);
        return scene;
    }
    // The returned pointer is good until the dialog closes. After closeDialog the scene holds no
    // dialog, and a test has to fetch a new one here.
    ColoringRefPhotoDialog* openDialog(ColoringScene* scene) {
        scene->showRefPhotoDialog(false);
        stepFrame();
        ColoringRefPhotoDialog* dialog = scene->getRefPhotoDialog();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // With no dialog open this merely lets a second pass. Otherwise that second lets the closing
    // finish, after which getRefPhotoDialog returns null.
    void closeDialog(ColoringScene* scene) {
        if (ColoringRefPhotoDialog* dialog = scene->getRefPhotoDialog()) {
            dialog->close(true);
        }
        stepSeconds(1.0);
    }

    // A JPEG of that size, its top-left quarter red, the rest blue.
    std::string photo(const std::string& name, int width, int height) {
        // The format is named in the script, so the file is a JPEG whatever ending the name has.
        // Path and size travel as arguments and need no quoting inside the Python text.
        const std::string path = m_dir.file("pictures/" + name);
        std::filesystem::create_directories(m_dir.file("pictures"));
        const hltest::CommandResult made = hltest::runPython(
            "import sys\nfrom PIL import Image\nw, h = int(sys.argv[2]), int(sys.argv[3])\n"
            "im = Image.new('RGB', (w, h), (0, 0, 255))\n"
            "im.paste((255, 0, 0), (0, 0, w // 2, h // 2))\nim.save(sys.argv[1], 'JPEG')\n",
            {path, std::to_string(width), std::to_string(height)});
        EXPECT_EQ(made.exitCode, 0) << made.output;
        return path;
    }

    // The photo picker answers with `file`; "add" is tapped and the answer delivered.
    void addThroughPicker(ColoringRefPhotoDialog* dialog, const std::string& file) {
        // The answer has to be in place before the tap, because the tap sends the request. The
        // frame afterwards lets the reply arrive.
        keys.setReplyAnswer(TZUtils::kActionCamera, file);
        tapNode(dialog->getPanel()->getSubSpriteByKey("add"));
        stepFrame();
    }

    std::string library() const { return m_dir.file("saved/refphoto/"); }
    // The index's "files" by plistlib, one line each.
    std::string indexFiles() {
        // The names come back on one line with spaces between them, so the callers can split them
        // at white space as long as no name contains any.
        const hltest::CommandResult result =
            hltest::runPython("import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
                              "print(' '.join(d.get('files', [])))\n",
                              {library() + "refphoto.plist"});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        // This cuts the newline that print adds; an empty index gives an empty string. If the
        // script printed nothing, the length wraps round to the largest value and substr still
        // returns the empty string.
        return result.output.substr(0, result.output.size() - 1);
    }
    // A library that was never created counts as empty. The names are sorted because a directory
    // is listed in no particular order.
    std::vector<std::string> libraryNames() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(library())) {
            for (const auto& entry : std::filesystem::directory_iterator(library())) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static eng::Rect visibleArea() {
        const eng::Director* director = eng::Director::getInstance();
        return {director->getVisibleOrigin(), director->getVisibleSize()};
    }
    // The floating photo's displayed width.
    static float shownWidth(ColoringScene* scene) {
        // The content size is that of the picture, so two photos of different size can have equal
        // displayed widths at different scales.
        return scene->refPhoto->getContentSize().width * scene->refPhoto->getScaleX();
    }
};

TEST_F(RefPhotos, AddingThroughThePickerCopiesIndexesAndShowsThePhoto) {
    const std::string picked = photo("album.jpg", 400, 300);
    ColoringScene* scene = openReady();
    ColoringRefPhotoDialog* dialog = openDialog(scene);
    // Opening the scene and the dialog may have sent requests of their own; clearing them leaves
    // the tap's request to be counted.
    keys.clearRequests();
    addThroughPicker(dialog, picked);
    const std::vector<PlatformRequest> asked = keys.replies(TZUtils::kActionCamera);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tag, ColoringRefPhotoDialog::kPickerTag);
    EXPECT_EQ(asked[0].parameter, "|0|0|1|0|0|");

    const std::vector<std::string> names = libraryNames();
    ASSERT_EQ(names.size(), 3u);
    const std::string name = indexFiles();
    // The part before the first dot is the photo's number. Turning it into an int and back must
    // give the same text, which rules out leading zeros: 007 would come back as 7.
    const std::string number = name.substr(0, name.find('.'));
    EXPECT_EQ(name, number + ".jpg");
    EXPECT_EQ(std::to_string(std::stoi(number)), number);
    // This is the sorted order: the dot comes before the R in character order, and digits come
    // before the r of the index's name.
    EXPECT_EQ(names, (std::vector<std::string>{name, number + "RPthumb.jpg", "refphoto.plist"}));
    // cmp exits with 0 for identical bytes, so the photo was copied and not encoded again.
    EXPECT_EQ(hltest::runCommand("cmp " + hltest::shellQuote(picked) + " " +
                                 hltest::shellQuote(library() + name))
                  .exitCode,
              0);
    const hltest::CommandResult thumb = hltest::runCommand(
        "identify -format '%m %w %h %A' " + hltest::shellQuote(library() + number + "RPthumb.jpg"));
    // 400 x 300 times 0.32 is 128 x 96, so the proportions are kept. The final False says that the
    // thumbnail has no alpha channel.
    EXPECT_EQ(thumb.output, "JPEG 128 96 False");

    // The new photo is selected and floats at 40 % of the visible width at the top left.
    ASSERT_EQ(dialog->getThumbnails().size(), 1u);
    // This picture has no default photo, so the library's first entry is also the first thumbnail.
    EXPECT_TRUE(ColoringRefPhotoDialog::isSpriteSelected(dialog->getThumbnails()[0]));
    ASSERT_NE(scene->refPhoto, nullptr);
    EXPECT_TRUE(scene->refPhoto->isVisible());
    EXPECT_EQ(scene->refPhoto->getShowingFileName(), library() + name);
    const eng::Rect visible = visibleArea();
    EXPECT_FLOAT_EQ(shownWidth(scene), visible.size.width * 0.4f);
    const eng::Rect box = scene->refPhoto->boundingBox();
    EXPECT_FLOAT_EQ(box.getMinX(), visible.getMinX());
    EXPECT_FLOAT_EQ(box.getMaxY(), visible.getMaxY());
    EXPECT_EQ(scene->refPhoto->getParent(), scene->uiLayer);

    // Clicking it again hides the photo.
    tapNode(dialog->getThumbnails()[0]);
    // The floating node itself survives; it is hidden and its file name emptied, so
    // scene->refPhoto stays usable for the next selection.
    EXPECT_FALSE(scene->refPhoto->isVisible());
    EXPECT_EQ(scene->refPhoto->getShowingFileName(), "");
    EXPECT_EQ(dialog->getSelectedSprite(), nullptr);
}

// Four answers are refused in turn: a text file with a picture's name, a picture that is too wide,
// a path with no file and an empty path. They share one dialog, so a refusal must also leave it
// able to handle the next answer.
TEST_F(RefPhotos, APickedFileThatIsNoPictureAddsNothing) {
    ColoringScene* scene = openReady();
    ColoringRefPhotoDialog* dialog = openDialog(scene);
    const std::string text = m_dir.file("pictures/notes.jpg");
    std::filesystem::create_directories(m_dir.file("pictures"));
    hltest::writeFile(text, "not a picture at all\n");
    addThroughPicker(dialog, text);
    // A picture wider than the engine's images may be.
    const std::string huge = m_dir.file("pictures/huge.png");
    // One grey row of 70000 pixels is a valid PNG and a small file, so its width is the reason for
    // the refusal.
    const hltest::CommandResult made = hltest::runPython(
        "import sys\nfrom PIL import Image\nImage.new('L', (70000, 1)).save(sys.argv[1])\n",
        {huge});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    addThroughPicker(dialog, huge);
    addThroughPicker(dialog, m_dir.file("pictures/missing.jpg"));
    addThroughPicker(dialog, "");
    // Not even an index is written, and the floating photo is never created. The rejected source
    // file stays where it was.
    EXPECT_EQ(libraryNames(), std::vector<std::string>{});
    EXPECT_EQ(scene->refPhoto, nullptr);
    EXPECT_TRUE(dialog->getThumbnails().empty());
    EXPECT_TRUE(std::filesystem::exists(text));
}

TEST_F(RefPhotos, DeletingTheFirstOfThreeMovesTheThirdIntoItsPlace) {
    ColoringScene* scene = openReady();
    ColoringRefPhotoDialog* dialog = openDialog(scene);
    for (int i = 0; i < 3; ++i) {
        // The widths 200, 250 and 300 make three different pictures.
        addThroughPicker(dialog, photo("p" + std::to_string(i) + ".jpg", 200 + 50 * i, 150));
    }
    std::istringstream in(indexFiles());
    std::vector<std::string> names{std::istream_iterator<std::string>(in), {}};
    ASSERT_EQ(names.size(), 3u);
    // These pointers belong to the list as it is before the deletion; later checks fetch the
    // thumbnails again.
    std::vector<TZSprite*> thumbnails = dialog->getThumbnails();
    ASSERT_EQ(thumbnails.size(), 3u);
    EXPECT_TRUE(ColoringRefPhotoDialog::isSpriteSelected(thumbnails[2]));
    // Each addition selects its photo, so the third is selected here. Tapping the first moves the
    // selection, and "del" acts on whatever is selected.
    tapNode(thumbnails[0]);
    ASSERT_TRUE(ColoringRefPhotoDialog::isSpriteSelected(thumbnails[0]));
    EXPECT_FALSE(ColoringRefPhotoDialog::isSpriteSelected(thumbnails[2]));
    EXPECT_EQ(scene->refPhoto->getShowingFileName(), library() + names[0]);
    tapNode(dialog->getPanel()->getSubSpriteByKey("del"));
    // The last entry fills the hole instead of the others moving up: 0, 1, 2 becomes 2, 1. The
    // second photo keeps its position.
    EXPECT_EQ(indexFiles(), names[2] + " " + names[1]);
    EXPECT_FALSE(std::filesystem::exists(library() + names[0]));
    // Dropping the four characters of ".jpg" gives the number from which the thumbnail's name is
    // built. The thumbnail has to go together with its photo.
    EXPECT_FALSE(std::filesystem::exists(library() + names[0].substr(0, names[0].size() - 4) +
                                         "RPthumb.jpg"));
    EXPECT_TRUE(std::filesystem::exists(library() + names[2]));
    EXPECT_FALSE(scene->refPhoto->isVisible());
    EXPECT_EQ(dialog->getThumbnails().size(), 2u);
    EXPECT_EQ(dialog->getSelectedSprite(), nullptr);
    // "del" with nothing selected does nothing.
    tapNode(dialog->getPanel()->getSubSpriteByKey("del"));
    EXPECT_EQ(indexFiles(), names[2] + " " + names[1]);
}

TEST_F(RefPhotos, TheDefaultPhotoLeadsTheListAndIsNeverDeleted) {
    std::filesystem::create_directories(m_dir.file("import"));
    // The import image and the flag have to exist before the scene opens, because its set-up
    // already shows the default photo. The file holds JPEG data under a png name and is still
    // displayed.
    std::filesystem::copy_file(photo("own.jpg", 300, 400), m_dir.file("import/150000.png"));
    store()->setBoolForKey("isPaintCopy150000", true);
    ColoringScene* scene = openReady(kPainting);
    const std::string own = Common::getImportFileName(kPainting);
    EXPECT_EQ(scene->getDefRefPhotoFileName(), own);
    // Set-up shows it at once.
    ASSERT_NE(scene->refPhoto, nullptr);
    EXPECT_EQ(scene->refPhoto->getShowingFileName(), own);

    ColoringRefPhotoDialog* dialog = openDialog(scene);
    addThroughPicker(dialog, photo("a.jpg", 200, 200));
    addThroughPicker(dialog, photo("b.jpg", 220, 200));
    std::istringstream in(indexFiles());
    std::vector<std::string> names{std::istream_iterator<std::string>(in), {}};
    ASSERT_EQ(names.size(), 2u);
    std::vector<TZSprite*> thumbnails = dialog->getThumbnails();
    // The default photo is a thumbnail but no index entry: three thumbnails stand against two
    // names.
    ASSERT_EQ(thumbnails.size(), 3u);
    // The default takes number 0 and moves the library's photos up by one, so a deletion has to
    // take that one off again to find the index entry. Without it, deleting number 2 would look
    // past the end of a list of two.
    EXPECT_EQ(thumbnails[0]->getTag(), 0);
    EXPECT_EQ(thumbnails[0]->getSpriteFileName(), own);

    tapNode(thumbnails[0]);
    tapNode(dialog->getPanel()->getSubSpriteByKey("del"));
    // "del" on the default photo leaves both its file and the index as they were.
    EXPECT_TRUE(std::filesystem::exists(own));
    EXPECT_EQ(indexFiles(), names[0] + " " + names[1]);
    // Number 2 is the library's second photo.
    tapNode(dialog->getThumbnails()[2]);
    tapNode(dialog->getPanel()->getSubSpriteByKey("del"));
    // The deleted photo was the last entry, so nothing has to move into its place.
    EXPECT_EQ(indexFiles(), names[0]);
    EXPECT_TRUE(std::filesystem::exists(library() + names[0]));
    EXPECT_FALSE(std::filesystem::exists(library() + names[1]));
}

TEST_F(RefPhotos, TheDefaultFileNameByPictureKind) {
    ColoringScene* scene = openReady(kPainting);
    EXPECT_EQ(scene->getDefRefPhotoFileName(), "");
    const std::string import = Common::getImportFileName(kPainting);
    // The flags are switched on the open scene because the name is worked out anew at each call,
    // from the flags and from the files present at that time.
    scene->isPaintCopy2 = true;
    EXPECT_EQ(scene->getDefRefPhotoFileName(), "") << "no import image";
    // One letter is enough as content: the file's existence is checked here, not whether it is a
    // picture.
    hltest::writeFile(import, "x");
    EXPECT_EQ(scene->getDefRefPhotoFileName(), import);
    scene->isPaintCopy2 = false;
    // The import image still exists at this point, but a photo painting doesn't fall back on it;
    // it wants the file with _photo in its name.
    scene->isPhotoPaint = true;
    EXPECT_EQ(scene->getDefRefPhotoFileName(), "") << "no photo beside the import";
    const std::string photoFile = m_dir.file("import/150000_photo.jpg");
    hltest::writeFile(photoFile, "x");
    EXPECT_EQ(scene->getDefRefPhotoFileName(), photoFile);
}

TEST_F(RefPhotos, IndexEntriesOutsideTheLibraryAreSkippedAndKept) {
    // Creating the library also creates "saved" above it, which the next copy needs.
    std::filesystem::create_directories(library());
    const std::string above = m_dir.file("saved/x.jpg");
    const std::string elsewhere = m_dir.file("pictures/abs.jpg");
    std::filesystem::copy_file(photo("x.jpg", 100, 100), above);
    photo("abs.jpg", 100, 100);
    std::filesystem::copy_file(photo("good.jpg", 100, 120), library() + "good.jpg");
    // One entry climbs out of the library, one is an absolute path and one is proper. All three
    // name real pictures, so the location alone decides which are skipped. The index is written
    // before the scene is opened.
    const hltest::CommandResult written =
        hltest::runPython("import plistlib, sys\n"
                          "plistlib.dump({'files': ['../x.jpg', sys.argv[2], 'good.jpg']}, "
                          "open(sys.argv[1], 'wb'))\n",
                          {library() + "refphoto.plist", elsewhere});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    ColoringScene* scene = openReady();
    ColoringRefPhotoDialog* dialog = openDialog(scene);
    std::vector<TZSprite*> thumbnails = dialog->getThumbnails();
    ASSERT_EQ(thumbnails.size(), 1u);
    // The tag is the position in the index, not in the visible list. Were it 0, deleting the one
    // visible photo would strike out "../x.jpg" instead.
    EXPECT_EQ(thumbnails[0]->getTag(), 2);
    EXPECT_EQ(thumbnails[0]->getSpriteFileName(), library() + "good.jpg");
    tapNode(thumbnails[0]);
    tapNode(dialog->getPanel()->getSubSpriteByKey("del"));
    // The skipped entries stay in the index word for word, and neither of their files is touched.
    EXPECT_EQ(indexFiles(), "../x.jpg " + elsewhere);
    EXPECT_TRUE(std::filesystem::exists(above));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    EXPECT_FALSE(std::filesystem::exists(library() + "good.jpg"));
}

TEST_F(RefPhotos, TheNextPhotoKeepsTheWidthAndTheLockPansThePhotoInside) {
    ColoringScene* scene = openReady();
    ColoringRefPhotoDialog* dialog = openDialog(scene);
    addThroughPicker(dialog, photo("wide.jpg", 400, 200));
    addThroughPicker(dialog, photo("tall.jpg", 200, 400));
    ColoringRefPhoto* frame = scene->refPhoto;
    ASSERT_NE(frame, nullptr);
    EXPECT_FLOAT_EQ(shownWidth(scene), visibleArea().size.width * 0.4f);
    // The second photo took over the width of 40 %, so this brings it to 60 % of the visible
    // width, a value that a fresh start would not give.
    frame->setScale(frame->getScale() * 1.5f);
    const float kept = shownWidth(scene);
    tapNode(dialog->getThumbnails()[0]);
    // The width is kept, not the scale: going from a picture 200 wide to one 400 wide halves the
    // scale.
    EXPECT_FLOAT_EQ(shownWidth(scene), kept);
    EXPECT_EQ(frame->getContentSize(), (eng::Size{400, 200}));

    // Unlocked, a drag moves the frame.
    closeDialog(scene);
    const eng::Point before = frame->getPosition();
    // (200, 100) is the middle of the 400 x 200 photo, converted because touches are given in
    // scene coordinates.
    const eng::Point centre = frame->convertToWorldSpace({200, 100});
    touchBegin(0, centre.x, centre.y);
    stepFrame();
    touchMove(0, centre.x + 20, centre.y - 30);
    stepFrame();
    touchMove(0, centre.x + 40, centre.y - 60);
    stepFrame();
    touchEnd(0, centre.x + 40, centre.y - 60);
    stepFrame();
    EXPECT_NEAR(frame->getPositionX(), before.x + 40, 0.5f);
    EXPECT_NEAR(frame->getPositionY(), before.y - 60, 0.5f);

    // Locked: the frame stays and clips, the photo moves inside it.
    dialog = openDialog(scene);
    // The lock is set through the dialog's switch, on a newly opened dialog, since the earlier one
    // was closed for the drag.
    auto* lock = dynamic_cast<MySwitch*>(
        dialog->getPanel()->getChildByTag(ColoringRefPhotoDialog::kLockSwitchTag));
    ASSERT_NE(lock, nullptr);
    lock->setSwitchOn(true, true, false);
    EXPECT_TRUE(frame->isLocked());
    EXPECT_TRUE(frame->isClipAreaEnabled());
    // Locking turns off the frame's own touch handling, so that a drag reaches the photo inside
    // it.
    EXPECT_FALSE(frame->isEnabled());
    closeDialog(scene);
    const eng::Point placed = frame->getPosition();
    TZSprite* sprite = frame->getPhotoSprite();
    const eng::Point start = frame->convertToWorldSpace({100, 50});
    // The photo moves in the frame's units while touches are measured on the screen. A finger path
    // of 30 * scale therefore shifts it by 30.
    const float scale = frame->getScaleX();
    touchBegin(0, start.x, start.y);
    stepFrame();
    touchMove(0, start.x + 15 * scale, start.y);
    stepFrame();
    touchMove(0, start.x + 30 * scale, start.y);
    stepFrame();
    touchEnd(0, start.x + 30 * scale, start.y);
    stepFrame();
    EXPECT_EQ(frame->getPosition(), placed);
    EXPECT_NEAR(sprite->getPositionX(), 30, 0.5f);
    // Dragged wholly out of the frame it jumps back to the frame's corner.
    const eng::Point again = frame->convertToWorldSpace({150, 100});
    touchBegin(0, again.x, again.y);
    stepFrame();
    // Ten steps of 60 carry the photo from 30 to -570, beyond its own width of 400, so nothing of
    // it is left inside the frame. It returns to (0, 0), not to the 30 it had before this drag.
    for (int step = 1; step <= 10; ++step) {
        touchMove(0, again.x - static_cast<float>(step) * 60 * scale, again.y);
        stepFrame();
    }
    touchEnd(0, again.x - 600 * scale, again.y);
    stepFrame();
    EXPECT_EQ(sprite->getPosition(), (eng::Point{0, 0}));
    EXPECT_EQ(frame->getPosition(), placed);

    // A double click on the photo opens the dialog again.
    ASSERT_EQ(scene->getRefPhotoDialog(), nullptr);
    const eng::Point middle = frame->convertToWorldSpace({200, 100});
    // A single frame between the taps keeps them close enough to count as a double click. The
    // photo is still locked, so this also works with the frame disabled.
    tap(middle.x, middle.y);
    stepFrame();
    tap(middle.x, middle.y);
    stepFrame();
    EXPECT_NE(scene->getRefPhotoDialog(), nullptr);
}

TEST_F(RefPhotos, UnderTheCanvasAPaintCopyShowsThePhotoAsItsReference) {
    std::filesystem::create_directories(m_dir.file("import"));
    const std::string own = Common::getImportFileName(kPainting);
    std::filesystem::copy_file(photo("own.jpg", 384, 512), own);
    // The key is the flag's name, which itself ends in 2, followed by the painting's number. It is
    // stored before opening because the scene creates its reference sprite during set-up.
    store()->setBoolForKey("isPaintCopy2150000", true);
    ColoringScene* scene = openReady(kPainting);
    ASSERT_NE(scene->paintCopySprite, nullptr);
    EXPECT_EQ(scene->paintCopySprite->getSpriteFileName(), own);
    ColoringRefPhotoDialog* dialog = openDialog(scene);
    auto* under = dynamic_cast<MySwitch*>(
        dialog->getPanel()->getChildByTag(ColoringRefPhotoDialog::kUnderSwitchTag));
    ASSERT_NE(under, nullptr);
    const std::string model = photo("model.jpg", 300, 200);
    addThroughPicker(dialog, model);
    // The library holds one photo, so the index text is that single file name.
    const std::string copy = library() + indexFiles();
    EXPECT_TRUE(scene->refPhoto->isVisible());

    under->setSwitchOn(true, true, false);
    // The photo moves from one display to the other: the floating frame is hidden and the
    // reference sprite takes the library's copy, not the file that was picked.
    EXPECT_FALSE(scene->refPhoto->isVisible());
    EXPECT_TRUE(scene->refPhoto->getIsUnderCanvas());
    EXPECT_EQ(scene->paintCopySprite->getSpriteFileName(), copy);
    // Fitted inside the canvas.
    EXPECT_FLOAT_EQ(scene->paintCopySprite->getScale(),
                    std::min(scene->canvasSize.width / 300, scene->canvasSize.height / 200));

    // Switching off undoes both: the photo floats again and the painting's own image returns as
    // the reference.
    under->setSwitchOn(false, true, false);
    EXPECT_TRUE(scene->refPhoto->isVisible());
    EXPECT_EQ(scene->paintCopySprite->getSpriteFileName(), own);

    // Without a photo the default reference comes back and nothing floats.
    under->setSwitchOn(true, true, false);
    // Thumbnail 0 is the default photo, so 1 is the added one. It is still selected, and tapping
    // it takes the selection away.
    tapNode(dialog->getThumbnails()[1]);
    EXPECT_FALSE(scene->refPhoto->isVisible());
    EXPECT_EQ(scene->paintCopySprite->getSpriteFileName(), own);

    // Other pictures have no such switch.
    closeDialog(scene);
    // A second scene with the ordinary picture 1 is opened; pointers into the first one are not
    // used from here on.
    ColoringScene* lineArt = openReady();
    ColoringRefPhotoDialog* plain = openDialog(lineArt);
    EXPECT_EQ(plain->getPanel()->getChildByTag(ColoringRefPhotoDialog::kUnderSwitchTag), nullptr);
}

} // namespace
