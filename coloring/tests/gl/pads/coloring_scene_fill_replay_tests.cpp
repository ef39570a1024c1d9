// A hue-shifted pattern fill recorded live and replayed: the tool state keeps the hue in whole
// percents above 100 (read by the independent Python module), and the fastest speed replays
// the fill to the same layer bytes.

#include "coloring/tests/gl/replay_fixture.h"
#include "coloring/tests/replay_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using coloringtest::Bytes;
using replaytest::runFormat;

class FillReplay : public coloringtest::ReplayGLTest {};

TEST_F(FillReplay, AHueShiftedPatternFillReplaysToTheSamePixels) {
    ColoringScene* scene = openLive(1);
    const int type = scene->historyColorCount + 40;
    const Bytes blank = readCanvas(scene->defaultCanvas);
    scene->enterFillMode(type, 0.3f, true);
    scene->doFillCanvas(at(scene, 0.5f, 0.5f));
    stepSeconds(1);
    ASSERT_TRUE(scene->saveColoringForce(false));
    const std::vector<Bytes> live = layerPixels(scene);
    ASSERT_NE(live.front(), blank);

    const hltest::CommandResult dump =
        runFormat({"dump", ColoringScene::getSavedReplayFileName(false)});
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find("fill_type=" + std::to_string(type) + " pattern=130"),
              std::string::npos)
        << dump.output;
    director()->replaceScene(eng::Scene::create());
    stepFrame();

    ColoringScene::s_coloringNo = 1;
    scene = startReplay("", coloringtest::Speed{1.0f, true});
    ASSERT_TRUE(playToEnd(scene));
    const std::vector<Bytes> replayed = layerPixels(scene);
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_TRUE(near(replayed[i], live[i], width(scene), 0)) << "layer " << i;
    }
}

} // namespace
