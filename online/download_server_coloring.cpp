#include "online/download_server_coloring.h"

#include "app/stand_in_scene.h"

eng::Scene* DownloadServerColoring::scene() {
    return StandInScene::scene(9);
}
