/*
 * Requests number 2 from StandInScene, even when reached as number 8.
 */
#include "home/select_image.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* SelectImage::scene() {
    return StandInScene::scene(2);
}
