#pragma once
// Live paintings and their replays on the running colouring scene: the picture opened live and
// held still, strokes across the canvas by synthetic touches, every layer read back, the
// picture opened as its own replay and played to its end, and the digest of a folder (by
// Python's hashlib) that shows a replay wrote nothing.

#include "coloring/tests/gl/stroke_fixture.h"

#include "engine/io/user_default.h"

#include <cmath>
#include <string>
#include <vector>

namespace coloringtest {

// A speed of the replay toolbar: seconds per record and draw-once.
struct Speed {
    float seconds;
    bool drawOnce;
};

class ReplayGLTest : public StrokeGLTest {
protected:
    // The picture opened live with pen 1, the canvas held still. Pen 2's pencil effects, on by
    // default, weigh its stamps by the touches' times, which the player makes a frame apart
    // rather than taking the clock's: these pictures keep them off, so replays are exact.
    ColoringScene* openLive(int number) {
        eng::UserDefault::getInstance()->setBoolForKey("pen2_pencil", false);
        eng::UserDefault::getInstance()->setBoolForKey("pen2_pencilOpacity", false);
        ColoringScene::s_coloringNo = number;
        ColoringScene* scene = open();
        holdStill(scene);
        scene->enterPenMode(1);
        return scene;
    }

    static void holdStill(ColoringScene* scene) {
        scene->coloringLayer->stopAllActions();
        if (eng::Node* tip = scene->getChildByTag(ColoringScene::kTipZoomTag)) {
            tip->stopAllActions();
            tip->setVisible(false);
        }
    }

    // A point of the canvas given as fractions of its sides, so every stroke lies on it.
    static eng::Point at(ColoringScene* scene, float fx, float fy) {
        return {std::round(scene->canvasSize.width * fx),
                std::round(scene->canvasSize.height * fy)};
    }

    // A stroke from `from` to `to` in `steps` moves, one frame apart.
    void line(ColoringScene* scene, eng::Point from, eng::Point to, int steps) {
        std::vector<eng::Point> points;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            points.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        drawStroke(scene, points);
        stepFrame();
    }

    // Every layer's texture, rows bottom first.
    static std::vector<Bytes> layerPixels(ColoringScene* scene) {
        std::vector<Bytes> pixels;
        for (const CanvasLayerInfo& layer : scene->layers) {
            auto* canvas = dynamic_cast<TZCanvas*>(layer.canvas);
            pixels.push_back(canvas ? readCanvas(canvas) : Bytes());
        }
        return pixels;
    }

    // The scene playing `file` (empty: the picture's own replay) at the speed, its player
    // started; the picture number set by the caller.
    ColoringScene* startReplay(const std::string& file, const Speed& speed) {
        ColoringScene::s_isReplaying = true;
        ColoringScene::s_replayingDataFile = file;
        ColoringScene* scene = open();
        stepSeconds(0.5);
        EXPECT_TRUE(scene->uiReady);
        stepSeconds(1.05);
        EXPECT_TRUE(scene->replayRunning || !scene->replayCursor);
        scene->setReplaySpeed(speed.seconds, speed.drawOnce);
        return scene;
    }

    // Frames until the last record was played; false when that takes more than `limit`.
    bool playToEnd(ColoringScene* scene, int limit = 40000) {
        for (int i = 0; i < limit && (scene->replayCursor || scene->replayRunning); ++i) {
            stepFrame();
        }
        stepFrame();
        return !scene->replayCursor && !scene->replayRunning;
    }

    // The SHA-256 of every file under the folder with its relative name, by Python's hashlib.
    std::string folderDigest(const std::string& folder) {
        const char* script = R"(import hashlib, os, sys
root = sys.argv[1]
h = hashlib.sha256()
for base, dirs, files in sorted(os.walk(root)):
    dirs.sort()
    for name in sorted(files):
        path = os.path.join(base, name)
        h.update(os.path.relpath(path, root).encode())
        with open(path, "rb") as f:
            h.update(hashlib.sha256(f.read()).digest())
print(h.hexdigest())
)";
        const hltest::CommandResult result = hltest::runPython(script, {folder});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

} // namespace coloringtest
