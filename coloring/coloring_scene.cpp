#include "coloring/coloring_scene.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* ColoringScene::scene() {
    return StandInScene::scene(3);
}
