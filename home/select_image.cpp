#include "home/select_image.h"

#include "app/stand_in_scene.h"

eng::Scene* SelectImage::scene() {
    return StandInScene::scene(2);
}
