#pragma once
// The colouring scene's tests on the steppable director: a fresh writable folder and user
// defaults, the scripted Java side, the stand-ins for every number but 3, which the switcher
// builds as the real scene, and the scene's statics at their initial values.

#include "app/tests/app_shell_fixture.h"
#include "coloring/coloring_scene.h"
#include "coloring/seams/coloring_menu_seams.h"
#include "coloring/seams/coloring_toolbar_seams.h"
#include "toolkit/dialogs/rq_modal_dialog.h"

#include "engine/io/user_default.h"

namespace coloringtest {

inline void resetSceneStatics() {
    // A pop-up an earlier test left open would take this test's back key, and the back-key
    // guard remembers the clock of an earlier test, which starts at the same time.
    RQModalDialog::clearModalDialogArray();
    RQModalDialog::s_keyBackClickedTime = 0;
    ColoringMenuSeams::resetForTests();
    // The guards remember the clock of an earlier test, which starts at the same time.
    TZUtils::resetCanClick(ColoringScene::kMenuButtonGuard);
    TZUtils::resetCanClick(ColoringScene::kMenuItemGuard);
    ColoringToolbarSeams::resetForTests();
    ColoringScene::s_coloringNo = 1;
    ColoringScene::s_isReplaying = false;
    ColoringScene::s_replayingDataFile.clear();
    ColoringScene::s_replayingUserName.clear();
    ColoringScene::s_lastFillTime = 0;
}

class ColoringSceneTest : public apptest::AppShellFixture<hltest::SceneTest> {
protected:
    ColoringSceneTest() {
        resetSceneStatics();
        SceneRegistry::setBuilder(3, ColoringScene::scene);
    }
    ~ColoringSceneTest() override { resetSceneStatics(); }

    static eng::UserDefault* store() { return eng::UserDefault::getInstance(); }
};

} // namespace coloringtest
