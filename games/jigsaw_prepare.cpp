/*
 * Asks StandInScene for the scene of number 16 on each call.
 */
#include "games/jigsaw_prepare.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* JigsawPrepare::scene() {
    return StandInScene::scene(16);
}
