/*
 * Returns whatever StandInScene supplies for number 5, with no state here.
 */
#include "games/mini_games.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* MiniGames::scene() {
    return StandInScene::scene(5);
}
