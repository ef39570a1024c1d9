// Deleting a picture's files: all of them, the temporary set, the images kept for deleted
// layers, and leaving without saving, on a fresh writable folder. Other pictures' files, some
// of them with names that begin like this picture's, stay.

#include "coloring/saving/saved_picture_commit.h"
#include "coloring/tests/coloring_scene_fixture.h"

#include "app/services/common.h"

#include "engine/io/user_default.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using coloringtest::ColoringSceneTest;

// Lays out files by name in a fresh folder, runs one of the deleting calls and compares everything
// left in "saved" and "import" with the set expected. Picture 17 is the one deleted; ownSet,
// tempSet and others give its full save, its temporary save and the files that must survive.
// Settings are checked through the shared UserDefault in the same way, with neighbouring keys that
// must keep their values.
class Deleting : public ColoringSceneTest {
protected:
    Deleting() {
        // Both folders must exist even when a test puts nothing in them, because files() throws on
        // a folder it cannot open.
        std::filesystem::create_directories(m_dir.file("saved"));
        std::filesystem::create_directories(m_dir.file("import"));
    }

    void make(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // Each file contains its own name, so a file that has been moved can be recognised
            // later by its content.
            hltest::writeFile(m_dir.file(name), name);
        }
    }

    // Relative paths of every file under the writable folder's "saved" and "import".
    std::set<std::string> files() const {
        // A set, because a directory is listed in no fixed order and the expected names are put
        // together in another.
        std::set<std::string> found;
        for (const char* folder : {"saved", "import"}) {
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.file(folder))) {
                found.insert(std::string(folder) + "/" + entry.path().filename().string());
            }
        }
        return found;
    }

    // The own set of 17 with three layers, its temporary set, and files of other pictures
    // (170 and 1017 begin with the same digits).
    std::vector<std::string> ownSet() const {
        return {"saved/017.plist",    "saved/017.png",     "saved/017_thumb.png",
                "saved/017_line.png", "saved/017_bg.jpg",  "saved/017-1.png",
                "saved/017-3.png",    "saved/017-253.png", "saved/017_replay.data"};
    }
    std::vector<std::string> tempSet() const {
        return {"saved/temp_017.plist", "saved/temp_017.png",    "saved/temp_017_line.png",
                "saved/temp_017-3.png", "saved/temp_017_bg.png", "saved/temp_017_replay.data"};
    }
    std::vector<std::string> others() const {
        return {"saved/170.plist",      "saved/170-1.png",      "saved/1017.png",
                "saved/018-3.png",      "saved/temp_018.plist", "import/018.png",
                "saved/favColors.plist"};
    }
};

TEST_F(Deleting, AFullDeleteRemovesEveryFileAndSettingOfTheNumber) {
    std::vector<std::string> all = ownSet();
    // Every layer number from 1 to 253 in all three forms, own, temporary and kept for a deleted
    // layer. The few that ownSet already names are simply written twice.
    for (int k = 1; k <= 253; ++k) {
        all.push_back("saved/017-" + std::to_string(k) + ".png");
        all.push_back("saved/temp_017-" + std::to_string(k) + ".png");
        all.push_back("saved/temp_del_017-" + std::to_string(k) + ".png");
    }
    for (const std::string& name : tempSet()) {
        all.push_back(name);
    }
    for (const char* name : {"import/017.png", "import/017_copydraw.png", "import/017_photo.jpg",
                             "import/temp_del_017.png", "saved/017_bg.png"}) {
        all.push_back(name);
    }
    make(all);
    make(others());
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (int i = 0; i < 10; ++i) {
        // The key is the number followed by two digits, so 17 owns hisColor1700 to hisColor1709.
        // hisColor1710 lies just beyond these ten and has to survive.
        store->setStringForKey("hisColor" + std::to_string(1700 + i), "1,2,3");
    }
    store->setStringForKey("hisColor1710", "4,5,6");
    store->setIntegerForKey("importType17", 1);
    store->setBoolForKey("isMandala17", true);
    // This is isPaintCopy2 for picture 17, not isPaintCopy for 217.
    store->setBoolForKey("isPaintCopy217", true);
    store->setIntegerForKey("paintCopyOpacity17", 40);
    store->setIntegerForKey("serverImageId17", 99);
    store->setIntegerForKey("optiLineCase17", 3);
    store->setIntegerForKey("timesfill17", 4);
    store->setIntegerForKey("temp_timespaint17", 5);
    store->setIntegerForKey("timesfill18", 6);
    Common::setSkinForToolsUsedArchiveNo(17);

    // The second argument limits the delete to the temporary set, and the third adds the images
    // kept for deleted layers. With both false everything of the number goes, those two groups
    // included.
    ColoringScene::deleteColoringSceneStatusFile(17, false, false);

    const std::vector<std::string> kept = others();
    EXPECT_EQ(files(), std::set<std::string>(kept.begin(), kept.end()));
    // What the store says after a reload is what was flushed.
    store->reload();
    for (int i = 0; i < 10; ++i) {
        // An absent key would give the default "x", so the empty string shows that the colour was
        // overwritten and not just dropped.
        EXPECT_EQ(store->getStringForKey("hisColor" + std::to_string(1700 + i), "x"), "") << i;
    }
    EXPECT_EQ(store->getStringForKey("hisColor1710"), "4,5,6");
    EXPECT_EQ(store->getIntegerForKey("importType17"), 2);
    // The default passed here is the opposite of the answer wanted, so false must really be
    // stored. The -1 for the counters below works the same way.
    EXPECT_FALSE(store->getBoolForKey("isMandala17", true));
    EXPECT_FALSE(store->getBoolForKey("isPaintCopy217", true));
    EXPECT_EQ(store->getIntegerForKey("paintCopyOpacity17"), 255);
    EXPECT_EQ(store->getIntegerForKey("serverImageId17"), -1);
    EXPECT_EQ(store->getIntegerForKey("optiLineCase17"), 1);
    EXPECT_EQ(store->getIntegerForKey("timesfill17", -1), 0);
    EXPECT_EQ(store->getIntegerForKey("temp_timespaint17", -1), 0);
    EXPECT_EQ(store->getIntegerForKey("timesfill18"), 6);
    // The picture skinned the tool bar: the default skin is back.
    EXPECT_NE(Common::getSkinForToolsUsedArchiveNo(), 17);
}

TEST_F(Deleting, ACopyDrawJpegGoesWhenThereIsNoPng) {
    make({"import/017.png", "import/017_copydraw.jpg"});
    ColoringScene::deleteColoringSceneStatusFile(17, false, false);
    EXPECT_TRUE(files().empty());
}

TEST_F(Deleting, ATemporaryDeleteLeavesTheOwnSet) {
    make(ownSet());
    make(tempSet());
    // Images of layers deleted during the session. The first call has to leave them and the second
    // has to take them.
    make({"saved/temp_del_017-2.png", "import/temp_del_017.png"});
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setIntegerForKey("timesfill17", 4);
    store->setIntegerForKey("temp_timesfill17", 5);
    store->setBoolForKey("isMandala17", true);

    ColoringScene::deleteColoringSceneStatusFile(17, true, false);
    std::vector<std::string> expected = ownSet();
    expected.push_back("saved/temp_del_017-2.png");
    expected.push_back("import/temp_del_017.png");
    EXPECT_EQ(files(), std::set<std::string>(expected.begin(), expected.end()));
    // Only the counter with the temp_ prefix goes back to 0; the own counter and the picture's
    // kind stay.
    EXPECT_EQ(store->getIntegerForKey("timesfill17"), 4);
    EXPECT_EQ(store->getIntegerForKey("temp_timesfill17", -1), 0);
    EXPECT_TRUE(store->getBoolForKey("isMandala17"));

    // With tempDel the deleted layers' images go too.
    ColoringScene::deleteColoringSceneStatusFile(17, true, true);
    const std::vector<std::string> own = ownSet();
    EXPECT_EQ(files(), std::set<std::string>(own.begin(), own.end()));
}

TEST_F(Deleting, LeavingWithoutSavingGivesBackTheLastFullSave) {
    // Layers 3 and 5 were deleted in the session; 5 has an own image again (a new layer 5).
    std::vector<std::string> last = ownSet();
    last.push_back("saved/017-5.png");
    last.push_back("import/017.png");
    make(last);
    // Layer 3 now exists only under its temp_del_ name, so leaving has to rename it back.
    std::filesystem::rename(m_dir.file("saved/017-3.png"), m_dir.file("saved/temp_del_017-3.png"));
    // Layer 5 exists under both names with different contents, which shows which of the two is
    // kept.
    hltest::writeFile(m_dir.file("saved/temp_del_017-5.png"), "the deleted layer 5");
    std::filesystem::rename(m_dir.file("import/017.png"), m_dir.file("import/temp_del_017.png"));
    // The same clash for the base picture, but here the copy set aside is the one from the last
    // save.
    hltest::writeFile(m_dir.file("import/017.png"), "the resized base");
    make(tempSet());
    make(others());

    ColoringScene::leaveColoringWithoutSaving(17);

    std::vector<std::string> expected = last;
    for (const std::string& name : others()) {
        expected.push_back(name);
    }
    EXPECT_EQ(files(), std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(hltest::readFile(m_dir.file("saved/017-3.png")), "saved/017-3.png");
    // For a layer the image under the own name wins and the kept one is thrown away. For the base
    // picture below it is the other way round: the kept file replaces the resized one.
    EXPECT_EQ(hltest::readFile(m_dir.file("saved/017-5.png")), "saved/017-5.png");
    EXPECT_EQ(hltest::readFile(m_dir.file("import/017.png")), "import/017.png");
}

TEST_F(Deleting, AFullDeleteOfAnotherPictureKeepsTheSkin) {
    // The skin belongs to 18, so deleting 17 must not bring back the default.
    Common::setSkinForToolsUsedArchiveNo(18);
    ColoringScene::deleteColoringSceneStatusFile(17, false, false);
    EXPECT_EQ(Common::getSkinForToolsUsedArchiveNo(), 18);
}

TEST_F(Deleting, ASaveACrashInterruptedIsCompletedFirstSoItsFilesDoNotComeBack) {
    make(ownSet());
    // A committed save of 17 whose renames had not run: a new layer 9 staged.
    const std::string staged = SavedPictureCommit::stagedName("017-9.png");
    hltest::writeFile(m_dir.file("saved/" + staged), "staged");
    // The record names the staged file and the name it is to get, between a heading and a closing
    // "end" line. Its presence is what makes the save count as committed.
    hltest::writeFile(m_dir.file("saved/" + SavedPictureCommit::recordName(17)),
                      "hueline saved picture commit 1\nR saved/" + staged +
                          " saved/017-9.png\nend\n");
    // The pending rename is carried out first, which turns the staged file into 017-9.png, and the
    // delete then removes it with the rest. Deleting first would leave the record to bring layer 9
    // back later.
    ColoringScene::deleteColoringSceneStatusFile(17, false, false);
    EXPECT_TRUE(files().empty());
    // With no record left this succeeds and does nothing, so the folders are still empty
    // afterwards.
    EXPECT_TRUE(SavedPictureCommit::completePending(17));
    EXPECT_TRUE(files().empty());
}

} // namespace
