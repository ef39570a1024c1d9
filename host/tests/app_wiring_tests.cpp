// The wiring of the application the app starts: the 16 scene numbers build the scenes of
// their folders (the colouring scene for 3, stand-ins for the others), and the launch's hooks
// reach the worker pool, the image decryptor and the gallery download scene.

#include "host/app_wiring.h"

#include "app/codecs/tz_decrypt_image.h"
#include "app/shell/app_hooks.h"
#include "app/shell/app_shell.h"
#include "app/shell/scene_registry.h"
#include "app/shell/stand_in_scene.h"
#include "app/utils/tz_utils.h"
#include "coloring/coloring_scene.h"
#include "engine/core/array.h"
#include "engine/scene/scene.h"
#include "online/download_server_coloring.h"
#include "paint/pool/tz_multi_task_pool.h"
#include "tests/scene_harness/scene_harness.h"
#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"

#include <gtest/gtest.h>

namespace {

class AppWiring : public hltest::SceneTest {
protected:
    ~AppWiring() override {
        SceneRegistry::clear();
        AppHooks::resetForTests();
    }

    template <class SceneLayer> static SceneLayer* onlyLayerOf(eng::Scene* scene) {
        if (!scene || scene->getChildrenCount() != 1) {
            return nullptr;
        }
        return dynamic_cast<SceneLayer*>(scene->getChildren()->objectAtIndex(0));
    }
    static int standInOf(eng::Scene* scene) {
        auto* standIn = onlyLayerOf<StandInScene>(scene);
        return standIn ? standIn->getNumber() : 0;
    }
};

TEST_F(AppWiring, EveryNumberBuildsItsScene) {
    std::unique_ptr<eng::Application> application = host::createApplication();
    EXPECT_NE(dynamic_cast<AppShell*>(application.get()), nullptr);
    EXPECT_NE(onlyLayerOf<ColoringScene>(SceneRegistry::build(3)), nullptr);
    for (int number = 1; number <= 16; ++number) {
        if (number == 3) {
            continue;
        }
        // 2 and 8 are the one picture library.
        EXPECT_EQ(standInOf(SceneRegistry::build(number)), number == 8 ? 2 : number) << number;
    }
}

TEST_F(AppWiring, AGalleryDownloadReachesTheDownloadScene) {
    host::wireApplication();
    AppHooks::requestGalleryDownload(123, 1);
    EXPECT_EQ(DownloadServerColoring::s_downloadImageId, 123);
    EXPECT_EQ(DownloadServerColoring::s_downloadType, 1);
}

TEST_F(AppWiring, HooksReachThePoolAndTheDecryptor) {
    host::wireApplication();
    AppHooks::ensureWorkers(TZUtils::getDeviceCpuCoreCount());
    EXPECT_GE(TZMultiTaskPool::sharedInstance()->workerCount(), TZUtils::getDeviceCpuCoreCount());

    AppHooks::setDecryptEnabled(true, "abcdefghijklmnopqrstuvwxyz012345");
    unsigned char expected[256];
    TZDecryptImage::makeKeys("abcdefghijklmnopqrstuvwxyz012345", expected);
    EXPECT_EQ(std::vector<unsigned char>(expected, expected + 256),
              std::vector<unsigned char>(TZDecryptImage::getInstance()->getKeySchedule(),
                                         TZDecryptImage::getInstance()->getKeySchedule() + 256));
    AppHooks::setDecryptEnabled(false, "");
    // The HD test's two measurements are the real ones (their behaviour is tested in paint/).
    EXPECT_TRUE(AppHooks::fillSpeedTest.isInstalled());
    EXPECT_TRUE(AppHooks::readFrameBuffer.isInstalled());
}

TEST_F(AppWiring, TheSwitchsCleanUpForgetsTheOpenDialogs) {
    host::wireApplication();
    RQModalDialog* dialog = RQModalDialog::create(TZLayer::create());
    ASSERT_NE(dialog, nullptr);
    RQModalDialog::addModalDialogToArray(dialog);
    ASSERT_TRUE(RQModalDialog::hasDialogShowing());
    AppHooks::clearModalDialogs();
    EXPECT_FALSE(RQModalDialog::hasDialogShowing());
}

} // namespace
