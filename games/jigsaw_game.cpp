/*
 * Passes number 15 to StandInScene and returns the scene it gives.
 */
#include "games/jigsaw_game.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* JigsawGame::scene() {
    return StandInScene::scene(15);
}
