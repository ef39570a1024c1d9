#include "online/download_server_coloring.h"

#include "app/shell/stand_in_scene.h"

eng::Scene* DownloadServerColoring::scene() {
    return StandInScene::scene(9);
}
