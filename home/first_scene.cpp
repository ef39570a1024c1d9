/*
 * Leaves scene creation to StandInScene, passing it number 1.
 */
#include "home/first_scene.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* FirstScene::scene() {
    return StandInScene::scene(1);
}
