#include "games/color_match_home.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* ColorMatchHome::scene() {
    return StandInScene::scene(6);
}
