/*
 * Delegates to StandInScene with number 12 and keeps no state.
 */
#include "anim/anim_server_gif.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* AnimServerGif::scene() {
    return StandInScene::scene(12);
}
