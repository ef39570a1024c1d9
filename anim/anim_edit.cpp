/*
 * Delegates to StandInScene with number 11 and keeps no state.
 */
#include "anim/anim_edit.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* AnimEdit::scene() {
    return StandInScene::scene(11);
}
