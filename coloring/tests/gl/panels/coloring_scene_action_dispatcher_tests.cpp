// The action dispatcher: every tag of its table with the replies that act, the replies it
// ignores and those it hands to the gallery web view's parser, delivered through the bridge as
// the Java side sends them. The other concerns' operations are doubles that write what reached
// them, with their arguments, into one ordered list.

#include "coloring/tests/gl/coloring_scene_gl_fixture.h"

#include "app/base/app_globals.h"
#include "coloring/saving/replay_commands.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/widgets/my_slider.h"

#include "engine/text/label_ttf.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using apptest::PlatformRequest;
using coloringtest::ColoringSceneGLTest;
using coloringtest::kSaveCommitted;

// "name(a,b)" of a call, bools as 0 and 1.
template <class... Args> std::string call(const char* name, Args... args) {
    std::ostringstream out;
    out << name;
    if constexpr (sizeof...(Args) > 0) {
        out << '(';
        // The separator starts empty and turns into a comma after the first argument, so no comma
        // leads or trails: call("mergeCanvasLayer", 1, false, false) gives
        // "mergeCanvasLayer(1,0,0)". A call without arguments gets no parentheses at all, just the
        // bare name.
        const char* separator = "";
        ((out << separator << args, separator = ","), ...);
        out << ')';
    }
    return out.str();
}

// Installs the doubles in its constructor, before a test opens a scene. They capture the fixture
// and read its flags when they are called, so a test or a table row can still change an answer
// after construction. What they write to the shared list keeps the order in which the dispatcher
// called them.
class Dispatcher : public ColoringSceneGLTest {
protected:
    Dispatcher() {
        using Scene = ColoringScene&;
        // An entry here means the dispatcher did not act on the reply itself but passed it on with
        // its tag. The number returned stands for the parser's verdict, which the dispatcher may
        // act on.
        ColoringMenuSeams::parseGalleryOrLibraryWebViwCallback.install(
            [this](int tag, const std::string& reply) {
                reached.push_back(call("parse", tag, reply));
                return parseResult;
            });
        ColoringMenuSeams::canDeleteCanvasLayer.install([this](Scene, int index) {
            reached.push_back(call("canDeleteCanvasLayer", index));
            return canDelete;
        });
        // Answers separately from canDeleteCanvasLayer, so a row can allow the deletion and still
        // let it fail: with canDelete true and deleted false both calls are listed, but no delete
        // record is expected.
        ColoringMenuSeams::deleteCanvasLayerSelected.install([this](Scene) {
            reached.push_back(call("deleteCanvasLayerSelected"));
            return deleted;
        });
        ColoringMenuSeams::clearCanvasLayer.install(
            [this](Scene, int index) { reached.push_back(call("clearCanvasLayer", index)); });
        ColoringMenuSeams::mergeCanvasLayer.install(
            [this](Scene, int index, bool remove, bool hide) {
                reached.push_back(call("mergeCanvasLayer", index, remove, hide));
                return merged;
            });
        ColoringMenuSeams::showHideCanvasLayer.install(
            [this](Scene, int index, bool show, bool record) {
                reached.push_back(call("showHideCanvasLayer", index, show, record));
            });
        ColoringMenuSeams::startAutoFill.install(
            [this](Scene) { reached.push_back(call("startAutoFill")); });
        ColoringMenuSeams::cameraAndSaveToAlbum.install(
            [this](Scene, int type) { reached.push_back(call("cameraAndSaveToAlbum", type)); });
        ColoringMenuSeams::doBeginPublish.install(
            [this](Scene, bool fullSize) { reached.push_back(call("doBeginPublish", fullSize)); });
        ColoringMenuSeams::pauseReplayingWaitResource.install([this](Scene, bool wait) {
            reached.push_back(call("pauseReplayingWaitResource", wait));
        });
    }

    // The reply delivered as the Java side sends it to the scene that asked. An open
    // canvas-size dialog notes the size its sliders then hold.
    void answer(ColoringScene* scene, int tag, const std::string& reply) {
        // The question is asked first, which ties the tag to the scene and its callback. The reply
        // is queued next under the same tag and action, and the frame step delivers it. The
        // question goes out as a yes/no message, an action messages() does not look at.
        TZUtils::callaction_void_callback(TZUtils::kActionMessageYesNo, tag, "", scene,
                                          actioncallback_selector(ColoringScene::onActionCallback));
        apptest::ScriptedPlatformHost::queueReply(tag, reply, TZUtils::kActionMessageYesNo);
        stepFrame();
        // Noted after the frame, so it stands behind whatever the doubles wrote during the
        // delivery. With no dialog open nothing is added, which is why the 110 rows without a
        // setup expect an empty list.
        if (TZLayer* panel = scene->getResizePadPanel()) {
            const auto value = [panel](int tag) {
                auto* slider = dynamic_cast<MySlider*>(panel->getChildByTag(tag));
                // A slider that is missing reads as -1, so the comparison fails with a visible
                // value instead of a crash.
                return slider ? slider->getValue() : -1;
            };
            reached.push_back(call("resizeDialog", value(ColoringScene::kResizeWidthSliderTag),
                                   value(ColoringScene::kResizeHeightSliderTag)));
        }
    }

    // Gathers the text of the plain messages shown since the requests were last cleared, in the
    // order of the requests.
    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const PlatformRequest& request : keys.replies(TZUtils::kActionMessage)) {
            found.push_back(request.parameter);
        }
        return found;
    }

    std::vector<std::string> reached;
    // The tests that look at the verdict set 0 or 1 themselves; the table leaves this value as it
    // is.
    int parseResult = 99;
    bool canDelete = false;
    bool deleted = false;
    bool merged = false;
    // Unlike the other flags this one is not read by a double: the table's loop copies it into the
    // current layer after the row's setup has run.
    bool locked = false;
};

// The line-art picture's layers: 0 default, 1 line art, 2 decorations.
struct Case {
    int tag;
    const char* reply;
    // Runs on the freshly opened scene before the lists and counters are cleared, so its own side
    // effects are not counted. It may be empty.
    std::function<void(ColoringScene*)> setup;
    // Compared whole and in order, so an empty list also proves that the reply was not handed to
    // the parser.
    std::vector<std::string> reached;
    const char* message = nullptr;
    // The scene number the answer must leave in Loading::s_nextSceneNo. The loop sets that to 0
    // before the answer, so 0 means no change of scene was asked for.
    int scene = 0;
    const char* tip = nullptr;
    // The command of a record appended by the answer, and its byte 1.
    int record = -1;
    // Left at -1 the byte is not compared. In the delete row it holds 2, the index of the layer
    // that was deleted.
    int recordByte1 = -1;
};

// Opens a new scene for each row, prepares it, delivers one reply and compares the calls,
// messages, next scene, tip and replay record. A row names just what it expects to happen; the
// defaults demand that nothing else did.
TEST_F(Dispatcher, EveryTagWithItsReplies) {
    using S = ColoringScene*;
    const auto current = [](int index) {
        return [index](S scene) { scene->currentLayerIndex = index; };
    };
    // Takes the flag by reference because the loop sets the flags back to false before the setup
    // runs: the change has to happen inside the setup, not while the table is built. A negative
    // index leaves the current layer alone.
    const auto yes = [](bool& flag, int index = -1) {
        return [&flag, index](S scene) {
            flag = true;
            if (index >= 0) {
                scene->currentLayerIndex = index;
            }
        };
    };
    const auto resizeDialog = [](S scene) { scene->showResizePadDialog(true); };
    // Several rows form pairs around one condition. A successful merge of layer 1, the line art,
    // hides that layer, while layer 2 is cleared; a merge that fails is followed by neither. For
    // tag 110 the replies 0 and 11 lie just outside the list of sizes and leave the sliders at 768
    // by 1024.
    const Case cases[] = {
        {110, "1", resizeDialog, {"resizeDialog(1080,1440)"}},
        {110, "7", resizeDialog, {"resizeDialog(1080,608)"}},
        {110, "10", resizeDialog, {"resizeDialog(1536,1152)"}},
        {110, "0", resizeDialog, {"resizeDialog(768,1024)"}},
        {110, "11", resizeDialog, {"resizeDialog(768,1024)"}},
        {110, "11", {}, {}},
        {110, "0", {}, {}},
        {110, " 3", {}, {}},
        {110, "3x", {}, {}},
        {121, "Y", {}, {"clearAll"}},
        {121, "N", {}, {"parse(121,N)"}},
        {877, "1", {}, {"canDeleteCanvasLayer(0)"}, "Info|Can't delete the default layer."},
        {877,
         "1",
         [&](S scene) {
             canDelete = deleted = true;
             scene->currentLayerIndex = 2;
         },
         {"canDeleteCanvasLayer(2)", "deleteCanvasLayerSelected"},
         nullptr,
         0,
         nullptr,
         ReplayCmdDeleteCanvasLayer,
         2},
        {877, "1", yes(canDelete), {"canDeleteCanvasLayer(0)", "deleteCanvasLayerSelected"}},
        {877, "2", current(1), {"clearCanvasLayer(1)"}},
        {877, "3", {}, {}},
        {877, "N", {}, {}},
        {878, "Y", yes(merged, 1), {"mergeCanvasLayer(1,0,0)", "showHideCanvasLayer(1,0,1)"}},
        {878, "Y", yes(merged, 2), {"mergeCanvasLayer(2,0,0)", "clearCanvasLayer(2)"}},
        {878, "Y", current(1), {"mergeCanvasLayer(1,0,0)"}},
        // Nothing lies below the bottom layer.
        {878, "Y", yes(merged, 0), {}},
        {878, "N", {}, {"parse(878,N)"}},
        {3103, "Y", {}, {}, nullptr, 2},
        {3103, "N", {}, {}},
        // A picked file that is no image changes nothing and records nothing.
        {6516, "/photos/a.jpg", {}, {}},
        {6516, "", {}, {}},
        {6517, "Y", {}, {"startAutoFill"}},
        {6517, "Y", yes(locked), {}, nullptr, 0, "Layer is locked"},
        {6517, "N", {}, {"parse(6517,N)"}},
        // The copy ends by hiding background and paper.
        {17400, "1", {}, {}, nullptr, 0, nullptr, ReplayCmdBgVisible, 0},
        {17401, "1", {}, {}, nullptr, 0, nullptr, ReplayCmdBgVisible, 0},
        {17400, "2", {}, {"parse(17400,2)"}},
        {17401, "Y", {}, {"parse(17401,Y)"}},
        {20147, "N", {}, {"parse(20147,N)"}},
        {20148, "Y0", {}, {}},
        {20148, "Y-5", {}, {}},
        {20148, "Y99999999999", {}, {}},
        {20148, "Y", {}, {"parse(20148,Y)"}},
        {20148, "Yabc", {}, {"parse(20148,Yabc)"}},
        {20148, "N", {}, {"parse(20148,N)"}},
        {20149,
         "Y900",
         [](S scene) {
             scene->showResizePadDialog(true);
             scene->pendingCanvasWidth = 1000;
         },
         {"resizeDialog(1000,900)"}},
        {20149, "Y 2147483648", {}, {}},
        {20149, "Y", {}, {"parse(20149,Y)"}},
        {20149, "N", {}, {"parse(20149,N)"}},
        {20200, "1", {}, {"cameraAndSaveToAlbum(1)"}},
        {20200, "2", {}, {"cameraAndSaveToAlbum(2)"}},
        {20200, "3", {}, {"cameraAndSaveToAlbum(3)"}},
        {20200, "4", {}, {}},
        {20200, "N", {}, {}},
        // The canvas in use is not HD: 50 % asks for nothing.
        {20250, "1", {}, {}},
        {20250, "2", {}, {}, nullptr, 9},
        {20250, "3", {}, {}},
        {28701, "2", {}, {"doBeginPublish(1)"}},
        {28701, "1", {}, {"doBeginPublish(0)"}},
        {28701, "", {}, {"doBeginPublish(0)"}},
        // Without a transform the warp list's answer does nothing (tested with one in the
        // layer transform's tests).
        {28801, "3", {}, {}},
        {28801, "8", {}, {}},
        {65874, "Y", {}, {"pauseReplayingWaitResource(0)"}},
        {65874, "N", {}, {}, nullptr, 2},
        {65876, "Y", {}, {}, nullptr, 0, "Saved"},
        {65876, "N", {}, {"parse(65876,N)"}},
        {1002, "webClosed", {}, {"parse(1002,webClosed)"}},
        {4242, "Y", {}, {"parse(4242,Y)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " '" + c.reply + "'");
        // The setups write to these members through references, so a row would otherwise inherit
        // the answers of the one before.
        canDelete = deleted = merged = locked = false;
        // A static that outlives the scene. An answer of 2 to tag 20250 sets it, so it goes back
        // before the next scene opens.
        s_isRetinaDevice = false;
        ColoringScene* scene = open();
        // The rows address layers by the indices 0 to 2; with another number of layers their
        // expectations would mean something else.
        ASSERT_EQ(scene->layers.size(), 3u);
        hideCanvas(scene);
        if (c.setup) {
            c.setup(scene);
        }
        // A locked current layer refuses what would draw on it.
        scene->layers[static_cast<size_t>(scene->currentLayerIndex)].locked = locked;
        // Cleared after the setup, so that opening the scene or its dialog leaves no trace in what
        // is compared.
        reached.clear();
        keys.clearRequests();
        AppCallLog::clear();
        Loading::s_nextSceneNo = 0;
        // Counted after the setup for the same reason: a record made while preparing the row must
        // not pass for one made by the answer.
        const int records = scene->recordReplayData->getCmdCount();
        // Clearing the picture ends by hiding the shape toolbars: a stand-in curve toolbar
        // tells it ran.
        scene->uiRenderLayer->addChild(eng::Node::create(), 0, ColoringScene::kCurveToolbarTag);
        answer(scene, c.tag, c.reply);
        // Appended after the answer, so it comes last in the list, whatever the doubles wrote
        // before it.
        if (!scene->uiRenderLayer->getChildByTag(ColoringScene::kCurveToolbarTag)) {
            reached.push_back("clearAll");
        }
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(messages(),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(Loading::s_nextSceneNo, c.scene);
        EXPECT_EQ(tipText(scene, 1), c.tip ? c.tip : "");
        // The last record is looked at only if the count grew. Otherwise -1 is compared, so a row
        // without an expected command fails as soon as the answer records something.
        const bool recorded = scene->recordReplayData->getCmdCount() > records;
        EXPECT_EQ(recorded ? ReplayData::parseCommandNo(scene->recordReplayData->last()) : -1,
                  c.record);
        if (c.recordByte1 >= 0 && recorded) {
            EXPECT_EQ(scene->recordReplayData->last()->cmd[1], c.recordByte1);
        }
    }
}

TEST_F(Dispatcher, AnswersThatChangeTheScene) {
    // The save-now question saves.
    ColoringScene* scene = open();
    AppCallLog::clear();
    // The table checks the tip this answer shows; here the call log must hold the save exactly
    // once.
    answer(scene, 65876, "Y");
    EXPECT_EQ(calls({kSaveCommitted}).size(), 1u);

    // The HD replay size switches the device flag and fetches the picture again.
    answer(scene, 20250, "2");
    EXPECT_TRUE(s_isRetinaDevice);
    EXPECT_EQ(Loading::s_nextSceneNo, 9);
}

// The double reports success, so the dispatcher itself has to move the selection from layer 2 to
// layer 1.
TEST_F(Dispatcher, TheMergeDownMakesTheLayerBelowCurrent) {
    merged = true;
    ColoringScene* scene = open();
    scene->currentLayerIndex = 2;
    answer(scene, 878, "Y");
    EXPECT_EQ(scene->currentLayerIndex, 1);
}

TEST_F(Dispatcher, TheResizeConfirmationClosesTheCanvasSizeDialog) {
    ColoringScene* scene = open();
    scene->showResizePadDialog(true);
    stepFrame();
    // Without this check the test would also pass if the dialog had never opened.
    ASSERT_TRUE(RQModalDialog::hasDialogShowing());
    const int records = scene->recordReplayData->getCmdCount();
    Loading::s_nextSceneNo = 0;
    // No size was asked for (0 x 0): the dialog closes and nothing is resized.
    answer(scene, 20147, "Y");
    EXPECT_FALSE(RQModalDialog::hasDialogShowing());
    EXPECT_EQ(scene->recordReplayData->getCmdCount(), records);
    EXPECT_EQ(Loading::s_nextSceneNo, 0);
}

TEST_F(Dispatcher, TheWidthInputAsksForTheHeightATenthOfASecondLater) {
    ColoringScene* scene = open();
    scene->showResizePadDialog(true);
    scene->pendingCanvasHeight = 1440;
    answer(scene, 20148, "Y1200");
    EXPECT_EQ(scene->pendingCanvasWidth, 1200);
    // The answer steps a single frame, so the question for the height must still be waiting here.
    // The 0.12 s that follow carry it past its tenth of a second.
    EXPECT_TRUE(keys.replies(TZUtils::kActionInputDialog).empty());
    stepSeconds(0.12);
    const std::vector<PlatformRequest> asked = keys.replies(TZUtils::kActionInputDialog);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tag, 20149);
    // The last field offers the height that was pending, 1440, as the input's starting value.
    EXPECT_EQ(asked[0].parameter, "Height|1|0|0|1440");
    // Its answer reaches the dialog with both sides.
    reached.clear();
    answer(scene, 20149, "Y1600");
    EXPECT_EQ(reached, (std::vector<std::string>{"resizeDialog(1200,1600)"}));
}

// The parser double returns 0 and then 1, and the flag follows that number: it stays false after 0
// and is set after 1.
TEST_F(Dispatcher, AReplayFromTheGalleryPageKeepsTheWebView) {
    ColoringScene* scene = open();
    parseResult = 0;
    answer(scene, 1002, "startColoring,77,xyz");
    EXPECT_FALSE(scene->leavingFromWebView);
    parseResult = 1;
    answer(scene, 1002, "replay,123,hd");
    EXPECT_TRUE(scene->leavingFromWebView);
}

} // namespace
