// Saving a picture on the headless GL context: the file set and its names, read back by Python's
// plistlib, Pillow and the replay module; the full and temporary saves in sequence; the counters;
// and the atomicity of every save: a write failing at any point, a process killed after any of
// its renames, and a file-size limit.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/codecs/md5.h"
#include "app/services/common.h"
#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_files.h"
#include "coloring/tests/replay_test_support.h"
#include "paint/canvas/tz_canvas.h"
#include "toolkit/nodes/tz_sprite.h"

#include "engine/core/atomic_file.h"
#include "engine/image/image.h"
#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using coloringtest::ColoringSceneGLTest;

// Drives a real ColoringScene through full and temporary saves, then examines the folder it leaves
// through Python, inodes and digests rather than through the scene's own loading code. The fixture
// opens a picture, paints layers, adds tagged replay records and reads the results back. Two hooks
// shared by the whole process, the atomic write failure and the rename observer, break a save at a
// chosen step and have to be switched off afterwards. The process tests run this same binary again
// with variables set, so that ChildProcessSave can be killed or limited while the parent inspects
// the folder. A scene must be opened after its picture number and writable path are set.
constexpr int kNumber = 17;
// Neither colour has a component above its alpha, so both are valid premultiplied samples.
const eng::Color4B kRed{200, 0, 0, 200};
const eng::Color4B kBlue{0, 0, 90, 128};

// Fixture for the save tests: the helpers change the scene and the folder directly, and the tests
// compare what a save made of it.
class Saving : public ColoringSceneGLTest {
protected:
    // Both hooks outlive a test. An ASSERT that leaves a test early would otherwise carry an armed
    // failure or a killing observer into the next one.
    ~Saving() override {
        eng::setAtomicWriteFailure(0);
        SavedPictureCommit::setRenameObserver(nullptr);
    }

    // Asked anew at each call rather than kept, because ChildProcessSave and the kill test move
    // the writable path while they run.
    static std::string folder() { return TZUtils::getWritableFolderPath("saved"); }
    std::string saved(const std::string& name) const { return folder() + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(saved(name)); }

    ColoringScene* openPicture(int number = kNumber) {
        // The number is a static of the scene class and has to be in place before open() builds
        // the scene.
        ColoringScene::s_coloringNo = number;
        ColoringScene* scene = open();
        EXPECT_NE(scene, nullptr);
        return scene;
    }

    // Null when the layer's canvas is no TZCanvas. The index is not checked here, so it must lie
    // inside the layer list.
    static TZCanvas* canvasOf(ColoringScene* scene, size_t index) {
        return dynamic_cast<TZCanvas*>(scene->layers[index].canvas);
    }

    // Gives the first match in list order, or -1. paint casts its index to size_t, so a -1 must
    // not be passed on to it.
    static int indexOf(ColoringScene* scene, CanvasLayerType type) {
        for (size_t i = 0; i < scene->layers.size(); ++i) {
            if (scene->layers[i].type == type) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The layer's canvas holds `color` inside (x, y, w, h) (canvas pixels, origin bottom left)
    // and nothing elsewhere; the layer is marked changed.
    static void paint(ColoringScene* scene, int index, int x, int y, int w, int h,
                      eng::Color4B color) {
        // A failed ASSERT leaves paint alone, and the calling test runs on with the layer
        // unpainted.
        TZCanvas* canvas = canvasOf(scene, static_cast<size_t>(index));
        ASSERT_NE(canvas, nullptr);
        const int width = static_cast<int>(scene->canvasSize.width);
        const int height = static_cast<int>(scene->canvasSize.height);
        // The buffer covers the whole canvas and starts transparent, so a second paint on a layer
        // wipes what the first one put there.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
        for (int row = y; row < y + h; ++row) {
            for (int col = x; col < x + w; ++col) {
                // Four bytes a pixel, row by row: for the box 10, 20, 30, 40 the rows run from 20
                // to 59 and the columns from 10 to 39, and the first byte written is at (20 *
                // width + 10) * 4.
                unsigned char* p = &pixels[(static_cast<size_t>(row) * width + col) * 4];
                p[0] = color.r;
                p[1] = color.g;
                p[2] = color.b;
                p[3] = color.a;
            }
        }
        // Texture rows go bottom up.
        ASSERT_TRUE(canvas->replaceWithImage(pixels.data(), width, height));
        scene->setCanvasDirty(index);
    }

    // Answers the new layer's index in the list, which is not its number: the first custom layer
    // of a new picture has number 1, and that number names its image, 017-1.png.
    static int addCustomLayer(ColoringScene* scene) {
        return scene->addCanvasLayer(CanvasLayerTypeCustom, nullptr, -1, nullptr);
    }

    // A record the tests can tell apart: "layer cleared" (56) with the tag as its layer byte.
    static void record(ColoringScene* scene, int tag) {
        // The tag is narrowed to one byte, so tags have to stay within 0 to 255 to remain
        // distinct.
        scene->recordReplayData->addNewCmd(
            replaytest::record(56, {static_cast<unsigned char>(tag)}));
    }

    // The replay file as the Python module reads it: "H" for a head, "C" for a Clear and the
    // tag of each record 56; the other records of start-up are left out.
    std::string replayTags(const std::string& name) const {
        // The tags come out on one line in file order, so a single string comparison shows a lost,
        // doubled or misplaced record as well as a second head.
        const hltest::CommandResult python =
            hltest::runPython("import sys\n"
                              "sys.path.insert(0, sys.argv[1])\n"
                              "import replay_format as rf\n"
                              "out = []\n"
                              "for r in rf.load(sys.argv[2]):\n"
                              "    if r[0] in (0, 1, 56):\n"
                              "        out.append('H' if r[0] == 0 else 'C' if r[0] == 1 else\n"
                              "                   str(r[1]))\n"
                              "print(' '.join(out))\n",
                              {hltest::sourceDir() + "/coloring/tests", saved(name)});
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        EXPECT_EQ(python.exitCode, 0) << python.output;
        std::string text = python.output;
        // Drops the newline print adds, so that callers can compare with a plain string.
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    // Every file of the saved folder with the SHA-256 of its bytes, by Python's hashlib (a
    // folder by its name).
    static std::string digest(const std::string& dir = folder()) {
        const hltest::CommandResult python =
            hltest::runPython("import hashlib, os, sys\n"
                              "for name in sorted(os.listdir(sys.argv[1])):\n"
                              "    path = os.path.join(sys.argv[1], name)\n"
                              "    if os.path.isdir(path):\n"
                              "        print(name, 'folder')\n"
                              "        continue\n"
                              "    with open(path, 'rb') as f:\n"
                              "        print(name, hashlib.sha256(f.read()).hexdigest())\n",
                              {dir});
        EXPECT_EQ(python.exitCode, 0) << python.output;
        return python.output;
    }

    // Tells a renamed file from a rewritten one, because a rename keeps the inode. A missing file
    // gives 0, so a test has to rule out 0 before it compares two results.
    static ino_t inode(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    // A picture of three layers (default, line art when there is one, two custom) with
    // content, saved in full, then changed again with a session of records.
    ColoringScene* threeLayerPictureWithChanges() {
        ColoringScene* scene = openPicture();
        paint(scene, indexOf(scene, CanvasLayerTypeDefault), 10, 20, 30, 40, kRed);
        const int first = addCustomLayer(scene);
        paint(scene, first, 0, 0, 64, 64, kBlue);
        const int second = addCustomLayer(scene);
        paint(scene, second, 100, 5, 7, 9, kRed);
        record(scene, 1);
        EXPECT_TRUE(scene->saveColoringForce(false));
        // The second custom layer is left as saved, so the next save meets changed and unchanged
        // layers together. Records 2 and 3 stay in the session, while record 1 is already in the
        // history.
        paint(scene, first, 3, 3, 50, 50, kRed);
        paint(scene, indexOf(scene, CanvasLayerTypeDefault), 1, 1, 5, 5, kBlue);
        record(scene, 2);
        record(scene, 3);
        return scene;
    }
};

TEST_F(Saving, TheFileSetOfAPictureAndItsTemporarySet) {
    ColoringScene* scene = openPicture();
    paint(scene, indexOf(scene, CanvasLayerTypeDefault), 10, 20, 30, 40, kRed);
    ASSERT_GE(indexOf(scene, CanvasLayerTypeLine), 0);
    // Nothing is painted on the line art; marking it changed is what brings it into this save and
    // gives 017_line.png.
    scene->setCanvasDirty(indexOf(scene, CanvasLayerTypeLine));
    const int custom = addCustomLayer(scene);
    ASSERT_GE(custom, 0);
    EXPECT_EQ(scene->layers[custom].number, 1);
    paint(scene, custom, 0, 0, 64, 64, kBlue);
    record(scene, 1);
    ASSERT_TRUE(scene->saveColoringForce(false));
    for (const char* name :
         {"017.plist", "017_thumb.png", "017.png", "017-1.png", "017_replay.data"}) {
        EXPECT_TRUE(exists(name)) << name;
    }
    EXPECT_TRUE(exists("017_line.png"));
    // The commit record exists only while renames are outstanding, so a finished save must leave
    // none.
    EXPECT_FALSE(exists(SavedPictureCommit::recordName(kNumber)));

    // Only this layer has changed since the full save, and its image is the one looked for in the
    // temporary set.
    paint(scene, custom, 1, 1, 2, 2, kRed);
    record(scene, 2);
    ASSERT_TRUE(scene->saveColoringForce(true));
    for (const char* name : {"temp_017.plist", "temp_017-1.png", "temp_017_replay.data"}) {
        EXPECT_TRUE(exists(name)) << name;
    }
    // A temporary save makes no thumbnail.
    EXPECT_FALSE(exists("temp_017_thumb.png"));

    // The same scene can be saved under another number. Names pad the number to three digits, 17
    // becoming 017, and a longer number such as 200000 stands as it is.
    ASSERT_TRUE(scene->_saveColoringSceneStatusToFile(200000, false));
    EXPECT_TRUE(exists("200000.plist"));
    EXPECT_TRUE(exists("200000_thumb.png"));
}

TEST_F(Saving, ThePropertyListAndTheImagesAsPythonReadsThem) {
    ColoringScene* scene = openPicture();
    const int defaultIndex = indexOf(scene, CanvasLayerTypeDefault);
    paint(scene, defaultIndex, 10, 20, 30, 40, kRed);
    const int full = addCustomLayer(scene);
    const int width = static_cast<int>(scene->canvasSize.width);
    const int height = static_cast<int>(scene->canvasSize.height);
    // All but the top row is filled. The expected image and box are still the whole canvas, not
    // one row less, whereas the small box of the default layer is cut out exactly.
    paint(scene, full, 0, 0, width, height - 1, kBlue);
    const int empty = addCustomLayer(scene);
    // An untouched layer marked changed still gets a file: a 2 by 2 image with the box 0 0 2 2.
    scene->setCanvasDirty(empty);
    // Each property gets a value other than the one its neighbour layer has, so that a value
    // written to the wrong layer or under the wrong key shows in the listing.
    scene->layers[full].name = "Sky";
    scene->layers[full].opacity = 128;
    scene->layers[full].blend = CanvasLayerBlendModeScreen;
    scene->layers[full].clippingMask = true;
    scene->layers[empty].lockedOpacity = true;
    scene->layers[empty].bucketSource = true;
    scene->layers[empty].canvas->setVisible(false);
    scene->lastPublishTime = 1234;
    ASSERT_TRUE(scene->saveColoringForce(false));

    // The raw samples of the default layer's box, rows top first.
    eng::Ref<eng::Image> whole =
        eng::Ref<eng::Image>::adopt(canvasOf(scene, defaultIndex)->getCanvasImageNew(true, false));
    std::string expected;
    // The image counts rows from the top and paint from the bottom. The box covers y 20 to 59, and
    // y 59 is row height - 1 - 59, so the rows run from height - 60 to height - 21.
    for (int row = height - 60; row < height - 20; ++row) {
        expected.append(reinterpret_cast<const char*>(whole->getData()) +
                            (static_cast<size_t>(row) * width + 10) * 4,
                        30 * 4);
    }
    // The script prints plain facts, one group to a line, and the expectations below search that
    // text. The walk through the list checks that every leaf is a string, numbers and flags
    // included.
    const hltest::CommandResult python = hltest::runPython(
        "import plistlib, sys, hashlib\n"
        "from PIL import Image\n"
        "d = plistlib.load(open(sys.argv[1] + '/017.plist', 'rb'))\n"
        "def strings(v):\n"
        "    if isinstance(v, dict): return all(strings(x) for x in v.values())\n"
        "    if isinstance(v, list): return all(strings(x) for x in v)\n"
        "    return isinstance(v, str)\n"
        "print('strings', strings(d))\n"
        "for k in ['created', 'appVerFirst', 'appVerLast', 'isSkinTools', 'isHomeBg',\n"
        "          'lastPubTime', 'size', 'bg', 'bgVisible', 'bgTileVisible']:\n"
        "    print(k, k in d)\n"
        "print('lastPubTime', d['lastPubTime'], 'size', d['size'], 'topper', d['topper'])\n"
        "for l in d['layer']:\n"
        "    print('layer', l['type'], l['no'], l.get('name', '-'), l['visible'], l['opacity'],\n"
        "          l['locked'], l['lockedOpacity'], l['clippingMask'], l['blend'],\n"
        "          l['bucketSource'], l['rx'], l['ry'], l['rw'], l['rh'])\n"
        "t = Image.open(sys.argv[1] + '/017_thumb.png')\n"
        "print('thumb', t.mode, t.size)\n"
        "for name in ['017.png', '017-1.png', '017-2.png']:\n"
        "    i = Image.open(sys.argv[1] + '/' + name)\n"
        "    print(name, i.mode, i.size)\n"
        "print('md5', hashlib.md5(Image.open(sys.argv[1] + '/017.png').tobytes()).hexdigest())\n",
        {folder()});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const std::string& out = python.output;
    EXPECT_NE(out.find("strings True"), std::string::npos) << out;
    // One search covers all the key checks, since a missing key prints its name followed by False.
    EXPECT_EQ(out.find(" False"), std::string::npos) << out;
    // Sizes are stored as text with six decimals, the form %f gives, so the expected string is
    // built the same way.
    char size[64];
    std::snprintf(size, sizeof size, "size {%f,%f}", scene->canvasSize.width,
                  scene->canvasSize.height);
    EXPECT_NE(out.find(std::string("lastPubTime 1234 ") + size + " topper []"), std::string::npos)
        << out;
    // In list order, the decorations layer included; boxes from the bottom left.
    EXPECT_NE(out.find("layer 1 -1 - 1 255 0 0 0 0 0 10 20 30 40\n"
                       "layer 2 -1 - 1 255 0 0 0 0 0 0 0 0 0\n"
                       "layer 3 -1 - 1 255 0 0 0 0 0 0 0 0 0\n"
                       "layer 4 1 Sky 1 128 0 0 1 2 0 0 0 " +
                       std::to_string(width) + " " + std::to_string(height) +
                       "\n"
                       "layer 4 2 - 0 255 0 1 0 0 1 0 0 2 2\n"),
              std::string::npos)
        << out;
    const eng::Size thumb = Common::getPictureThumbSize();
    char thumbLine[64];
    std::snprintf(thumbLine, sizeof thumbLine, "thumb RGB (%d, %d)", static_cast<int>(thumb.width),
                  static_cast<int>(thumb.height));
    EXPECT_NE(out.find(thumbLine), std::string::npos) << out;
    EXPECT_NE(out.find("017.png RGBA (30, 40)"), std::string::npos) << out;
    char fullLine[64];
    std::snprintf(fullLine, sizeof fullLine, "017-1.png RGBA (%d, %d)", width, height);
    EXPECT_NE(out.find(fullLine), std::string::npos) << out;
    EXPECT_NE(out.find("017-2.png RGBA (2, 2)"), std::string::npos) << out;
    // The hash is over the decoded samples, 30 * 40 * 4 = 4800 bytes, not over the PNG file, so
    // compression plays no part. It matches only if colour and alpha are stored exactly as the
    // canvas gives them.
    EXPECT_NE(out.find("md5 " + MD5(expected).toStr()), std::string::npos) << out;
}

TEST_F(Saving, StickersAreListedInTheirOrder) {
    ColoringScene* scene = openPicture();
    std::vector<std::string> files;
    for (const char* name : {"one.png", "two.png"}) {
        eng::Ref<eng::Image> image = eng::Ref<eng::Image>::adopt(new eng::Image());
        ASSERT_TRUE(image->initWithSize(6, 4));
        files.push_back(m_dir.file(name));
        ASSERT_TRUE(image->saveToFile(files.back()));
    }
    TZSprite* first = scene->createTopper(files[0], nullptr);
    TZSprite* second = scene->createTopper(files[1], nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first sticker has every listed value changed except the flip, and the second has just
    // the flip, so a swapped order or a mixed-up field cannot pass.
    first->setPosition(10.5f, 20);
    first->setScaleX(0.5f);
    first->setScaleY(2);
    first->setRotation(30);
    second->setFlippedX(true);
    ASSERT_TRUE(scene->saveColoringForce(true));
    const hltest::CommandResult python = hltest::runPython(
        "import plistlib, sys\n"
        "for t in plistlib.load(open(sys.argv[1], 'rb'))['topper']:\n"
        "    print(t['file'], t['pos'], t['scaleX'], t['scaleY'], t['rotation'],\n"
        "          t['flipX'])\n",
        {saved("temp_017.plist")});
    // The second sticker's scale is asked of the sprite because the test never sets it. Its
    // position and rotation are expected to be zero.
    EXPECT_EQ(python.output, files[0] + " {10.500000,20.000000} 0.500000 2.000000 30.000000 0\n" +
                                 files[1] + " {0.000000,0.000000} " +
                                 std::to_string(second->getScaleX()) + " " +
                                 std::to_string(second->getScaleY()) + " 0.000000 1\n");
}

TEST_F(Saving, TheThumbnailFollowsTheViewScale) {
    // Frame and renderer come before the scene is opened, so the picture is laid out for this
    // frame when its thumbnail is drawn.
    useFrame(1080, 1920);
    attachRenderer();
    ColoringScene* scene = openPicture();
    ASSERT_TRUE(scene->saveColoringForce(false));
    const hltest::CommandResult python = hltest::runPython("import sys\n"
                                                           "from PIL import Image\n"
                                                           "i = Image.open(sys.argv[1])\n"
                                                           "print(i.mode, i.size)\n",
                                                           {saved("017_thumb.png")});
    EXPECT_EQ(python.output, "RGB (360, 480)\n");
}

TEST_F(Saving, AFullSaveAfterATemporaryOnePromotesTheImagesByRename) {
    ColoringScene* scene = openPicture();
    const int custom = addCustomLayer(scene);
    paint(scene, custom, 4, 4, 8, 8, kBlue);
    ASSERT_TRUE(scene->saveColoringForce(true));
    // Taken before the full save, when the temporary file still has its own name; afterwards there
    // is nothing left to compare with.
    const ino_t promoted = inode(saved("temp_017-1.png"));
    const std::string bytes = hltest::readFile(saved("temp_017-1.png"));
    ASSERT_NE(promoted, 0u);
    // Nothing is painted between the two saves, so the waiting temporary image is still the
    // layer's current content and can be moved instead of encoded again.
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_EQ(inode(saved("017-1.png")), promoted);
    EXPECT_EQ(hltest::readFile(saved("017-1.png")), bytes);
    // A promoted image counts as saved, so the flag is cleared although no new image was written
    // for the layer.
    EXPECT_FALSE(scene->layers[custom].dirtyForSave);
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        // Searching backwards from position 0 can match only at the start of the name, so 0 means
        // the name begins with temp_.
        EXPECT_NE(entry.path().filename().string().rfind("temp_", 0), 0u) << entry.path();
    }
}

// Start-up's first save holds the picture's Clear.
TEST_F(Saving, SessionsMergeIntoTheHistoryInOrderWithOneHead) {
    ColoringScene* scene = openPicture();
    record(scene, 1);
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_EQ(replayTags("017_replay.data"), "H C 1");
    record(scene, 2);
    ASSERT_TRUE(scene->saveColoringForce(true));
    record(scene, 3);
    record(scene, 4);
    ASSERT_TRUE(scene->saveColoringForce(true));
    // The second temporary save adds 3 and 4 to the waiting 2 instead of replacing it, and the
    // history itself stays untouched until a full save.
    EXPECT_EQ(replayTags("temp_017_replay.data"), "H 2 3 4");
    EXPECT_EQ(replayTags("017_replay.data"), "H C 1");
    record(scene, 5);
    ASSERT_TRUE(scene->saveColoringForce(false));
    // History, waiting records and session are joined in that order. Each of the two files has its
    // own head, and the result keeps one.
    EXPECT_EQ(replayTags("017_replay.data"), "H C 1 2 3 4 5");
    EXPECT_FALSE(exists("temp_017_replay.data"));
    // Once on disk the session must be emptied, or the next save would write record 5 again.
    EXPECT_TRUE(scene->recordReplayData->isEmpty());
}

TEST_F(Saving, AClearReplacesTheHistoryAndResetsTheStoredCounters) {
    ColoringScene* scene = openPicture();
    record(scene, 1);
    scene->paintTimes = 4;
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_EQ(store()->getIntegerForKey("timespaint17"), 4);
    record(scene, 2);
    // These two go to the temporary twin, apart from the stored 4.
    scene->paintTimes = 2;
    ASSERT_TRUE(scene->saveColoringForce(true));
    // What clear all does: the Clear, then a temporary save.
    scene->recordReplayData->addNewCmd(ReplayData::newCmd(1));
    record(scene, 3);
    ASSERT_TRUE(scene->saveColoringForce(true));
    record(scene, 4);
    scene->paintTimes = 1;
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The Clear came after records 1 and 2, so both are dropped, along with the older Clear: what
    // can no longer be seen need not be replayed.
    EXPECT_EQ(replayTags("017_replay.data"), "H C 3 4");
    // The stored count before the Clear is gone; the temporary twins and the session remain.
    EXPECT_EQ(store()->getIntegerForKey("timespaint17"), 3);
    // A missing key also reads as 0 here, so this holds whether the twin is zeroed or removed.
    EXPECT_EQ(store()->getIntegerForKey("temp_timespaint17"), 0);
}

TEST_F(Saving, WithoutAClearTheWaitingRecordsAreAppendedNotLost) {
    ColoringScene* scene = openPicture();
    record(scene, 1);
    ASSERT_TRUE(scene->saveColoringForce(true));
    record(scene, 2);
    ASSERT_TRUE(scene->saveColoringForce(true));
    // No history, so no Clear on either side.
    std::filesystem::remove(saved("017_replay.data"));
    // The start-up Clear went with the deleted history. Records 1 and 2 wait in the temporary file
    // and 3 is in the session, and all three must reach the new history.
    record(scene, 3);
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_EQ(replayTags("017_replay.data"), "H 1 2 3");
    record(scene, 4);
    ASSERT_TRUE(scene->saveColoringForce(true));
    // The session is empty by now, so record 4 can come only from the temporary file. It is
    // appended to a history that has no Clear either.
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_EQ(replayTags("017_replay.data"), "H 1 2 3 4");
}

TEST_F(Saving, CreatedAndPublishSurviveFullSavesAndATemporaryListHasNeither) {
    ColoringScene* scene = openPicture();
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The list is edited on disk behind the scene's back, so the values can survive only if the
    // full save reads the old list before replacing it. The old date cannot be mistaken for a
    // fresh one.
    ASSERT_EQ(hltest::runPython("import plistlib, sys\n"
                                "p = sys.argv[1]\n"
                                "d = plistlib.load(open(p, 'rb'))\n"
                                "d['created'] = '2020-01-02 03:04:05'\n"
                                "d['publish'] = {'strings': ['hello']}\n"
                                "plistlib.dump(d, open(p, 'wb'))\n",
                                {saved("017.plist")})
                  .exitCode,
              0);
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The temporary save comes last, so its list is written while the full one already holds both
    // keys, and still must not take them over.
    ASSERT_TRUE(scene->saveColoringForce(true));
    const hltest::CommandResult python =
        hltest::runPython("import plistlib, sys\n"
                          "d = plistlib.load(open(sys.argv[1] + '/017.plist', 'rb'))\n"
                          "t = plistlib.load(open(sys.argv[1] + '/temp_017.plist', 'rb'))\n"
                          "print(d['created'], d['publish']['strings'], 'created' in t,\n"
                          "      'publish' in t)\n",
                          {folder()});
    EXPECT_EQ(python.output, "2020-01-02 03:04:05 ['hello'] False False\n");
}

TEST_F(Saving, ABackgroundPhotoIsCopiedOnceAndListedRelatively) {
    ColoringScene* scene = openPicture();
    ASSERT_NE(scene->backgroundSprite, nullptr);
    const std::string photo = m_dir.path() + "/photo.JPG";
    // The content is no real JPEG, which shows that the photo is copied byte for byte without
    // being decoded.
    hltest::writeFile(photo, "jpeg bytes");
    scene->backgroundSprite->setSpriteFileName(photo);
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The extension is lowered on the way, from .JPG to .jpg.
    EXPECT_EQ(hltest::readFile(saved("017_bg.jpg")), "jpeg bytes");
    // The sprite now points at the copy, which lets the next save see that the photo is already in
    // place.
    EXPECT_EQ(scene->backgroundSprite->getSpriteFileName(), saved("017_bg.jpg"));
    const ino_t copy = inode(saved("017_bg.jpg"));
    ASSERT_TRUE(scene->saveColoringForce(false));
    // An unchanged inode means the second save left the copy alone rather than replacing it.
    EXPECT_EQ(inode(saved("017_bg.jpg")), copy);
    const hltest::CommandResult python =
        hltest::runPython("import plistlib, sys\n"
                          "print(plistlib.load(open(sys.argv[1], 'rb'))['bg'])\n",
                          {saved("017.plist")});
    // The list keeps only the part after the number, so it does not depend on the folder or on the
    // picture's number.
    EXPECT_EQ(python.output, "_bg.jpg\n");
    // A photo that is gone leaves no background rather than a dead name.
    scene->backgroundSprite->setSpriteFileName(m_dir.path() + "/gone.png");
    ASSERT_TRUE(scene->saveColoringForce(true));
    // repr puts quotes around the value, so an empty string shows as '' instead of a blank line.
    EXPECT_EQ(hltest::runPython("import plistlib, sys\n"
                                "print(repr(plistlib.load(open(sys.argv[1], 'rb'))['bg']))\n",
                                {saved("temp_017.plist")})
                  .output,
              "''\n");
    EXPECT_FALSE(exists("temp_017_bg.png"));
    // Another background: the copies go.
    scene->backgroundSprite->setSpriteFileName("gradient:1,2,3-4,5,6");
    // A gradient is a description and not a file, so the picture no longer needs its photo copy
    // and the full save removes it.
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_FALSE(exists("017_bg.jpg"));
}

TEST_F(Saving, TheCountersTable) {
    ColoringScene* scene = openPicture();
    store()->setIntegerForKey("timesfill17", 10);
    store()->setIntegerForKey("timespaint17", 20);
    store()->setIntegerForKey("spendseconds17", 30);
    scene->fillCount = 1;
    scene->paintTimes = 2;
    scene->spentSeconds = 3.6f;
    // Totals add the stored count, the temporary twin and the session: 10 + 0 + 1 here. Seconds
    // drop their fraction, so 30 and 3.6 give 33.
    EXPECT_EQ(scene->getFillTimesTotal(), 11);
    EXPECT_EQ(scene->getPaintTimesTotal(), 22);
    EXPECT_EQ(scene->getAllSpendSeconds(), 33);
    ASSERT_TRUE(scene->saveColoringForce(true));
    EXPECT_EQ(store()->getIntegerForKey("temp_timesfill17"), 1);
    EXPECT_EQ(store()->getIntegerForKey("temp_timespaint17"), 2);
    EXPECT_EQ(store()->getIntegerForKey("temp_spendseconds17"), 3);
    // The session counts move into the twins; left in place they would be counted twice in the
    // totals.
    EXPECT_EQ(scene->fillCount + scene->paintTimes, 0);
    scene->fillCount = 5;
    scene->spentSeconds = 1.5f;
    ASSERT_TRUE(scene->saveColoringForce(true));
    // Twins accumulate over temporary saves: 1 + 5 fills make 6, and 3 seconds plus 1.5 cut to 1
    // make 4.
    EXPECT_EQ(store()->getIntegerForKey("temp_timesfill17"), 6);
    EXPECT_EQ(store()->getIntegerForKey("temp_spendseconds17"), 4);
    EXPECT_EQ(scene->getFillTimesTotal(), 16);
    scene->paintTimes = 7;
    ASSERT_TRUE(scene->saveColoringForce(false));
    // The full save folds twin and session into the stored count: fills 10 + 6 = 16, paints 20 + 2
    // + 7 = 29, seconds 30 + 4 = 34.
    EXPECT_EQ(store()->getIntegerForKey("timesfill17"), 16);
    EXPECT_EQ(store()->getIntegerForKey("timespaint17"), 29);
    EXPECT_EQ(store()->getIntegerForKey("spendseconds17"), 34);
    for (const char* twin : {"temp_timesfill17", "temp_timespaint17", "temp_spendseconds17"}) {
        // The default of -1 tells a twin set to zero from one that is missing, so this asks for a
        // stored 0.
        EXPECT_EQ(store()->getIntegerForKey(twin, -1), 0) << twin;
    }
    ColoringScene::deleteColoringAllTimesTotal(kNumber, false, nullptr);
    EXPECT_EQ(scene->getPaintTimesTotal(), 0);
}

TEST_F(Saving, NothingWhileReplayingAndTheWaitingIndicatorAroundAFullSave) {
    ColoringScene* scene = openPicture();
    scene->secondsSinceSave = 50;
    scene->isReplaying = true;
    EXPECT_FALSE(scene->saveColoringForce(true));
    // A refused save must leave the timer as it was, for nothing has been saved.
    EXPECT_EQ(scene->secondsSinceSave, 50);
    scene->isReplaying = false;
    // Drops the requests made so far, so that the counts below belong to this save alone.
    keys.clearRequests();
    EXPECT_TRUE(scene->saveColoring());
    EXPECT_EQ(scene->secondsSinceSave, 0);
    // saveColoring puts request 9 with its text before the save and request 10 after it, once
    // each, and a successful save sends no error message.
    ASSERT_EQ(keys.fires(9).size(), 1u);
    EXPECT_EQ(keys.fires(9)[0].parameter, "|Saving...|0.5");
    EXPECT_EQ(keys.fires(10).size(), 1u);
    EXPECT_TRUE(keys.replies(TZUtils::kActionMessage).empty());
}

// A record the last save left and that cannot be carried out keeps every later save back.
TEST_F(Saving, NoSaveOverALastSaveThatCannotBeCompleted) {
    ColoringScene* scene = openPicture();
    hltest::writeFile(saved("017.saving.png"), "staged");
    // A folder with something in it stands where the image belongs, and a file cannot be renamed
    // over a folder, so the recorded step is bound to fail.
    std::filesystem::create_directories(saved("017.png/blocked"));
    hltest::writeFile(
        saved(SavedPictureCommit::recordName(kNumber)),
        "hueline saved picture commit 1\nR saved/017.saving.png saved/017.png\nend\n");
    const std::string before = digest();
    // Both kinds of save must first finish the recorded one. Since that fails, they give up before
    // touching the folder, which would otherwise mix two saves.
    EXPECT_FALSE(scene->saveColoringForce(true));
    EXPECT_FALSE(scene->saveColoringForce(false));
    EXPECT_EQ(digest(), before);
    std::filesystem::remove_all(saved("017.png"));
    // With the folder out of the way the pending rename goes through first and the new save
    // follows. It is a temporary save, so the staged bytes in 017.png are not overwritten and can
    // be checked.
    EXPECT_TRUE(scene->saveColoringForce(true));
    EXPECT_EQ(hltest::readFile(saved("017.png")), "staged");
    EXPECT_FALSE(exists(SavedPictureCommit::recordName(kNumber)));
}

TEST_F(Saving, AFullSaveOfTheToolSkinsPictureRefreshesTheSkin) {
    ColoringScene* scene = openPicture();
    // Starts without a skin file, so its later existence can be put down to one particular save.
    std::filesystem::remove(Common::getSkinForToolsUsedCustomizeFileName());
    // The skin belongs to another picture here, so neither kind of save may touch it.
    Common::setSkinForToolsUsedArchiveNo(kNumber + 1);
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_FALSE(std::filesystem::exists(Common::getSkinForToolsUsedCustomizeFileName()));
    ASSERT_TRUE(scene->saveColoringForce(true));
    Common::setSkinForToolsUsedArchiveNo(kNumber);
    // The right picture but a temporary save: both conditions have to hold, and just the full save
    // below meets them.
    ASSERT_TRUE(scene->saveColoringForce(true));
    EXPECT_FALSE(std::filesystem::exists(Common::getSkinForToolsUsedCustomizeFileName()));
    ASSERT_TRUE(scene->saveColoringForce(false));
    EXPECT_TRUE(std::filesystem::exists(Common::getSkinForToolsUsedCustomizeFileName()));
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), kNumber);
}

// Every atomic write of a save failing in turn: the save answers false, the folder is as it was
// byte for byte and the session waits in recordReplayData; once n is past the save's writes it
// succeeds.
TEST_F(Saving, AFailedWriteAtAnyPointLeavesThePreviousSave) {
    for (bool temp : {true, false}) {
        SCOPED_TRACE(temp ? "temporary" : "full");
        // Each round starts from an empty folder, so the files of the temporary round cannot
        // influence the full one.
        std::filesystem::remove_all(folder());
        ColoringScene* scene = threeLayerPictureWithChanges();
        // Leaves a temporary set in the folder before the new layer and record 4 are added. The
        // tested save then has waiting files to take over as well as new content to write.
        ASSERT_TRUE(scene->saveColoringForce(true));
        const int custom = addCustomLayer(scene);
        paint(scene, custom, 9, 9, 9, 9, kBlue);
        record(scene, 4);
        const std::string before = digest();
        const int records = scene->recordReplayData->getCmdCount();
        // A full save first flushes the recent colours into the user defaults, which the
        // picture's files do not depend on: the picture's writes start with the second.
        int n = temp ? 1 : 2;
        for (; n < 200; ++n) {
            keys.clearRequests();
            // The nth atomic write from here fails. It is disarmed right after the save, so that
            // nothing outside the save can meet it.
            eng::setAtomicWriteFailure(n);
            const bool ok = temp ? scene->saveColoringForce(true) : scene->saveColoring();
            eng::setAtomicWriteFailure(0);
            // Success means n went beyond the number of writes, so every earlier one has had its
            // failure.
            if (ok) {
                break;
            }
            SCOPED_TRACE(n);
            // Also catches staged files left behind, since an extra name changes the digest.
            EXPECT_EQ(digest(), before);
            EXPECT_EQ(scene->recordReplayData->getCmdCount(), records);
            // Both marks must survive, or the next turn of the loop, which retries on the same
            // scene, would leave this layer out.
            EXPECT_TRUE(scene->layers[custom].dirtyForTempSave);
            EXPECT_TRUE(scene->layers[custom].dirtyForSave);
            // The message is checked for saveColoring alone, as the temporary round calls
            // saveColoringForce directly.
            if (!temp) {
                ASSERT_EQ(keys.replies(TZUtils::kActionMessage).size(), 1u);
                EXPECT_NE(keys.replies(TZUtils::kActionMessage)[0].parameter.find(
                              "Error|Save failed, Please try again."),
                          std::string::npos);
            }
        }
        // Guards the loop itself: a first-turn success would have tested nothing, and reaching 200
        // would mean the save never succeeded.
        EXPECT_GT(n, 3);
        EXPECT_LT(n, 200);
        EXPECT_NE(digest(), before);
        EXPECT_TRUE(scene->recordReplayData->isEmpty());
    }
}

// The child's part of the process tests below: runs only when the parent sets the variables.
// It builds the picture of threeLayerPictureWithChanges in the folder it is given and saves
// it in full, killed after the given rename, or under the given file-size limit.
TEST_F(Saving, ChildProcessSave) {
    const char* dir = std::getenv("HUELINE_SAVE_CHILD_DIR");
    if (!dir) {
        GTEST_SKIP() << "run by the process tests";
    }
    // Has to come before the scene is opened, or the child would build its picture in the folder
    // of the fixture.
    eng::FileUtils::getInstance()->setWritablePath(std::string(dir) + "/");
    ColoringScene* scene = threeLayerPictureWithChanges();
    ASSERT_TRUE(scene->saveColoringForce(true));
    paint(scene, addCustomLayer(scene), 9, 9, 9, 9, kBlue);
    record(scene, 4);
    if (const char* kill = std::getenv("HUELINE_SAVE_CHILD_KILL")) {
        const int after = std::atoi(kill);
        // Installed after the preparing saves, so those run to their end and the last save is the
        // one killed. SIGKILL cannot be caught, so no destructor or clean-up runs, as in a real
        // sudden death.
        SavedPictureCommit::setRenameObserver([after](int n) {
            if (n == after) {
                std::raise(SIGKILL);
            }
        });
    }
    if (const char* limit = std::getenv("HUELINE_SAVE_CHILD_FSIZE")) {
        // By default SIGXFSZ ends the process. With it ignored, a write past the limit returns an
        // error, which the save has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit size {};
        // The limit holds for the whole process from here on, which is why this case needs a child
        // of its own and stops after its checks.
        size.rlim_cur = size.rlim_max = static_cast<rlim_t>(std::atoll(limit));
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &size), 0);
        const std::string before = digest();
        const int records = scene->recordReplayData->getCmdCount();
        EXPECT_FALSE(scene->saveColoringForce(false));
        EXPECT_EQ(scene->recordReplayData->getCmdCount(), records);
        EXPECT_EQ(digest(), before);
        return;
    }
    EXPECT_TRUE(scene->saveColoringForce(false));
}

// Runs saves in child processes, because a kill signal or a file-size limit would take the test
// runner down with it or stay in force for later tests.
class SavingProcesses : public Saving {
protected:
    // Runs ChildProcessSave in a process of its own on `dir`; its wait status.
    static int runChild(const std::string& dir, const std::string& variable, int value) {
        // Set in front of the command, the variables reach the child alone, and ChildProcessSave
        // stays skipped in the parent.
        std::string command = "HUELINE_SAVE_CHILD_DIR=" + hltest::shellQuote(dir);
        if (!variable.empty()) {
            command += " " + variable + "=" + std::to_string(value);
        }
        // The link is resolved here, because inside the shell /proc/self/exe would name a
        // different program. The filter picks the one test, so the child cannot start the process
        // tests again.
        command += " " + hltest::shellQuote(std::filesystem::read_symlink("/proc/self/exe")) +
                   " --gtest_filter=Saving.ChildProcessSave > /dev/null 2>&1";
        return std::system(command.c_str());
    }
    static std::string digestOf(const std::string& dir) { return digest(dir + "/saved"); }
};

TEST_F(SavingProcesses, AProcessKilledAfterAnyRenameIsCompletedByTheNextOpen) {
    const std::string reference = m_dir.path() + "/reference";
    std::filesystem::create_directories(reference);
    // An undisturbed run gives the folder every interrupted one must end up with. Status 0 also
    // means that the child's own expectations held.
    ASSERT_EQ(runChild(reference, "", 0), 0);
    const std::string expected = digestOf(reference);
    ASSERT_EQ(expected.find(SavedPictureCommit::kStagedMark), std::string::npos) << expected;
    int killed = 0;
    for (int k = 1; k < 100; ++k) {
        SCOPED_TRACE(k);
        const std::string dir = m_dir.path() + "/killed" + std::to_string(k);
        std::filesystem::create_directories(dir);
        const int status = runChild(dir, "HUELINE_SAVE_CHILD_KILL", k);
        // The child was not killed, so k is past its last rename and all of them have been
        // covered.
        if (status == 0) {
            break;
        }
        // The shell may replace itself with the child, which shows as a signal, or wait for it and
        // exit with 128 + 9 = 137.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + 9))
            << status;
        ++killed;
        // The record must outlive every rename, the last included; without it the next open could
        // not tell which steps remain.
        ASSERT_TRUE(
            std::filesystem::exists(dir + "/saved/" + SavedPictureCommit::recordName(kNumber)));
        // completePending works on the current writable path, so the parent moves to the folder of
        // the dead child.
        eng::FileUtils::getInstance()->setWritablePath(dir + "/");
        EXPECT_TRUE(SavedPictureCommit::completePending(kNumber));
        // Renames done before the kill must not disturb the completion. The byte comparison also
        // relies on separate runs writing identical files.
        EXPECT_EQ(digestOf(dir), expected);
    }
    // Guards against a loop that ends at once without a single kill.
    EXPECT_GT(killed, 3);
}

TEST_F(SavingProcesses, AFullDiskUnderAFileSizeLimitLeavesThePreviousSave) {
    const std::string dir = m_dir.path() + "/limited";
    std::filesystem::create_directories(dir);
    // 4096 bytes is too little for the full save. The child checks the refusal itself and returns
    // 0 only if the folder and the session were unchanged.
    ASSERT_EQ(runChild(dir, "HUELINE_SAVE_CHILD_FSIZE", 4096), 0);
    // The child's temporary save is what the folder holds: no staged file, no record.
    const std::string after = digestOf(dir);
    EXPECT_EQ(after.find(SavedPictureCommit::kStagedMark), std::string::npos) << after;
    EXPECT_EQ(after.find(".commit"), std::string::npos) << after;
    // The temporary list would have gone had the full save been carried through.
    EXPECT_NE(after.find("temp_017.plist"), std::string::npos) << after;
}

} // namespace
