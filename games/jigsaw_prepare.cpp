#include "games/jigsaw_prepare.h"

#include "app/stand_in_scene.h"

eng::Scene* JigsawPrepare::scene() {
    return StandInScene::scene(16);
}
