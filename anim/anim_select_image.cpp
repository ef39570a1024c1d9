/*
 * Delegates to StandInScene with number 10 and keeps no state.
 */
#include "anim/anim_select_image.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* AnimSelectImage::scene() {
    return StandInScene::scene(10);
}
