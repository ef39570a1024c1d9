#include "anim/anim_edit.h"

#include "app/stand_in_scene.h"

eng::Scene* AnimEdit::scene() {
    return StandInScene::scene(11);
}
