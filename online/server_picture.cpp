#include "online/server_picture.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* ServerPicture::scene() {
    return StandInScene::scene(13);
}
