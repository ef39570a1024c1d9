/*
 * Relays each request to StandInScene under the fixed number 4.
 */
#include "home/import_photo.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* ImportPhoto::scene() {
    return StandInScene::scene(4);
}
