#include "games/jigsaw_game.h"

#include "app/stand_in_scene.h"

eng::Scene* JigsawGame::scene() {
    return StandInScene::scene(15);
}
