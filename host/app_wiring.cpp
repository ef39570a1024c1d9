/*
 * Connects the shell's registry and hooks to the concrete scenes, worker pool, dialogs, graphics
 * and decryptor. createApplication does the wiring first and then constructs the shell, so
 * builders and hooks are in place before its constructor runs. The hooks are small forwarding
 * functions that capture nothing.
 */
#include "host/app_wiring.h"

#include "anim/anim_edit.h"
#include "anim/anim_select_image.h"
#include "anim/anim_server_gif.h"
#include "app/codecs/tz_decrypt_image.h"
#include "app/shell/app_hooks.h"
#include "app/shell/app_shell.h"
#include "app/shell/scene_registry.h"
#include "coloring/coloring_scene.h"
#include "games/color_match_home.h"
#include "games/color_mixing.h"
#include "games/jigsaw_game.h"
#include "games/jigsaw_home.h"
#include "games/jigsaw_prepare.h"
#include "games/mini_games.h"
#include "home/first_scene.h"
#include "home/import_photo.h"
#include "home/select_image.h"
#include "online/download_server_coloring.h"
#include "online/server_picture.h"
#include "paint/pool/tz_multi_task_pool.h"
#include "paint/tz_graphics.h"
#include "toolkit/dialogs/rq_modal_dialog.h"

namespace host {

void wireApplication() {
    // Each number pairs with a function that is stored here, not called. Numbers 2 and 8 share one
    // builder, so that builder cannot tell which was asked for.
    const struct {
        int number;
        SceneRegistry::Builder builder;
    } scenes[] = {
        {1, FirstScene::scene},       {2, SelectImage::scene}, {3, ColoringScene::scene},
        {4, ImportPhoto::scene},      {5, MiniGames::scene},   {6, ColorMatchHome::scene},
        {7, ColorMixing::scene},      {8, SelectImage::scene}, {9, DownloadServerColoring::scene},
        {10, AnimSelectImage::scene}, {11, AnimEdit::scene},   {12, AnimServerGif::scene},
        {13, ServerPicture::scene},   {14, JigsawHome::scene}, {15, JigsawGame::scene},
        {16, JigsawPrepare::scene},
    };
    for (const auto& scene : scenes) {
        SceneRegistry::setBuilder(scene.number, scene.builder);
    }
    // The pool is looked up when the hook runs, not during wiring.
    AppHooks::ensureWorkers.install(
        [](int cores) { TZMultiTaskPool::sharedInstance()->ensureWorkers(cores); });
    AppHooks::clearModalDialogs.install(&RQModalDialog::clearModalDialogArray);
    // The HD canvas test's fill and frame-buffer read-back.
    TZGraphics::installStartupHooks();
    AppHooks::setDecryptEnabled.install([](bool enabled, const std::string& key) {
        // c_str() points into the caller's string, so the pointer is valid only while that string
        // lives unchanged.
        TZDecryptImage::getInstance()->setDecryptEnabled(enabled, key.c_str());
    });
    AppHooks::requestGalleryDownload.install([](int imageId, int type) {
        // Only records the request in two static fields; a later request overwrites an earlier
        // one.
        DownloadServerColoring::s_downloadImageId = imageId;
        DownloadServerColoring::s_downloadType = type;
    });
}

std::unique_ptr<eng::Application> createApplication() {
    wireApplication();
    return std::make_unique<AppShell>();
}

} // namespace host
