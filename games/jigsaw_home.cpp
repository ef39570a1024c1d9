/*
 * Delegates to StandInScene with number 14 and holds no state.
 */
#include "games/jigsaw_home.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* JigsawHome::scene() {
    return StandInScene::scene(14);
}
