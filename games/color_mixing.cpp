/*
 * Gets its scene from StandInScene under number 7, keeping nothing itself.
 */
#include "games/color_mixing.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* ColorMixing::scene() {
    return StandInScene::scene(7);
}
